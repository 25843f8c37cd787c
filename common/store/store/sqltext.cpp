/*
 * Wraps text in percent signs for a contains-match, putting a backslash before each backslash,
 * percent or underscore: "a_b" becomes "%a\_b%".
 */
#include "sqltext.h"

namespace store {

QString likePattern(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('%');
    return out;
}

} // namespace store
