#pragma once
// Reading a long list a page at a time. A list's select is run once for the
// key of every row (and any values summed over the whole list); its rows are
// then read by key, a page or a slice at a time, as they are shown, exported
// or printed, so a list of a million rows never sits in memory whole.
//
//     store::PagedRead read(store, {sql, {{":sj1", from}}, "流水号"});
//     std::vector<QVariant> keys;
//     read.scan({}, [&](QVariant& key, const double*) { keys.push_back(std::move(key)); return true; });
//     QList<QVariantList> page = read.rows(keys.data(), 100);
//
// Every statement text built here wraps the caller's select as a named
// subquery, so the same text runs on each engine the store supports.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace store {

class Store;

// A select whose rows stay in the database until they are wanted.
struct PagedStatement {
    // A select, ending in the list's own order if it has one; without one,
    // the list comes in the engine's plan order (SQLite) or in key order (a
    // server, where the plan's order changes as rows are updated).
    QString sql;
    QList<QPair<QString, QVariant>> binds;  // values bound by name (":sj1")
    QString key;                            // a result column unique per row
};

class PagedRead {
public:
    // The most keys one call of rows() reads with one statement run; longer
    // runs of keys are read in several.
    static constexpr int pageRows = 128;

    // Learns the fields of the statement's result. Throws DbError when the
    // statement does not run or has no column named as its key.
    PagedRead(Store &store, PagedStatement statement);
    ~PagedRead();
    PagedRead(const PagedRead &) = delete;
    PagedRead &operator=(const PagedRead &) = delete;

    const PagedStatement &statement() const { return m_statement; }
    // The result's column names, in the statement's order.
    const QStringList &fields() const { return m_fields; }
    // The place of the key in fields().
    int keyField() const { return m_keyField; }

    // Told for each row: its key (the callee may take it) and the fields
    // asked for as numbers, in that order (0 for an empty cell or a text that
    // is not a number). Returning false stops the pass.
    using ScanRow = std::function<bool(QVariant &key, const double *numbers)>;
    // One pass over the statement's rows in list order, or ordered by the
    // field `orderField` (then by key) when it is not -1. Returns false when
    // `row` stopped it. Throws DbError when the rows cannot be read.
    bool scan(const QList<int> &numbers, const ScanRow &row, int orderField = -1, bool descending = false) const;

    // The rows of `count` keys, each in the place of its key: every field of
    // the result, or only `wanted` (places in fields()) in that order. A key
    // whose row no longer meets the statement (changed or deleted since the
    // keys were read) gets an empty list. Throws DbError when the rows cannot
    // be read.
    QList<QVariantList> rows(const QVariant *keys, int count) const;
    QList<QVariantList> rows(const QList<int> &wanted, const QVariant *keys, int count) const;

private:
    struct Reader;
    Reader &reader(const QList<int> &wanted) const;
    QList<QVariantList> read(Reader &reader, const QVariant *keys, int count) const;
    bool scanOnServer(const QString &sql, int numbers, const ScanRow &row) const;

    Store &m_store;
    PagedStatement m_statement;
    QStringList m_fields;
    int m_keyField = -1;
    mutable std::unique_ptr<Reader> m_page;  // every field
    mutable std::unique_ptr<Reader> m_bulk;  // the fields last asked for
};

} // namespace store
