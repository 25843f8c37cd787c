/*
 * Appends rows to a table on whichever backend the store uses. On a server the rows are streamed
 * through PostgreSQL's COPY in text form, each value written by appendCopyValue. On a data folder
 * one prepared SQLite insert is bound through bindCell and stepped once per row. On both paths
 * each row's values follow the order of columns, and a null variant or a null text becomes SQL
 * null.
 */
#include "store/bulkcopy.h"

#include "store/errors.h"
#include "store/pgconnection_p.h"
#include "store/store.h"

#include <QLocale>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace store {

namespace {

// A value in COPY's text form: \N for null, backslash, tab and line breaks
// escaped so a remark with a tab or a line break arrives as typed.
void appendCopyValue(QByteArray &out, const QVariant &v)
{
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::Bool:
        // COPY accepts 1 and 0 for integer and boolean columns alike.
        out += v.toBool() ? "1" : "0";
        return;
    case QMetaType::Double:
        // The shortest text that gives the same double back: 12.5, not
        // 12.500000000000002 or 1.25e+01.
        out += QByteArray::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
        return;
    case QMetaType::QString:
        // A null text inside a value is null too, as the store binds it.
        if (static_cast<const QString *>(v.constData())->isNull()) {
            out += "\\N";
            return;
        }
        break;
    default:
        break;
    }
    // Every other type, dates among them, goes as its text form and is escaped.
    const QByteArray text = v.toString().toUtf8();
    detail::appendCopyText(out, text.constData(), text.size());
}

void copyToServer(Store &store, const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    detail::PgConnection *pg = store.pg();
    PGconn *conn = pg->handle();
    const QString sql = QStringLiteral("copy %1 (%2) from stdin").arg(table, columns.join(u','));
    PGresult *res = PQexec(conn, sql.toUtf8().constData());
    // Any status but COPY_IN means the statement was refused, for example over an unknown column.
    // The connection is then not in copy mode, so the throw comes before any data is sent.
    if (PQresultStatus(res) != PGRES_COPY_IN) {
        const detail::PgOutcome o = detail::pgOutcome(res, conn);
        PQclear(res);
        throw store.serverError(o, sql);
    }
    PQclear(res);

    // Turns false at the first failed send. Later flushes then only discard the buffer.
    bool sent = true;
    QByteArray buffer;
    buffer.reserve(1 << 20);
    const auto flush = [&] {
        if (sent && !buffer.isEmpty())
            sent = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
        buffer.clear();
    };
    for (const QVariantList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c)
                buffer += '\t';
            appendCopyValue(buffer, row.at(c));
        }
        buffer += '\n';
        // Keeps each chunk under about 1 MiB, so memory stays bounded on large tables. A single
        // row longer than that still goes whole in one chunk.
        if (buffer.size() > (1 << 20) - 4096)
            flush();
    }
    flush();
    // An error text makes the server fail the COPY, so no partial table is kept after a failed
    // send.
    PQputCopyEnd(conn, sent ? nullptr : "copy aborted");
    // The result of the copy, then the end of the results.
    detail::PgOutcome outcome{true, {}, {}};
    // Every result must be read until null before the connection takes another command. The first
    // error is the one reported.
    while ((res = PQgetResult(conn)) != nullptr) {
        const detail::PgOutcome o = detail::pgOutcome(res, conn);
        if (!o.ok && outcome.ok)
            outcome = o;
        PQclear(res);
    }
    // A failed send with no error among the results takes its reason from the connection alone.
    if (!sent && outcome.ok)
        outcome = detail::pgOutcome(nullptr, conn);
    if (!outcome.ok)
        throw store.serverError(outcome, sql);
}

// Returns SQLite's result code. The text is bound as UTF-16 with SQLITE_TRANSIENT, so SQLite
// copies it before the local string is gone.
int bindCell(sqlite3_stmt *st, int at, const QVariant &v)
{
    if (v.isNull() || (v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->isNull()))
        return sqlite3_bind_null(st, at);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(st, at, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(st, at, v.toDouble());
    default: {
        const QString s = v.toString();
        return sqlite3_bind_text16(st, at, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    }
}

void insertIntoFile(Store &store, const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    QStringList marks;
    // With three columns this gives values(?1,?2,?3).
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i + 1);
    const QString sql =
        QStringLiteral("insert into %1 (%2) values(%3)").arg(table, columns.join(u','), marks.join(u','));
    sqlite3_stmt *st = store.prepareRaw(sql);
    for (const QVariantList &row : rows) {
        int rc = SQLITE_OK;
        // Binding stops at the first failing code, and the step is then skipped.
        for (qsizetype c = 0; c < row.size() && rc == SQLITE_OK; ++c)
            rc = bindCell(st, int(c + 1), row.at(c));
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        // The message is read before the reset, while it still describes this row's step.
        const QString why = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
        // The reset and the cleared bindings leave the statement ready for the next row, even when
        // this row throws.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE)
            throw store.engineError(rc, why, sql);
    }
}

} // namespace

void appendRows(Store &store, const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    // With no rows, no COPY is started and no insert is prepared.
    if (rows.isEmpty())
        return;
    if (store.onServer())
        copyToServer(store, table, columns, rows);
    else
        insertIntoFile(store, table, columns, rows);
}

} // namespace store
