#pragma once
// Running one statement: values are always bound by name (":kh"), never
// spliced into the statement text. A select reads all its rows at once and
// releases the statement, so no read lock is held between the user's actions
// and other workstations can commit.
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace store {

class Store;

class Query {
public:
    Query(Store &store, QString sql);

    // Binds a named parameter; the name is written as in the statement (":kh").
    Query &bind(const QString &name, const QVariant &value);

    // Runs the statement. Throws DbError with the statement text on failure.
    Query &exec();
    // Runs a select for a list: its rows are kept as plain values in column
    // order (values()), which is several times lighter than a record per row
    // for long lists. rows() stays empty.
    Query &execValues();

    // The rows of a select, in the order the statement gave them.
    const QList<QSqlRecord> &rows() const;
    int size() const { return m_plain ? 0 : m_rowCount; }
    bool empty() const { return size() == 0; }
    const QSqlRecord &row(int i = 0) const;
    // The rows of execValues().
    const QList<QVariantList> &values() const;
    // The value of column c of a row of exec() (row(r).value(c) without
    // building the record).
    QVariant value(int c, int row = 0) const;

    // The named field of a row as trimmed text (null reads as empty); field
    // names are matched without regard to case.
    QString text(const QString &field, int row = 0) const;

    // Rows changed by an insert, update or delete; id given to the last insert.
    int rowsAffected() const { return m_rowsAffected; }
    QVariant lastInsertId() const { return m_lastInsertId; }

    // The names of the result's columns (also known for an empty result).
    QStringList columns() const;

private:
    Query &run(bool plainValues);
    Query &runOnServer(bool plainValues);

    Store &m_store;
    QString m_sql;
    QList<QPair<QString, QVariant>> m_binds;
    // The values of exec()'s rows, row after row in column order; the
    // records of rows() are built from them when first asked for.
    QList<QVariant> m_cells;
    int m_rowCount = 0;
    int m_width = 0;
    QList<QVariantList> m_values;
    mutable QList<QSqlRecord> m_rows;
    mutable bool m_rowsBuilt = false;
    bool m_plain = false;
    QSqlRecord m_columns;
    int m_rowsAffected = 0;
    QVariant m_lastInsertId;
};

// The named field of a record as trimmed text; throws DbError when the record
// has no such field (a misspelt name must not read as an empty value).
QString fieldText(const QSqlRecord &rec, const QString &field);

// Truth of a yes/no column: any non-zero number (-1, 1, '1') is true.
bool isTrue(const QVariant &value);
bool fieldTrue(const QSqlRecord &rec, const QString &field);

} // namespace store
