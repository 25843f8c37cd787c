/*
 * Runs a Query's statement on whichever engine the Store has: the PostgreSQL connection when pg()
 * is set, otherwise a cached SQLite statement. Both paths clear the previous result and read the
 * column record. They then fill either m_values, one list per row when plain values are asked for,
 * or the flat m_cells array of m_width columns per row. The SQLite path also records the last
 * inserted rowid. rows() builds QSqlRecords from the cells lazily; value() and text() index the
 * flat array as row * width + column. Values are converted so that both engines give the same
 * variant types.
 */
#include "store/query.h"

#include "store/errors.h"
#include "store/pgconnection_p.h"
#include "store/statement_p.h"
#include "store/store.h"

#include <QDateTime>

#include <libpq-fe.h>

#include <cstring>

namespace store {

namespace {

// A value bound the way the Qt driver binds it, so a statement reads the
// same through either.
int bindValue(sqlite3_stmt *st, int at, const QVariant &value)
{
    const auto text = [&](const QString &s) {
        // The bound text is copied: the value may be a temporary conversion.
        return sqlite3_bind_text16(st, at, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    };
    // A null variant binds SQL null whatever its type.
    if (value.isNull())
        return sqlite3_bind_null(st, at);
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString *s = static_cast<const QString *>(value.constData());
        // A null QString inside a valid variant also binds null, while an empty non-null string
        // binds as empty text.
        if (s->isNull())
            return sqlite3_bind_null(st, at);
        // The variant outlives the run, so its text need not be copied.
        return sqlite3_bind_text16(st, at, s->utf16(), int(s->size() * sizeof(char16_t)), SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const QByteArray *b = static_cast<const QByteArray *>(value.constData());
        if (b->isNull())
            return sqlite3_bind_null(st, at);
        return sqlite3_bind_blob(st, at, b->constData(), int(b->size()), SQLITE_STATIC);
    }
    // A bool is bound as the integer 0 or 1.
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(st, at, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(st, at, value.toDouble());
    // An unsigned int goes through int64 because values above 2147483647 do not fit
    // sqlite3_bind_int.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, at, value.toLongLong());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.isNull())
            return sqlite3_bind_null(st, at);
        return text(dt.toString(Qt::ISODateWithMs));
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (t.isNull())
            return sqlite3_bind_null(st, at);
        return text(t.toString(QStringLiteral("hh:mm:ss.zzz")));
    }
    case QMetaType::QDate:
        if (value.toDate().isNull())
            return sqlite3_bind_null(st, at);
        // A date is bound as its variant text, which is Qt's ISO form.
        return text(value.toString());
    default:
        return text(value.toString());
    }
}

// A column of the current row as the Qt driver reads it: whole numbers as
// 64-bit integers, reals as doubles, null as a null text.
QVariant columnValue(detail::Statement &s, int i)
{
    sqlite3_stmt *st = s.st;
    // The type follows the storage class of this cell, not the column's declared type, so one
    // column can give different types from row to row.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        const int bytes = sqlite3_column_bytes(st, i);
        // An empty text is empty, not null.
        if (bytes == 0)
            return QVariant(QStringLiteral(""));
        // run() sizes lastText to the column count before stepping. A column reading "cash" on
        // every row converts the text once and then shares one QString.
        detail::Statement::LastText &last = s.lastText[i];
        if (last.bytes.size() == bytes && std::memcmp(last.bytes.constData(), text, size_t(bytes)) == 0)
            return QVariant(last.text);
        last.bytes.resize(bytes);
        std::memcpy(last.bytes.data(), text, size_t(bytes));
        last.text = QString::fromUtf8(text, bytes);
        return QVariant(last.text);
    }
    }
}

} // namespace

Query::Query(Store &store, QString sql) : m_store(store), m_sql(std::move(sql)) {}

// Pairs are kept in order, duplicates included; on SQLite the later value of a repeated name
// overwrites the earlier one.
Query &Query::bind(const QString &name, const QVariant &value)
{
    m_binds.append({name, value});
    return *this;
}

Query &Query::exec()
{
    return run(false);
}

// Fills values() only; rows() then returns an empty list.
Query &Query::execValues()
{
    return run(true);
}

Query &Query::runOnServer(bool plainValues)
{
    detail::PgConnection &pg = *m_store.pg();
    // Cleared before running, so a throw below leaves an empty result rather than the previous
    // one.
    m_values.clear();
    m_cells.clear();
    m_rows.clear();
    m_rowCount = 0;
    m_rowsBuilt = false;
    m_plain = plainValues;
    m_lastInsertId = QVariant();
    // Outside a transaction a lost connection is made again, once: a lookup
    // after the server came back simply works.
    const bool mayReconnect = !m_store.inTransaction();
    // A failed reconnect is not reported here; the run below then fails and reports it.
    if (mayReconnect && pg.broken())
        pg.reconnect();
    PGresult *res = nullptr;
    detail::PgStatement *st = nullptr;
    // At most two attempts. Only the first failure is retried, and only outside a transaction,
    // when the connection is broken and reconnecting succeeds. The statement is prepared again
    // because reconnecting drops the old session's prepared statements.
    for (int attempt = 0;; ++attempt) {
        detail::PgOutcome o;
        try {
            st = &pg.prepare(m_sql);
            res = pg.run(*st, m_binds);
            o = detail::pgOutcome(res, pg.handle());
        } catch (const detail::PgFailure &f) {
            o = f.outcome;
        }
        if (o.ok)
            break;
        PQclear(res);
        res = nullptr;
        if (attempt == 0 && mayReconnect && pg.broken() && pg.reconnect())
            continue;
        throw m_store.serverError(o, m_sql);
    }
    // Frees the result even when reading a cell throws.
    struct Clear {
        PGresult *r;
        ~Clear() { PQclear(r); }
    } clear{res};
    detail::readColumns(*st, res);
    m_columns = st->columns;
    const int n = PQnfields(res);
    const int rows = PQntuples(res);
    m_width = n;
    if (plainValues)
        m_values.reserve(rows);
    else
        m_cells.reserve(qsizetype(rows) * n);
    for (int r = 0; r < rows; ++r) {
        QVariantList v;
        if (plainValues)
            v.reserve(n);
        for (int i = 0; i < n; ++i) {
            // A null cell becomes a null QString, as on the SQLite path.
            QVariant cell = PQgetisnull(res, r, i)
                ? QVariant(QMetaType::fromType<QString>())
                : detail::pgCell(*st, i, PQgetvalue(res, r, i), PQgetlength(res, r, i));
            if (plainValues)
                v.append(std::move(cell));
            else
                m_cells.append(std::move(cell));
        }
        if (plainValues)
            m_values.append(std::move(v));
    }
    m_rowCount = plainValues ? 0 : rows;
    // Statements that return columns report 0 rows affected. Otherwise PQcmdTuples gives the count
    // as text, such as "3" after updating three rows, and an empty text reads as 0.
    m_rowsAffected = n > 0 ? 0 : QByteArray(PQcmdTuples(res)).toInt();
    return *this;
}

Query &Query::run(bool plainValues)
{
    if (m_store.pg())
        return runOnServer(plainValues);
    detail::Statement &s = m_store.statement(m_sql);
    sqlite3_stmt *st = s.st;
    // Whatever happens, the statement is reset afterwards: no read lock
    // outlives this call, and a parameter the next run leaves unbound reads
    // as null, as on a fresh statement.
    struct Finish {
        sqlite3_stmt *st;
        ~Finish()
        {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } finish{st};
    sqlite3 *db = sqlite3_db_handle(st);
    for (const auto &[name, value] : m_binds) {
        // A name the statement does not have is ignored, as the Qt driver does.
        const int at = s.parameter(name);
        // A binding error is thrown before the old result is cleared, so the previous rows stay
        // readable.
        if (at > 0 && bindValue(st, at, value) != SQLITE_OK)
            throw m_store.engineError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), m_sql);
    }
    m_values.clear();
    m_cells.clear();
    m_rows.clear();
    m_rowCount = 0;
    m_rowsBuilt = false;
    m_plain = plainValues;
    const int n = sqlite3_column_count(st);
    m_width = n;
    if (!plainValues)
        m_cells.reserve(qMax<qsizetype>(s.lastCells, n));
    if (s.lastText.size() != n)
        s.lastText.resize(n);
    int rc;
    bool first = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // The column record is read while the first row is current; with no rows, record(false) is
        // used after the loop.
        if (first) {
            m_columns = s.record(true);
            first = false;
        }
        if (plainValues) {
            QVariantList v;
            v.reserve(n);
            for (int i = 0; i < n; ++i)
                v.append(columnValue(s, i));
            m_values.append(std::move(v));
        } else {
            for (int i = 0; i < n; ++i)
                m_cells.append(columnValue(s, i));
            ++m_rowCount;
        }
    }
    // Any step result other than DONE is an error, and the rows read so far are discarded.
    if (rc != SQLITE_DONE) {
        m_values.clear();
        m_cells.clear();
        m_rowCount = 0;
        throw m_store.engineError(rc, QString::fromUtf8(sqlite3_errmsg(db)), m_sql);
    }
    if (first)
        m_columns = s.record(false);
    s.lastCells = m_cells.size();
    // sqlite3_changes is reported only for statements without columns.
    m_rowsAffected = n > 0 ? 0 : sqlite3_changes(db);
    const qint64 id = sqlite3_last_insert_rowid(db);
    // A rowid of 0 counts as none. The connection's last inserted rowid need not come from this
    // statement.
    m_lastInsertId = id ? QVariant(qlonglong(id)) : QVariant();
    return *this;
}

// Built on the first call and cached until the next run. In plain mode it stays empty. Example:
// with width 3, row 2 takes cells 6, 7 and 8.
const QList<QSqlRecord> &Query::rows() const
{
    if (!m_rowsBuilt) {
        m_rows.clear();
        if (!m_plain) {
            m_rows.reserve(m_rowCount);
            for (int row = 0; row < m_rowCount; ++row) {
                QSqlRecord r = m_columns;
                for (int i = 0; i < m_width; ++i)
                    r.setValue(i, m_cells.at(row * m_width + i));
                m_rows.append(std::move(r));
            }
        }
        m_rowsBuilt = true;
    }
    return m_rows;
}

const QList<QVariantList> &Query::values() const
{
    static const QList<QVariantList> none;
    // In record mode, a shared empty list is returned.
    return m_plain ? m_values : none;
}

const QSqlRecord &Query::row(int i) const
{
    if (i < 0 || i >= size())
        throw DbError(QStringLiteral("查询结果没有第 %1 行").arg(i + 1), m_sql);
    return rows().at(i);
}

// The column comes first and the row second; a bad row is checked before a bad column.
QVariant Query::value(int c, int r) const
{
    if (r < 0 || r >= size())
        throw DbError(QStringLiteral("查询结果没有第 %1 行").arg(r + 1), m_sql);
    if (c < 0 || c >= m_width)
        throw DbError(QStringLiteral("查询结果没有第 %1 列").arg(c + 1), m_sql);
    return m_cells.at(r * m_width + c);
}

QString Query::text(const QString &field, int r) const
{
    if (r < 0 || r >= size())
        throw DbError(QStringLiteral("查询结果没有第 %1 行").arg(r + 1), m_sql);
    const int i = m_columns.indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("查询结果中没有字段“%1”").arg(field));
    return m_cells.at(r * m_width + i).toString().trimmed();
}

QStringList Query::columns() const
{
    QStringList names;
    for (int i = 0; i < m_columns.count(); ++i)
        names << m_columns.fieldName(i);
    return names;
}

QString fieldText(const QSqlRecord &rec, const QString &field)
{
    const int i = rec.indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("查询结果中没有字段“%1”").arg(field));
    return rec.value(i).toString().trimmed();
}

// Numeric text decides first: "0" and " 0.0 " are false, "2" is true. Other text falls back to
// QVariant::toBool, where "false" and the empty string are false and "yes" is true. A null value
// is always false.
bool isTrue(const QVariant &value)
{
    if (value.isNull())
        return false;
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (ok)
        return d != 0;
    return value.toBool();
}

bool fieldTrue(const QSqlRecord &rec, const QString &field)
{
    const int i = rec.indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("查询结果中没有字段“%1”").arg(field));
    return isTrue(rec.value(i));
}

} // namespace store
