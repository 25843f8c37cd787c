#pragma once
// Pieces of statement text shared by every statement that searches with
// like: the pattern of a text looked for anywhere in a column, taken
// literally, and the escape clause that goes with it. Both SQLite and
// PostgreSQL read them alike.
#include <QString>

namespace store {

// The escape clause written after every "like :param": the backslash marks
// a wildcard that stands for itself.
inline const QString likeEscape = QStringLiteral(" escape '\\'");

// The pattern matching any value that holds `text` anywhere: "%text%", with
// the text's own %, _ and backslash escaped, so they match only themselves.
// An empty text matches every value that is not null.
QString likePattern(const QString &text);

} // namespace store
