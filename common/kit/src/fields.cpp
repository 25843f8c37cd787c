#include "kit/fields.h"

#include "kit/messages.h"
#include "kit/numbers.h"

#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// The plain number forms a field takes: digits with at most one decimal
// point and two decimals (money), or digits only (counts). Nothing else is
// taken, typed or pasted: no sign, exponent, thousands separator or
// full-width digit, so the field never holds a text that some conversion
// could turn into a different amount.
const QRegularExpression& moneyForm()
{
    static const QRegularExpression re(QStringLiteral("^[0-9]*(\\.[0-9]{0,2})?$"));
    return re;
}

const QRegularExpression& countForm()
{
    static const QRegularExpression re(QStringLiteral("^[0-9]*$"));
    return re;
}

class AmountText : public QValidator {
public:
    AmountText(bool whole, QObject* parent) : QValidator(parent), whole_(whole) {}
    bool bypass = false;
    void setWhole(bool whole) { whole_ = whole; }  // set while the field shows a value of its own
    State validate(QString& input, int& pos) const override
    {
        if (bypass)
            return Acceptable;
        // Spaces around a pasted number are dropped; any other character
        // refuses the whole change.
        const QString trimmed = input.trimmed();
        if (!(whole_ ? countForm() : moneyForm()).match(trimmed).hasMatch())
            return Invalid;
        if (trimmed.size() != input.size()) {
            const int lead = int(input.indexOf(trimmed.isEmpty() ? QString() : trimmed.left(1)));
            pos = std::clamp(pos - std::max(0, lead), 0, int(trimmed.size()));
            input = trimmed;
        }
        return Acceptable;
    }

private:
    bool whole_;
};

}  // namespace

MoneyEdit::MoneyEdit(const QString& pattern, QWidget* parent) : QLineEdit(parent), pattern_(pattern)
{
    Q_ASSERT(pattern == QLatin1String("0.00") || pattern == QLatin1String("0.0")
             || pattern == QLatin1String("0;(0)"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    decimals_ = pattern != QLatin1String("0;(0)");
    refused_ = new AmountText(!decimals_, this);
    setValidator(refused_);
}

void MoneyEdit::setTakesDecimals(bool takes)
{
    decimals_ = takes;
    static_cast<AmountText*>(refused_)->setWhole(!takes);
}

QString MoneyEdit::format(double value, const QString& pattern)
{
    if (pattern == QLatin1String("0;(0)")) {
        const qint64 whole = qint64(std::llround(value));
        return whole < 0 ? QStringLiteral("(%1)").arg(-whole) : QString::number(whole);
    }
    const int decimals = pattern == QLatin1String("0.0") ? 1 : 2;
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0.0)
        text.remove(0, 1);
    return text;
}

void MoneyEdit::setValue(double value)
{
    auto* refused = static_cast<AmountText*>(refused_);
    refused->bypass = true;
    setText(format(value, pattern_));
    refused->bypass = false;
}

std::optional<double> MoneyEdit::value() const
{
    QString t = text().trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    } else if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1);
    }
    if (t.isEmpty() || t == QLatin1String(".") || !moneyForm().match(t).hasMatch())
        return std::nullopt;
    const double d = t.toDouble();
    return negative ? -d : d;
}

void MoneyEdit::reformat()
{
    // Only the written form changes, never the amount: leading zeros go, and
    // the decimals are filled up to the pattern ("12" becomes "12.00", ".5"
    // becomes "0.50"). More decimals than the pattern shows ("12.25" in a
    // one-decimal field) stay as typed. The text is never sent through a
    // floating-point conversion.
    const QString t = text().trimmed();
    if (t.isEmpty() || t == QLatin1String(".") || !(decimals_ ? moneyForm() : countForm()).match(t).hasMatch())
        return;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString digits = dot < 0 ? t : t.left(dot);
    QString decimals = dot < 0 ? QString() : t.mid(dot + 1);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    QString shown = digits;
    if (pattern_ == QLatin1String("0;(0)")) {
        if (!decimals.isEmpty())
            shown += QLatin1Char('.') + decimals;
    } else {
        const int wanted = pattern_ == QLatin1String("0.0") ? 1 : 2;
        while (decimals.size() < wanted)
            decimals += QLatin1Char('0');
        shown += QLatin1Char('.') + decimals;
    }
    if (shown != text())
        setText(shown);
}

void MoneyEdit::focusOutEvent(QFocusEvent* event)
{
    reformat();
    QLineEdit::focusOutEvent(event);
}

namespace {

class LengthLimit : public QValidator {
public:
    LengthLimit(QLineEdit* field, int maxChars, const QString& caption)
        : QValidator(field), field_(field), max_(maxChars), caption_(caption), accepted_(int(field->text().size()))
    {
        connect(field, &QLineEdit::textChanged, this, [this](const QString& t) { accepted_ = int(t.size()); });
    }

    State validate(QString& input, int&) const override
    {
        if (input.size() <= max_)
            return Acceptable;
        // More than one character at once is a paste (or a drop): say why
        // nothing happened. A single key at the bound just stops.
        if (input.size() - accepted_ > 1) {
            const QString text = QStringLiteral("%1最多只能输入%2个字，要粘贴的内容太长（共%3个字），没有粘贴。")
                                     .arg(caption_)
                                     .arg(max_)
                                     .arg(input.size());
            QPointer<QLineEdit> field(field_);
            QMetaObject::invokeMethod(
                field_, [field, text] { if (field) info(field, text); }, Qt::QueuedConnection);
        }
        return Invalid;
    }

private:
    QLineEdit* field_;
    int max_;
    QString caption_;
    int accepted_;
};

}  // namespace

void limitText(QLineEdit* field, int maxChars, const QString& caption)
{
    field->setValidator(new LengthLimit(field, maxChars, caption));
}

DigitEdit::DigitEdit(int maxLength, QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(maxLength);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

DateEdit::DateEdit(QWidget* parent) : DateEdit(QDate::currentDate(), parent) {}

DateEdit::DateEdit(const QDate& date, QWidget* parent) : QDateEdit(date, parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
}

TimeEdit::TimeEdit(QWidget* parent) : TimeEdit(QTime::currentTime(), parent) {}

TimeEdit::TimeEdit(const QTime& time, QWidget* parent) : QTimeEdit(time, parent)
{
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
}

}  // namespace kit
