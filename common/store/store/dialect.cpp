#include "store/dialect.h"

#include "store/query.h"
#include "store/store.h"

namespace store {

QString Dialect::insertReturningId(const QString &insert, const QString &idColumn) const
{
    return insert + QStringLiteral(" returning ") + idColumn;
}

QString Dialect::createIndex(const QString &schema, const QString &name, const QString &table,
                             const QString &columns, bool unique, const QString &where) const
{
    // SQLite names the index in its file; the table is the file's own.
    QString sql = QStringLiteral("create %1index %2.%3 on %4(%5)")
                      .arg(unique ? QStringLiteral("unique ") : QString(), schema, name, table, columns);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    return sql;
}

QStringList SqliteDialect::beginRead() const
{
    // A plain begin takes no lock until the first read; reading the member
    // file's catalogue takes the shared lock, and with it the moment.
    return {QStringLiteral("begin"), QStringLiteral("select count(*) from main.sqlite_master")};
}

QString SqliteDialect::beginWrite() const
{
    // The write lock at once, before anything is read that will be written
    // back: a second workstation waits here instead of failing at commit.
    return QStringLiteral("begin immediate");
}

QString SqliteDialect::like(const QString &expression, const QString &param) const
{
    // SQLite's like ignores case (for Latin letters; Chinese has none).
    return QStringLiteral("%1 like %2 escape '\\'").arg(expression, param);
}

QString SqliteDialect::idColumn() const
{
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString SqliteDialect::moneyType() const
{
    return QStringLiteral("REAL");
}

QString SqliteDialect::integerType() const
{
    return QStringLiteral("INTEGER");
}

QString SqliteDialect::textType() const
{
    return QStringLiteral("TEXT");
}

QString SqliteDialect::nowDefault() const
{
    return QStringLiteral("(strftime('%Y-%m-%d %H:%M:%S','now','localtime'))");
}

bool SqliteDialect::addsColumnInPlace(const QString &defaultSql, bool notNull) const
{
    // SQLite adds a column only with a constant default, and a NOT NULL
    // column only with a default.
    return !defaultSql.startsWith(u'(') && (!notNull || !defaultSql.isEmpty());
}

bool SqliteDialect::tableExists(Store &store, const QString &schema, const QString &table) const
{
    Query q(store, QStringLiteral("select 1 from %1.sqlite_master where type in ('table','view') and name=:n").arg(schema));
    return !q.bind(QStringLiteral(":n"), table).exec().empty();
}

bool SqliteDialect::indexExists(Store &store, const QString &schema, const QString &index) const
{
    Query q(store, QStringLiteral("select 1 from %1.sqlite_master where type='index' and name=:n").arg(schema));
    return !q.bind(QStringLiteral(":n"), index).exec().empty();
}

bool SqliteDialect::columnExists(Store &store, const QString &schema, const QString &table,
                                 const QString &column) const
{
    Query q(store, QStringLiteral("select 1 from pragma_table_info(:t, :s) where name=:c collate nocase"));
    return !q.bind(QStringLiteral(":t"), table)
                .bind(QStringLiteral(":s"), schema)
                .bind(QStringLiteral(":c"), column)
                .exec()
                .empty();
}

QString SqliteDialect::withoutIndex(const QString &expression) const
{
    // A unary plus keeps the value and hides the column from the planner.
    return QLatin1Char('+') + expression;
}

// PostgreSQL.

QString PostgresDialect::beginWrite() const
{
    // Read committed: each operation locks the rows it writes back (select
    // … for update) and the unique indexes hold the duplicate checks, so two
    // tills on different cards do not wait for each other.
    return QStringLiteral("begin");
}

QStringList PostgresDialect::beginRead() const
{
    // The snapshot is taken by the first statement after begin.
    return {QStringLiteral("begin transaction isolation level repeatable read, read only"), QStringLiteral("select 1")};
}

QString PostgresDialect::like(const QString &expression, const QString &param) const
{
    return QStringLiteral("%1 ilike %2 escape '\\'").arg(expression, param);
}

QString PostgresDialect::forUpdate() const
{
    return QStringLiteral(" for update");
}

QString PostgresDialect::createSchema(const QString &schema) const
{
    return QStringLiteral("create schema if not exists %1").arg(schema);
}

QString PostgresDialect::createIndex(const QString &schema, const QString &name, const QString &table,
                                     const QString &columns, bool unique, const QString &where) const
{
    // The index lives in its table's schema.
    QString sql = QStringLiteral("create %1index %2 on %3.%4(%5)")
                      .arg(unique ? QStringLiteral("unique ") : QString(), name, schema, table, columns);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    return sql;
}

QString PostgresDialect::idColumn() const
{
    return QStringLiteral("integer generated by default as identity primary key");
}

QString PostgresDialect::moneyType() const
{
    // Exact to the cent; yuan as the program writes them everywhere.
    return QStringLiteral("numeric(12,2)");
}

QString PostgresDialect::integerType() const
{
    return QStringLiteral("integer");
}

QString PostgresDialect::textType() const
{
    // Byte order, as SQLite compares: date-time texts and card numbers sort
    // and compare the same on both engines.
    return QStringLiteral("text collate \"C\"");
}

QString PostgresDialect::nowDefault() const
{
    return QStringLiteral("(to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'))");
}

bool PostgresDialect::addsColumnInPlace(const QString &, bool) const
{
    return true;
}

bool PostgresDialect::tableExists(Store &store, const QString &schema, const QString &table) const
{
    Query q(store, QStringLiteral("select 1 from information_schema.tables where table_schema=:s and table_name=:n"));
    return !q.bind(QStringLiteral(":s"), schema).bind(QStringLiteral(":n"), table).exec().empty();
}

bool PostgresDialect::indexExists(Store &store, const QString &schema, const QString &index) const
{
    Query q(store, QStringLiteral("select 1 from pg_catalog.pg_indexes where schemaname=:s and indexname=:n"));
    return !q.bind(QStringLiteral(":s"), schema).bind(QStringLiteral(":n"), index).exec().empty();
}

bool PostgresDialect::columnExists(Store &store, const QString &schema, const QString &table,
                                   const QString &column) const
{
    Query q(store, QStringLiteral("select 1 from information_schema.columns where table_schema=:s and table_name=:t "
                                  "and lower(column_name)=lower(:c)"));
    return !q.bind(QStringLiteral(":s"), schema)
                .bind(QStringLiteral(":t"), table)
                .bind(QStringLiteral(":c"), column)
                .exec()
                .empty();
}

QString PostgresDialect::withoutIndex(const QString &expression) const
{
    // The server's planner weighs the index by its statistics.
    return expression;
}

QString PostgresDialect::unorderedList(const QString &key) const
{
    return QStringLiteral(" order by ") + key;
}

QString likeContains(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    out += u'%';
    for (const QChar c : text) {
        if (c == likeEscapeChar || c == u'%' || c == u'_')
            out += likeEscapeChar;
        out += c;
    }
    out += u'%';
    return out;
}

} // namespace store
