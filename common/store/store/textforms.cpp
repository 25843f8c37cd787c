/*
 * Turns dates and times into the text forms set in the header, and reads the business hour back
 * into a time of day. Shift starts are built in the stored date-time form, so that they compare as
 * text against stored date-times.
 */
#include "store/textforms.h"

#include <QRegularExpression>

#include <QTime>

namespace store {

QString dateTimeText(const QDateTime &t)
{
    return t.toString(QLatin1String(dateTimeFormat));
}

QString nowText()
{
    return dateTimeText(QDateTime::currentDateTime());
}

QString todayText()
{
    // The first 10 characters of yyyy-MM-dd HH:mm:ss are the date: "2009-09-09 08:00:00" gives
    // "2009-09-09".
    return nowText().left(10);
}

QString receiptTime(const QString &text)
{
    return text.trimmed().left(16);
}

QString fileDateText(const QDate &d)
{
    return d.toString(QStringLiteral("yy-MM-dd"));
}

QString weekdayText(const QDate &d)
{
    static const char *const names[] = {"星期一", "星期二", "星期三", "星期四",
                                        "星期五", "星期六", "星期日"};
    const int n = d.dayOfWeek();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday; an invalid date gives 0 and so an empty
    // string.
    return n >= 1 && n <= 7 ? QString::fromUtf8(names[n - 1]) : QString();
}

QTime businessTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt());  // invalid past 23:59
}

bool isBusinessHour(const QString &text)
{
    return businessTime(text).isValid();
}

QString shiftStart(const QString &businessHour, const QDate &day)
{
    QTime at = businessTime(businessHour);
    // A business hour that does not parse starts the shift at 00:00.
    if (!at.isValid())
        at = QTime(0, 0);
    return day.toString(QLatin1String(dateFormat)) + QLatin1Char(' ') + at.toString(QStringLiteral("HH:mm"))
        + QStringLiteral(":00");
}

} // namespace store
