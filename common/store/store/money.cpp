/*
 * Converts between yuan held as doubles and whole cents, formats cents as short number text, and
 * reads text into cents or counts. Stored text is read leniently: empty is 0 and any finite number
 * passes. Typed text is read strictly, by pattern and limit, using digit arithmetic, so no binary
 * fraction survives.
 */
#include "store/money.h"

#include "store/errors.h"

#include <QRegularExpression>
#include <cmath>

namespace store {

Cents toCents(double yuan)
{
    // llround rounds to the nearest value, halves away from zero: 0.1 + 0.2 gives
    // 30.000000000000004 cents, which becomes 30.
    return Cents(std::llround(yuan * 100.0));
}

double toYuan(Cents c)
{
    // Division of an exact integer gives the double nearest to the decimal
    // amount, which prints back as that amount.
    return double(c) / 100.0;
}

QString moneyText(Cents c)
{
    const bool negative = c < 0;
    const qint64 a = negative ? -c : c;
    QString s = QString::number(a / 100);
    const qint64 frac = a % 100;
    if (frac != 0) {
        // The fraction is padded to two digits and one trailing zero dropped: 50 gives 12.50, then
        // 12.5; 5 gives 0.05 unchanged; a zero fraction adds nothing.
        s += QLatin1Char('.') + QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0'));
        if (s.endsWith(QLatin1Char('0')))
            s.chop(1);
    }
    return negative ? QLatin1Char('-') + s : s;
}

QString numText(double yuan)
{
    return moneyText(toCents(yuan));
}

Cents storedMoney(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // A text that parses to a non-finite value is refused like a non-number.
    if (!ok || !std::isfinite(d))
        throw ConversionError(QStringLiteral("“%1”不是有效的数字").arg(t));
    return toCents(d);
}

qint64 storedCount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        return n;
    // A count column may come back as a REAL text ("3.0").
    const double d = t.toDouble(&ok);
    // The fallback takes only whole values: 3.0 gives 3, while 3.5 or abc throws.
    if (!ok || !std::isfinite(d) || d != std::floor(d))
        throw ConversionError(QStringLiteral("“%1”不是有效的整数").arg(t));
    return qint64(d);
}

Cents parseAmount(const QString &text, const QString &caption)
{
    // Plain digits with an optional decimal point: no sign, exponent,
    // separator or full-width digit, so nothing is read as another amount.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]{0,2})?$|^\\.[0-9]{1,2}$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw ConversionError(QStringLiteral("%1不能为空，请输入！").arg(caption));
    if (!pattern.match(t).hasMatch())
        throw ConversionError(
            QStringLiteral("%1“%2”无效：请输入不小于0、最多两位小数的数字！").arg(caption, t));
    const int dot = t.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? t : t.left(dot);
    // Leading zeros are stripped so the length check counts only significant digits: 007.5 gives
    // 750 cents, and .05 leaves whole empty, read as 0, giving 5.
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    while (frac.size() < 2)
        frac += QLatin1Char('0');
    // More than twelve whole digits already exceeds maxAmount, so such text is refused without
    // converting; toLongLong stays in range.
    const Cents cents = whole.size() > 12 ? maxAmount + 1 : whole.toLongLong() * 100 + frac.toLongLong();
    if (cents > maxAmount)
        throw ConversionError(QStringLiteral("%1“%2”超出上限：一次最多%3元！").arg(caption, t, moneyText(maxAmount)));
    return cents;
}

qint64 parseCount(const QString &text, const QString &caption)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw ConversionError(QStringLiteral("%1不能为空，请输入！").arg(caption));
    if (!pattern.match(t).hasMatch())
        throw ConversionError(QStringLiteral("%1“%2”无效：请输入不小于0的整数！").arg(caption, t));
    QString digits = t;
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // A long digit run counts as over the limit without conversion, as in parseAmount.
    const qint64 n = digits.size() > 12 ? maxCount + 1 : digits.toLongLong();
    if (n > maxCount)
        throw ConversionError(QStringLiteral("%1“%2”超出上限：一次最多%3次！").arg(caption, t).arg(maxCount));
    return n;
}

} // namespace store
