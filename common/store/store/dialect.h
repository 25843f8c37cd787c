#pragma once
// What differs between database engines, in one place. The store picks the
// dialect when it opens its connection; everything above the store writes
// plain statements and asks the dialect only for the few pieces that cannot
// be written the same way for every engine: how a write transaction begins,
// a case-insensitive search, a new row's id, the column types, what exists,
// and the one planner hint the member browser needs.
//
// Two engines: SQLite (the data folder) and PostgreSQL (a server): money as
// numeric exact to the cent, date-time text compared with the C collation so
// that every comparison and sort agrees with SQLite's, ids as identity
// columns, "begin" plus row locks instead of one write lock, "ilike" for the
// search.
#include <QString>
#include <QStringList>

namespace store {

class Store;

class Dialect {
public:
    virtual ~Dialect() = default;

    // The engine's name as the error log writes it ("SQLite").
    virtual QString engineName() const = 0;

    // The statement that starts a write transaction: it must take whatever
    // lock keeps another workstation from changing what this one reads and
    // writes back.
    virtual QString beginWrite() const = 0;
    // The statements that start a read of one consistent moment: the first
    // begins the transaction, the rest (if any) fix the moment at once.
    virtual QStringList beginRead() const = 0;

    // A case-insensitive search of expression for the pattern bound to param
    // (made by likeContains()): "姓名 like :nr escape '\'".
    virtual QString like(const QString &expression, const QString &param) const = 0;

    // Written after a select that reads rows the transaction will write
    // back: on a server it locks them until the commit (another till's
    // write waits); SQLite's write transaction holds the whole file already.
    virtual QString forUpdate() const { return {}; }

    // The statement that makes a file's schema (empty when the engine has
    // one per file by itself).
    virtual QString createSchema(const QString &schema) const
    {
        Q_UNUSED(schema);
        return {};
    }
    // The statement that makes an index of a file's table.
    virtual QString createIndex(const QString &schema, const QString &name, const QString &table,
                                const QString &columns, bool unique, const QString &where) const;

    // An insert that gives the new row's id as its one result row and column:
    // run it with Query::exec() and read value(0) of row 0.
    virtual QString insertReturningId(const QString &insert, const QString &idColumn = QStringLiteral("id")) const;

    // Column types of the schema.
    virtual QString idColumn() const = 0;     // the row id, filled by the engine
    virtual QString moneyType() const = 0;    // yuan with cents
    virtual QString integerType() const = 0;  // counts, yes/no
    virtual QString textType() const = 0;     // text; date-time text compares as bytes
    // The current local date-time as "yyyy-MM-dd HH:mm:ss", usable as a
    // column default.
    virtual QString nowDefault() const = 0;

    // Whether the engine adds a column with this default (and NOT NULL) to
    // a table that has rows; otherwise the table is written anew.
    virtual bool addsColumnInPlace(const QString &defaultSql, bool notNull) const = 0;

    // Whether a table (or view), an index or a column exists in the file
    // (schema) of the set.
    virtual bool tableExists(Store &store, const QString &schema, const QString &table) const = 0;
    virtual bool indexExists(Store &store, const QString &schema, const QString &index) const = 0;
    virtual bool columnExists(Store &store, const QString &schema, const QString &table,
                              const QString &column) const = 0;

    // The order clause for a list whose statement gives none: SQLite gives
    // the rows in its plan's order (the table's own order for the member
    // lists), which the lists show as it is; a server gives them in whatever
    // order it finds them (an updated row moves to the end), so there the
    // list is ordered by its key, which is that same order.
    virtual QString unorderedList(const QString &key) const
    {
        Q_UNUSED(key);
        return {};
    }

    // expression written so that the planner does not pick an index on it
    // (the member browser's long periods read the whole table faster in
    // card-number order than through the date index).
    virtual QString withoutIndex(const QString &expression) const = 0;
};

class SqliteDialect final : public Dialect {
public:
    QString engineName() const override { return QStringLiteral("SQLite"); }
    QString beginWrite() const override;
    QStringList beginRead() const override;
    QString like(const QString &expression, const QString &param) const override;
    QString idColumn() const override;
    QString moneyType() const override;
    QString integerType() const override;
    QString textType() const override;
    QString nowDefault() const override;
    bool addsColumnInPlace(const QString &defaultSql, bool notNull) const override;
    bool tableExists(Store &store, const QString &schema, const QString &table) const override;
    bool indexExists(Store &store, const QString &schema, const QString &index) const override;
    bool columnExists(Store &store, const QString &schema, const QString &table,
                      const QString &column) const override;
    QString withoutIndex(const QString &expression) const override;
};

class PostgresDialect final : public Dialect {
public:
    QString engineName() const override { return QStringLiteral("PostgreSQL"); }
    QString beginWrite() const override;
    QStringList beginRead() const override;
    QString like(const QString &expression, const QString &param) const override;
    QString forUpdate() const override;
    QString createSchema(const QString &schema) const override;
    QString createIndex(const QString &schema, const QString &name, const QString &table, const QString &columns,
                        bool unique, const QString &where) const override;
    QString idColumn() const override;
    QString moneyType() const override;
    QString integerType() const override;
    QString textType() const override;
    QString nowDefault() const override;
    bool addsColumnInPlace(const QString &defaultSql, bool notNull) const override;
    bool tableExists(Store &store, const QString &schema, const QString &table) const override;
    bool indexExists(Store &store, const QString &schema, const QString &index) const override;
    bool columnExists(Store &store, const QString &schema, const QString &table,
                      const QString &column) const override;
    QString withoutIndex(const QString &expression) const override;
    QString unorderedList(const QString &key) const override;
};

// The escape character of every like pattern the store's statements use.
inline constexpr char16_t likeEscapeChar = u'\\';

// A like pattern that finds text as it is anywhere in a value: the user's %
// and _ and the escape character itself are escaped, so they match only
// themselves. Used with Dialect::like() (or "like :p escape '\'").
QString likeContains(const QString &text);

} // namespace store
