#pragma once
// The front desk's sources hold their Chinese texts as UTF-8 literals; u()
// turns one into a QString.
#include <QString>

namespace frontdesk {

inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace frontdesk
