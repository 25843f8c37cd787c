#include "store/pagedread.h"

#include "store/errors.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVarLengthArray>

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

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

using RawStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

// A statement of this file, ready to bind: on SQLite a bare statement of the
// engine when `raw` is asked for (stepping it costs a few machine words per
// row instead of a record of values), otherwise a forward-only query of the
// connection. Every statement text of this file is prepared here. Throws
// DbError naming the caller's select.
struct Prepared {
    RawStatement raw{nullptr, sqlite3_finalize};
    sqlite3 *engine = nullptr;
    std::unique_ptr<QSqlQuery> query;
};

Prepared prepare(const QSqlDatabase &db, const QString &sql, bool raw, const QString &shownSql)
{
    Prepared p;
    if (raw)
        p.engine = sqliteHandle(db);
    if (p.engine) {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(p.engine, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(p.engine)), shownSql);
        p.raw.reset(st);
        return p;
    }
    p.query = std::make_unique<QSqlQuery>(db);
    p.query->setForwardOnly(true);
    if (!p.query->prepare(sql))
        throw DbError(p.query->lastError().text(), shownSql);
    return p;
}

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
    Prepared prepared;
};

PagedRead::PagedRead(const QSqlDatabase &db, PagedStatement statement)
    : m_db(db), m_statement(std::move(statement))
{
    // The page statement, run once with no key, names the result's fields.
    Reader &page = reader({});
    QSqlQuery &q = *page.prepared.query;
    for (const auto &[name, value] : m_statement.binds)
        q.bindValue(name, value);
    for (int i = 0; i < pageRows; ++i)
        q.bindValue(keyName(i), QVariant());
    if (!q.exec())
        throw DbError(q.lastError().text(), m_statement.sql);
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) {
        m_fields << record.fieldName(i);
        if (m_keyField < 0 && record.fieldName(i).compare(m_statement.key, Qt::CaseInsensitive) == 0)
            m_keyField = i;
    }
    q.finish();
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
    r->prepared = prepare(m_db, sql, false, m_statement.sql);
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
    QSqlQuery &q = *reader.prepared.query;
    const int keyAt = reader.wanted.isEmpty() ? m_keyField : 0;
    const int width = reader.wanted.isEmpty() ? int(m_fields.size()) : int(reader.wanted.size());
    const int skip = reader.wanted.isEmpty() ? 0 : 1;
    for (int from = 0; from < count; from += pageRows) {
        const int n = std::min(pageRows, count - from);
        QHash<QString, int> place;
        for (const auto &[name, value] : m_statement.binds)
            q.bindValue(name, value);
        for (int i = 0; i < pageRows; ++i) {
            const QVariant key = i < n ? keys[from + i] : QVariant();
            q.bindValue(keyName(i), key);
            if (i < n)
                place.insert(key.toString(), from + i);
        }
        if (!q.exec())
            throw DbError(q.lastError().text(), m_statement.sql);
        while (q.next()) {
            const int i = place.value(q.value(keyAt).toString(), -1);
            if (i < 0)
                continue;
            QVariantList values;
            values.reserve(width);
            for (int f = 0; f < width; ++f)
                values << q.value(f + skip);
            out[i] = std::move(values);
        }
        const QSqlError failed = q.lastError();
        q.finish();
        if (failed.isValid())
            throw DbError(failed.text(), m_statement.sql);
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

double valueNumber(const QVariant &v)
{
    if (v.isNull())
        return 0.0;
    switch (v.typeId()) {
    case QMetaType::QString:
        return textNumber(v.toString());
    case QMetaType::QByteArray:
        return 0.0;
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }
    }
}

} // namespace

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
    Prepared p = prepare(m_db, sql, true, m_statement.sql);
    const int n = int(numbers.size());
    QVarLengthArray<double, 16> cells(std::max(1, n));
    if (p.raw) {
        sqlite3_stmt *st = p.raw.get();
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
            throw DbError(QString::fromUtf8(sqlite3_errmsg(p.engine)), m_statement.sql);
        return true;
    }
    QSqlQuery &q = *p.query;
    for (const auto &[name, value] : m_statement.binds)
        q.bindValue(name, value);
    if (!q.exec())
        throw DbError(q.lastError().text(), m_statement.sql);
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            cells[i] = valueNumber(q.value(i + 1));
        QVariant key = q.value(0);
        if (!row(key, cells.data())) {
            q.finish();
            return false;
        }
    }
    if (q.lastError().isValid())
        throw DbError(q.lastError().text(), m_statement.sql);
    return true;
}

} // namespace store
