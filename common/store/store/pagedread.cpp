#include "store/pagedread.h"

#include "store/dialect.h"
#include "store/errors.h"
#include "store/pgconnection_p.h"
#include "store/query.h"
#include "store/store.h"

#include <QHash>
#include <QVarLengthArray>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cmath>

namespace store {

namespace {

// The name the caller's select goes by inside the statements built here
// (a subquery needs a name on some engines).
const QString kList = QStringLiteral("pagedlist");

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString keyName(int i) { return QStringLiteral(":pagedkey%1").arg(i); }

QString keyList()
{
    QString in;
    for (int i = 0; i < PagedRead::pageRows; ++i) {
        if (i)
            in += QLatin1Char(',');
        in += keyName(i);
    }
    return in;
}

// The engine statement for a text of this file: every statement text built
// here is prepared through the store, which keeps it for the next run of the
// same text (the caller resets it after each run).
sqlite3_stmt *prepare(Store &store, const QString &sql)
{
    return store.prepareRaw(sql);
}

// Leaves a statement of prepare() ready for its next run.
struct ResetAfter {
    sqlite3_stmt *st;
    ~ResetAfter()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

void bindRaw(sqlite3_stmt *st, const QString &name, const QVariant &value)
{
    const int at = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
    if (at <= 0)
        return;
    if (value.isNull()) {
        sqlite3_bind_null(st, at);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        sqlite3_bind_int64(st, at, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(st, at, value.toDouble());
        break;
    default: {
        const QByteArray v = value.toString().toUtf8();
        sqlite3_bind_text(st, at, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    }
}

QVariant rawValue(sqlite3_stmt *st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, column);
    case SQLITE_NULL:
        return {};
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    }
}

} // namespace

// A prepared statement reading rows by key, with the fields it returns.
struct PagedRead::Reader {
    QList<int> wanted;  // empty: every field
    QString sql;
};

PagedRead::PagedRead(Store &store, PagedStatement statement)
    : m_store(store), m_statement(std::move(statement))
{
    // The page statement, run once with no key, names the result's fields.
    Reader &page = reader({});
    Query q(m_store, page.sql);
    for (const auto &[name, value] : m_statement.binds)
        q.bind(name, value);
    for (int i = 0; i < pageRows; ++i)
        q.bind(keyName(i), QVariant());
    q.execValues();
    m_fields = q.columns();
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(m_statement.key, Qt::CaseInsensitive) == 0) {
            m_keyField = i;
            break;
        }
    if (m_keyField < 0)
        throw DbError(QStringLiteral("列表没有关键列“%1”").arg(m_statement.key), m_statement.sql);
}

PagedRead::~PagedRead() = default;

PagedRead::Reader &PagedRead::reader(const QList<int> &wanted) const
{
    std::unique_ptr<Reader> &slot = wanted.isEmpty() ? m_page : m_bulk;
    if (slot && slot->wanted == wanted)
        return *slot;
    QString select;
    if (wanted.isEmpty()) {
        select = kList + QStringLiteral(".*");
    } else {
        // The key first, to put each row in its place.
        QStringList names{quoted(m_fields[m_keyField])};
        for (int f : wanted)
            names << quoted(m_fields.value(f));
        select = names.join(QLatin1Char(','));
    }
    const QString sql = QStringLiteral("select %1 from (%2) as %3 where %3.%4 in (%5)")
                            .arg(select, m_statement.sql, kList, quoted(m_statement.key), keyList());
    auto r = std::make_unique<Reader>();
    r->wanted = wanted;
    r->sql = sql;
    slot = std::move(r);
    return *slot;
}

QList<QVariantList> PagedRead::rows(const QVariant *keys, int count) const
{
    return read(reader({}), keys, count);
}

QList<QVariantList> PagedRead::rows(const QList<int> &wanted, const QVariant *keys, int count) const
{
    if (wanted.isEmpty())
        return rows(keys, count);
    return read(reader(wanted), keys, count);
}

QList<QVariantList> PagedRead::read(Reader &reader, const QVariant *keys, int count) const
{
    QList<QVariantList> out;
    out.resize(std::max(0, count));
    const int keyAt = reader.wanted.isEmpty() ? m_keyField : 0;
    const int width = reader.wanted.isEmpty() ? int(m_fields.size()) : int(reader.wanted.size());
    const int skip = reader.wanted.isEmpty() ? 0 : 1;
    for (int from = 0; from < count; from += pageRows) {
        const int n = std::min(pageRows, count - from);
        QHash<QString, int> place;
        Query q(m_store, reader.sql);
        for (const auto &[name, value] : m_statement.binds)
            q.bind(name, value);
        for (int i = 0; i < pageRows; ++i) {
            const QVariant key = i < n ? keys[from + i] : QVariant();
            q.bind(keyName(i), key);
            if (i < n)
                place.insert(key.toString(), from + i);
        }
        for (const QVariantList &row : q.execValues().values()) {
            const int i = place.value(row.value(keyAt).toString(), -1);
            if (i < 0)
                continue;
            out[i] = row.mid(skip, width);
        }
    }
    return out;
}

namespace {

// A text as a number: surrounding blanks ignored; 0 when it is not one.
double textNumber(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

double rawNumber(sqlite3_stmt *st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, column);
    case SQLITE_TEXT:
        return textNumber(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                            sqlite3_column_bytes(st, column)));
    default:
        return 0.0;
    }
}

} // namespace

bool PagedRead::scanOnServer(const QString &sql, int n, const ScanRow &row) const
{
    // Inside a transaction the keys are read on its own connection, in its
    // moment, all at once. Otherwise they stream row by row on the store's
    // second connection, so the first rows of a long list show while the
    // rest of the keys come, and the pages the list shows meanwhile are read
    // on the first.
    const bool streaming = !m_store.inTransaction();
    detail::PgConnection &pg = streaming ? m_store.scanConnection() : *m_store.pg();
    detail::PgStatement *st = nullptr;
    try {
        st = &pg.prepare(sql);
    } catch (const detail::PgFailure &f) {
        throw m_store.serverError(f.outcome, sql);
    }
    QVarLengthArray<double, 16> cells(std::max(1, n));
    bool going = true;
    const auto take = [&](PGresult *res, int r) {
        detail::readColumns(*st, res);
        for (int i = 0; i < n; ++i)
            cells[i] = PQgetisnull(res, r, i + 1) ? 0.0 : textNumber(QString::fromUtf8(PQgetvalue(res, r, i + 1)));
        QVariant key = PQgetisnull(res, r, 0)
            ? QVariant()
            : detail::pgValue(PQgetvalue(res, r, 0), PQgetlength(res, r, 0), st->types.value(0));
        if (!row(key, cells.data()))
            going = false;
    };
    if (!streaming) {
        PGresult *res = pg.run(*st, m_statement.binds);
        const detail::PgOutcome o = detail::pgOutcome(res, pg.handle());
        if (!o.ok) {
            PQclear(res);
            throw m_store.serverError(o, sql);
        }
        const int rows = PQntuples(res);
        for (int r = 0; r < rows && going; ++r)
            take(res, r);
        PQclear(res);
        return going;
    }
    if (!pg.send(*st, m_statement.binds))
        throw m_store.serverError(detail::pgOutcome(nullptr, pg.handle()), sql);
    detail::PgOutcome failed;
    failed.ok = true;
    // Every result is read to the end, also after the caller stopped: the
    // connection takes its next statement only then.
    while (PGresult *res = PQgetResult(pg.handle())) {
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_SINGLE_TUPLE && going)
            take(res, 0);
        else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && failed.ok)
            failed = detail::pgOutcome(res, pg.handle());
        PQclear(res);
    }
    if (!failed.ok)
        throw m_store.serverError(failed, sql);
    if (pg.broken())
        throw m_store.serverError(detail::pgOutcome(nullptr, pg.handle()), sql);
    return going;
}

bool PagedRead::scan(const QList<int> &numbers, const ScanRow &row, int orderField, bool descending) const
{
    QStringList select{quoted(m_fields[m_keyField])};
    for (int f : numbers)
        select << quoted(m_fields.value(f));
    QString sql = QStringLiteral("select %1 from (%2) as %3").arg(select.join(QLatin1Char(',')), m_statement.sql, kList);
    if (orderField >= 0)
        sql += QStringLiteral(" order by %1 %2, %3")
                   .arg(quoted(m_fields.value(orderField)),
                        descending ? QStringLiteral("desc") : QStringLiteral("asc"), quoted(m_fields[m_keyField]));
    else if (!m_statement.sql.contains(QLatin1String("order by"), Qt::CaseInsensitive))
        sql += m_store.dialect().unorderedList(quoted(m_fields[m_keyField]));
    if (m_store.pg())
        return scanOnServer(sql, int(numbers.size()), row);
    sqlite3_stmt *st = prepare(m_store, sql);
    ResetAfter reset{st};
    const int n = int(numbers.size());
    QVarLengthArray<double, 16> cells(std::max(1, n));
    for (const auto &[name, value] : m_statement.binds)
        bindRaw(st, name, value);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i)
            cells[i] = rawNumber(st, i + 1);
        QVariant key = rawValue(st, 0);
        if (!row(key, cells.data()))
            return false;
    }
    if (rc != SQLITE_DONE)
        throw m_store.engineError(rc, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))), sql);
    return true;
}

} // namespace store
