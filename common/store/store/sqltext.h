#pragma once
// The escape clause written after every "like :param" whose pattern was made
// by likeContains() (store/dialect.h): the backslash marks a wildcard that
// stands for itself. Both SQLite and PostgreSQL read it alike.
#include "store/dialect.h"

#include <QString>

namespace store {

inline const QString likeEscape = QStringLiteral(" escape '\\'");

} // namespace store
