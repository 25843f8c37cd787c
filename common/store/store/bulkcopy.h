#pragma once
// Writing many rows at once into one table, inside the caller's open
// Transaction: a whole data set moved from a data folder to a server or
// back. On a server the rows go through COPY (one stream instead of one
// round trip per row); in a data folder through one prepared insert run for
// each row.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace store {

class Store;

// Appends rows (values in the order of columns; null values stay null) to
// table (written as "schema.table"). Values are written as they are: whole
// numbers, numbers with decimals and texts. Throws DbError when the engine
// refuses a row; the caller's transaction then rolls every row back.
void appendRows(Store &store, const QString &table, const QStringList &columns, const QList<QVariantList> &rows);

} // namespace store
