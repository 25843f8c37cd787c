#pragma once
// Inside the store: one engine statement kept for the next run of its text.
#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>

#include <sqlite3.h>

namespace store::detail {

struct Statement {
    sqlite3_stmt *st = nullptr;
    // Parameter names already looked up, with their positions.
    QList<QPair<QString, int>> params;
    // The result's columns (names, declared types, tables), read on the
    // first run; columns without a declared type take the type of the
    // first row's value, as the Qt driver does.
    bool columnsRead = false;
    QSqlRecord columns;
    QList<int> untyped;
    // Values the last run read, so the next one reserves room at once.
    qsizetype lastCells = 0;
    // The last text read from each column, as the engine gave it and as
    // converted: a column that repeats its value from row to row (an
    // operator, a flag, a payment method) shares one string instead of
    // converting and allocating it again.
    struct LastText {
        QByteArray bytes;
        QString text;
    };
    QList<LastText> lastText;

    int parameter(const QString &name);
    // The columns for this run; hasRow tells whether the statement stands on
    // its first row.
    QSqlRecord record(bool hasRow);
};

} // namespace store::detail
