#include "store/dialect.h"

#include "store/query.h"
#include "store/store.h"

namespace store {

QString Dialect::insertReturningId(const QString &insert, const QString &idColumn) const
{
    return insert + QStringLiteral(" returning ") + idColumn;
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
