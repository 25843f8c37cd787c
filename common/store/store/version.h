#pragma once
// The version both programs show ("当前版本：1.0.0.1"): the project's version,
// set once in the top-level CMakeLists.txt.
#include <QString>

namespace store {

inline QString programVersion()
{
    return QStringLiteral(MEMBERCARD_VERSION);
}

} // namespace store
