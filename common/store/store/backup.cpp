#include "store/backup.h"

#include "store/dialect.h"
#include "store/errors.h"
#include "store/money.h"
#include "store/oplog.h"
#include "store/pgconnection_p.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <cstdio>
#include <cstring>

namespace store {

namespace {

// Pages copied between two progress reports (4 MB with 4 KB pages): small
// enough for a lively progress bar, large enough not to slow the copy.
constexpr int pagesPerStep = 1024;

const QString memberTable = QStringLiteral("会员表");
const QString journalTable = QStringLiteral("储值流水表");

// The SQLite connection under the store's Qt connection.
sqlite3 *handleOf(Store &store)
{
    const QVariant v = store.db().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("数据库连接不是 SQLite 连接，无法复制数据文件"));
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h)
        throw DbError(QStringLiteral("数据库连接没有打开"));
    return h;
}

// What went wrong, in words for the operator. The engine's own (English)
// text goes to the log only.
QString reasonOf(int code, const char *engineText)
{
    qWarning("sqlite: %s (%d)", engineText ? engineText : "", code);
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("不是数据库文件");
    case SQLITE_CORRUPT:
        return QStringLiteral("文件已经损坏");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被其他工作站使用");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满");
    case SQLITE_CANTOPEN:
        return QStringLiteral("文件无法打开（文件夹不存在或没有权限）");
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return QStringLiteral("没有读写该文件的权限");
    case SQLITE_IOERR:
        return QStringLiteral("读写文件时出错");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("数据库操作失败（错误代码%1）").arg(code);
    }
}

QString errorOf(sqlite3 *db)
{
    return reasonOf(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

// A connection of our own to one file, closed on leaving the scope.
class File {
public:
    File(const QString &path, int flags)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            const QString why = m_db ? errorOf(m_db) : QStringLiteral("内存不足");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(QStringLiteral("无法打开文件 %1：%2").arg(QDir::toNativeSeparators(path), why));
        }
        sqlite3_busy_timeout(m_db, Store::busyTimeoutMs);
    }
    ~File() { sqlite3_close(m_db); }
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// The first column of every row of a statement, as text. Throws DbError
// with SQLite's reason when the statement fails.
QStringList column(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        const QString why = errorOf(db);
        sqlite3_finalize(st);
        throw DbError(why, sql);
    }
    QStringList out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        out << (v ? QString::fromUtf8(v) : QString());
    }
    const QString why = rc == SQLITE_DONE ? QString() : errorOf(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(why, sql);
    return out;
}

// The column names of a table of the file's main schema (the table name
// comes from this file, never from the user).
QStringList tableColumns(sqlite3 *db, const QString &table)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("select name from pragma_table_info(?1)").toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        const QString why = errorOf(db);
        sqlite3_finalize(st);
        throw DbError(why);
    }
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QStringList out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    const QString why = rc == SQLITE_DONE ? QString() : errorOf(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(why);
    return out;
}

// The column names of a table of the member file on the server, in the
// table's order.
QStringList serverColumns(Store &store, const QString &table)
{
    QStringList out;
    Query q(store, QStringLiteral("select column_name from information_schema.columns "
                                  "where table_schema = 'main' and table_name = :t order by ordinal_position"));
    for (const QVariantList &r : q.bind(QStringLiteral(":t"), table).execValues().values())
        out << r.value(0).toString();
    return out;
}

// The column names of a table of the live member file (or of the server).
QStringList liveColumns(Store &store, const QString &table)
{
    if (store.onServer())
        return serverColumns(store, table);
    QStringList out;
    Query q(store, QStringLiteral("select name from pragma_table_info(:t, 'main')"));
    for (const QVariantList &r : q.bind(QStringLiteral(":t"), table).execValues().values())
        out << r.value(0).toString();
    return out;
}

// Runs a backup from (source, "main") to (dest, "main") slice by slice,
// reporting progress. The backup object is finished in every case; a
// cancelled or failed backup leaves the destination as it was.
CopyResult copyPages(sqlite3 *source, sqlite3 *dest, const CopyProgress &progress, sqlite3 *errorSide)
{
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", source, "main");
    if (!b)
        throw DbError(errorOf(dest));
    int rc = SQLITE_OK;
    bool cancelled = false;
    while (true) {
        rc = sqlite3_backup_step(b, pagesPerStep);
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            break;
        const int total = sqlite3_backup_pagecount(b);
        const int done = total - sqlite3_backup_remaining(b);
        if (progress && !progress(done, total) && rc != SQLITE_DONE) {
            cancelled = true;
            break;
        }
        if (rc == SQLITE_DONE)
            break;
    }
    const QString stepError = (rc == SQLITE_OK || rc == SQLITE_DONE) ? QString() : errorOf(errorSide);
    const int finish = sqlite3_backup_finish(b);
    if (cancelled)
        return CopyResult::Cancelled;
    if (!stepError.isEmpty()) {
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            throw DbError(QStringLiteral("数据文件正被其他工作站使用，请稍后再试。"));
        throw DbError(stepError);
    }
    if (finish != SQLITE_OK)
        throw DbError(errorOf(dest));
    return CopyResult::Done;
}

qint64 journalMax(sqlite3 *db)
{
    const QStringList v = column(db, QStringLiteral("select max(流水号) from 储值流水表"));
    return v.isEmpty() ? 0 : storedCount(v.first());
}

// ---- On a server ----------------------------------------------------------

// Rows copied between two progress reports.
constexpr int rowsPerStep = 2000;

// A count of rows for the progress callback's int, scaled down alike for
// done and total when the total would not fit.
int scaled(qint64 n, qint64 total)
{
    return total > INT_MAX ? int(n / (total / INT_MAX + 1)) : int(n);
}

// The version record stays the server's own: it tells what schema the
// server's tables have, not what the data are.
const QString versionTable = QStringLiteral("数据版本表");

QString quotedName(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The tables of the member file on the server (schema main), in name order.
QStringList serverMemberTables(Store &store)
{
    QStringList out;
    Query q(store, QStringLiteral("select table_name from information_schema.tables "
                                  "where table_schema = 'main' and table_type = 'BASE TABLE' order by table_name"));
    for (const QVariantList &r : q.execValues().values())
        out << r.value(0).toString();
    return out;
}

// The names of `wanted` that `have` holds too (compared without regard to
// case), in the order of wanted.
QStringList shared(const QStringList &wanted, const QStringList &have)
{
    QStringList out;
    for (const QString &c : wanted)
        if (have.contains(c, Qt::CaseInsensitive))
            out << c;
    return out;
}

qint64 rowCount(Store &store, const QString &table)
{
    return Query(store, QStringLiteral("select count(*) as n from main.") + quotedName(table))
        .exec()
        .value(0)
        .toLongLong();
}

// Asks the server to stop the statement in flight (its rows are then read
// to the end of what was sent, quickly).
void cancelRunning(PGconn *conn)
{
    if (PGcancel *c = PQgetCancel(conn)) {
        char why[256];
        PQcancel(c, why, int(sizeof why));
        PQfreeCancel(c);
    }
}

// Runs sql on the server and hands its rows one at a time to row (the rows
// of a million-row table never sit in memory). row returns false to stop:
// the rest is cancelled on the server. Returns false when stopped.
bool streamRows(Store &store, const QString &sql, const std::function<bool(const PGresult *)> &row)
{
    detail::PgConnection &pg = *store.pg();
    detail::PgStatement *st = nullptr;
    try {
        st = &pg.prepare(sql);
    } catch (const detail::PgFailure &f) {
        throw store.serverError(f.outcome, sql);
    }
    if (!pg.send(*st, {}))
        throw store.serverError(detail::pgOutcome(nullptr, pg.handle()), sql);
    bool going = true;
    detail::PgOutcome failed;
    failed.ok = true;
    // Every result is read to the end: the connection takes its next
    // statement only then.
    while (PGresult *res = PQgetResult(pg.handle())) {
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_SINGLE_TUPLE) {
            if (going && !row(res)) {
                going = false;
                cancelRunning(pg.handle());
            }
        } else if (status != PGRES_TUPLES_OK && failed.ok && going) {
            failed = detail::pgOutcome(res, pg.handle());
        }
        PQclear(res);
    }
    if (!failed.ok)
        throw store.serverError(failed, sql);
    if (going && pg.broken())
        throw store.serverError(detail::pgOutcome(nullptr, pg.handle()), sql);
    return going;
}

// Binds the value of one server cell to an insert into the new file: whole
// numbers as integers, money and other numbers as reals, the rest as text,
// so the file holds what a data folder's tills would have written.
int bindCell(sqlite3_stmt *st, int index, const PGresult *res, int column)
{
    if (PQgetisnull(res, 0, column))
        return sqlite3_bind_null(st, index);
    const char *text = PQgetvalue(res, 0, column);
    const int length = PQgetlength(res, 0, column);
    const QVariant v = detail::pgValue(text, length, PQftype(res, column));
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(st, index, v.toDouble());
    default:
        return sqlite3_bind_text(st, index, text, length, SQLITE_TRANSIENT);
    }
}

// Copies the rows of one table of the server into the same table of the new
// member file. Returns false when progress said stop.
bool copyTableOut(Store &server, Store &file, const QString &table, qint64 &done, qint64 total,
                  const CopyProgress &progress)
{
    const QStringList fileColumns = liveColumns(file, table);
    const QStringList columns = shared(serverColumns(server, table), fileColumns);
    if (columns.isEmpty())
        return true;
    QStringList names, marks;
    for (const QString &c : columns) {
        names << quotedName(c);
        marks << QStringLiteral("?");
    }
    const QString list = names.join(QLatin1Char(','));
    Query(file, QStringLiteral("delete from main.") + quotedName(table)).exec();
    const QString insert = QStringLiteral("insert into main.%1 (%2) values(%3)")
                               .arg(quotedName(table), list, marks.join(QLatin1Char(',')));
    sqlite3_stmt *ins = file.prepareRaw(insert);
    const bool hasId = columns.contains(QStringLiteral("id"));
    const QString select = QStringLiteral("select %1 from main.%2%3")
                               .arg(list, quotedName(table), hasId ? QStringLiteral(" order by id") : QString());
    return streamRows(server, select, [&](const PGresult *res) {
        for (int i = 0; i < int(columns.size()); ++i)
            bindCell(ins, i + 1, res, i);
        const int rc = sqlite3_step(ins);
        sqlite3_reset(ins);
        sqlite3_clear_bindings(ins);
        if (rc != SQLITE_DONE)
            throw file.engineError(rc, QString::fromUtf8(sqlite3_errmsg(handleOf(file))), insert);
        ++done;
        if (done % rowsPerStep == 0 && progress)
            return progress(scaled(done, total), scaled(total, total));
        return true;
    });
}

CopyResult backupFromServer(Store &store, const QString &target, const CopyProgress &progress)
{
    const QString path = QFileInfo(target).absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(path);
    // The new file set is made in a folder beside the target, so its member
    // file takes the target's name in one rename; the folder goes in every
    // case.
    QTemporaryDir work(QFileInfo(path).absolutePath() + QStringLiteral("/.备份-XXXXXX"));
    if (!work.isValid())
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(shown, work.errorString()));
    const QString made = QDir(work.path()).filePath(QString::fromUtf8(dataFiles().first().path));
    {
        Store file(Location(work.path()), Store::Mode::Create);
        Transaction writing(file);
        createSchema(file);
        {
            // One moment of the server's data, however long the copy takes;
            // the tills' commits go on meanwhile.
            ReadTransaction read(store);
            QStringList tables;
            qint64 total = 0;
            for (const QString &t : serverMemberTables(store)) {
                if (liveColumns(file, t).isEmpty())
                    continue; // a table this program does not know
                tables << t;
                total += rowCount(store, t);
            }
            if (progress && !progress(0, scaled(total, total)))
                return CopyResult::Cancelled;
            qint64 done = 0;
            for (const QString &t : tables)
                if (!copyTableOut(store, file, t, done, total, progress))
                    return CopyResult::Cancelled;
        }
        writing.commit();
    }
    QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                    | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) != 0)
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    if (progress)
        progress(1, 1);
    return CopyResult::Done;
}

// The server's error for a copy that went wrong, with the table named.
DbError copyError(Store &store, const detail::PgOutcome &outcome, const QString &table, const QString &sql)
{
    const DbError e = store.serverError(outcome, sql);
    DbError named(QStringLiteral("表“%1”的数据不能写入服务器：%2").arg(table, e.message()), sql);
    named.setRetryable(e.retryable());
    return named;
}

// Sends the rows of one table of the file into the same table on the
// server (its rows deleted before), with the server's copy command: one
// round trip for many rows. Returns false when progress said stop.
bool copyTableIn(Store &store, sqlite3 *file, const QString &table, qint64 &done, qint64 total,
                 const CopyProgress &progress)
{
    const QStringList columns = shared(serverColumns(store, table), tableColumns(file, table));
    if (columns.isEmpty())
        return true;
    QStringList names;
    for (const QString &c : columns)
        names << quotedName(c);
    const QString list = names.join(QLatin1Char(','));
    PGconn *conn = store.pg()->handle();
    const QString copy = QStringLiteral("copy main.%1 (%2) from stdin").arg(quotedName(table), list);
    PGresult *started = PQexec(conn, copy.toUtf8().constData());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
        const detail::PgOutcome o = detail::pgOutcome(started, conn);
        PQclear(started);
        throw copyError(store, o, table, copy);
    }
    PQclear(started);

    const QString select = QStringLiteral("select %1 from %2").arg(list, quotedName(table));
    sqlite3_stmt *st = nullptr;
    const QByteArray selectText = select.toUtf8();
    if (sqlite3_prepare_v2(file, selectText.constData(), int(selectText.size()), &st, nullptr) != SQLITE_OK) {
        const QString why = errorOf(file);
        sqlite3_finalize(st);
        PQputCopyEnd(conn, "file unreadable");
        while (PGresult *r = PQgetResult(conn))
            PQclear(r);
        throw DbError(why, select);
    }
    const int width = int(columns.size());
    QByteArray buffer;
    buffer.reserve(1 << 17);
    bool sent = true, stopped = false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < width; ++i) {
            if (i > 0)
                buffer += '\t';
            if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                buffer += "\\N";
                continue;
            }
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            detail::appendCopyText(buffer, text, sqlite3_column_bytes(st, i));
        }
        buffer += '\n';
        if (buffer.size() >= (1 << 16)) {
            sent = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
            buffer.clear();
            if (!sent)
                break;
        }
        ++done;
        if (done % rowsPerStep == 0 && progress && !progress(scaled(done, total), scaled(total, total))) {
            stopped = true;
            break;
        }
    }
    const QString readError = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? QString() : errorOf(file);
    sqlite3_finalize(st);
    if (sent && !stopped && readError.isEmpty() && !buffer.isEmpty())
        sent = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
    // A copy ended with a reason is undone by the server; the transaction
    // is then rolled back as a whole.
    const bool complete = sent && !stopped && readError.isEmpty();
    if (sent)
        PQputCopyEnd(conn, complete ? nullptr : "stopped");
    detail::PgOutcome failed;
    failed.ok = true;
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && failed.ok)
            failed = detail::pgOutcome(r, conn);
        PQclear(r);
    }
    if (stopped)
        return false;
    if (!readError.isEmpty())
        throw DbError(QStringLiteral("无法读取“%1”：%2").arg(table, readError), select);
    if (!sent)
        failed = detail::pgOutcome(nullptr, conn);
    if (!failed.ok)
        throw copyError(store, failed, table, copy);
    return true;
}

CopyResult restoreToServer(Store &store, const QString &source, const CopyProgress &progress,
                           const std::function<void()> &record)
{
    File file(source, SQLITE_OPEN_READONLY);
    Transaction tx(store);
    // The counter first: the tills' money operations wait here until the
    // restore is committed (or undone), so none of them writes into the
    // tables half replaced or draws a number the restored journal holds.
    Query(store, QStringLiteral("select 流水号 from 系统参数表") + store.dialect().forUpdate()).exec();

    QStringList tables;
    qint64 total = 0;
    for (const QString &t : serverMemberTables(store)) {
        if (t.compare(versionTable, Qt::CaseInsensitive) == 0)
            continue;
        tables << t;
        if (!tableColumns(file.db(), t).isEmpty())
            total += storedCount(column(file.db(), QStringLiteral("select count(*) from ") + quotedName(t)).value(0));
    }
    if (progress && !progress(0, scaled(total, total)))
        return CopyResult::Cancelled;
    qint64 done = 0;
    for (const QString &t : tables) {
        // A table the file lacks (a file of an earlier version) had no
        // rows then: it is emptied as the file's own restore would.
        Query(store, QStringLiteral("delete from main.") + quotedName(t)).exec();
        if (!copyTableIn(store, file.db(), t, done, total, progress))
            return CopyResult::Cancelled;
    }
    // New rows of the tills take ids after the restored ones.
    for (const QString &t : tables) {
        if (!serverColumns(store, t).contains(QStringLiteral("id")))
            continue;
        const QString name = quotedName(t);
        Query(store, QStringLiteral("select setval(pg_get_serial_sequence(:t, 'id'), coalesce(max(id), 0) + 1, false) "
                                    "from main.") + name)
            .bind(QStringLiteral(":t"), QStringLiteral("main.") + name)
            .exec();
    }
    raiseSerialToJournal(store);
    if (record)
        record();
    tx.commit();
    if (progress)
        progress(scaled(total, total), scaled(total, total));
    return CopyResult::Done;
}

} // namespace

CopyResult backupMemberFile(Store &store, const QString &target, const CopyProgress &progress)
{
    if (store.inTransaction())
        throw DbError(QStringLiteral("事务进行中不能备份数据"));
    if (store.onServer())
        return backupFromServer(store, target, progress);
    sqlite3 *live = handleOf(store);
    const QString path = QFileInfo(target).absoluteFilePath();
    // Renaming the copy over a file of the set would pull it away from under
    // every open connection.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const DataFile &f : dataFiles())
        if (!canonical.isEmpty() && canonical == QFileInfo(store.filePath(f)).canonicalFilePath())
            throw DbError(QStringLiteral("%1 是正在使用的数据文件，不能作为备份文件。").arg(QDir::toNativeSeparators(path)));

    // The copy goes to a new file beside the target; only a complete copy
    // takes the target's name.
    QTemporaryFile part(path + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), part.errorString()));
    const QString partPath = part.fileName();
    part.close();

    CopyResult result;
    {
        File copy(partPath, SQLITE_OPEN_READWRITE);
        // A read transaction on the live file, held from the first page to
        // the last: no other workstation can commit in between, so the copy
        // is the database as it stood at this moment.
        ReadTransaction read(store);
        result = copyPages(live, copy.db(), progress, copy.db());
    }
    if (result == CopyResult::Cancelled)
        return result;

    // A temporary file is private to its owner; a backup is an ordinary
    // file. rename() then replaces an existing target in one step.
    QFile::setPermissions(partPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw DbError(QStringLiteral("无法写入文件 %1：%2")
                          .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
    part.setAutoRemove(false);
    return CopyResult::Done;
}

namespace {

// Lets a long check report that it is alive and be cancelled: SQLite calls
// this every so many steps of a statement; non-zero interrupts it.
struct Watch {
    const CopyProgress *progress = nullptr;
    bool cancelled = false;
};

int watchStep(void *p)
{
    auto *w = static_cast<Watch *>(p);
    if (w->progress && *w->progress && !(*w->progress)(0, 0)) {
        w->cancelled = true;
        return 1;
    }
    return 0;
}

// The checks of memberFileProblem; a cancelled check sets *cancelled.
QString fileProblem(Store &store, const QString &path, const CopyProgress &progress, bool *cancelled)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path));
    const QFileInfo live(store.filePath(dataFiles().first()));
    if (!store.onServer() && info.canonicalFilePath() == live.canonicalFilePath())
        return QStringLiteral("“%1”是正在使用的会员数据文件，不能用它本身还原。").arg(QDir::toNativeSeparators(path));

    const QString notMemberData = QStringLiteral("“%1”不是会员数据文件，不能用于还原。").arg(info.fileName());
    const QString damaged = QStringLiteral("“%1”已经损坏，不能用于还原。").arg(info.fileName());
    const QString cannotRead = QStringLiteral("无法读取“%1”，不能用于还原。\n（%2）").arg(info.fileName());
    try {
        File file(path, SQLITE_OPEN_READONLY);
        // The check reads every page: it reports as it goes and can be
        // cancelled.
        Watch watch{&progress};
        sqlite3_progress_handler(file.db(), 100000, watchStep, &watch);
        QStringList check;
        try {
            check = column(file.db(), QStringLiteral("pragma integrity_check"));
        } catch (const DbError &e) {
            if (watch.cancelled) {
                *cancelled = true;
                return {};
            }
            switch (sqlite3_errcode(file.db())) {
            case SQLITE_NOTADB:
                return notMemberData + QStringLiteral("\n（这不是数据库文件）");
            case SQLITE_CORRUPT:
                return damaged;
            default:
                return cannotRead.arg(e.message());
            }
        }
        sqlite3_progress_handler(file.db(), 0, nullptr, nullptr);
        if (check != QStringList{QStringLiteral("ok")}) {
            qWarning("integrity_check of %s: %s", qPrintable(path), qPrintable(check.value(0)));
            return damaged;
        }

        for (const QString &table : {memberTable, journalTable}) {
            const QStringList has = tableColumns(file.db(), table);
            if (has.isEmpty())
                return notMemberData + QStringLiteral("\n（没有表“%1”）").arg(table);
            QStringList missing;
            for (const QString &c : liveColumns(store, table))
                if (!has.contains(c, Qt::CaseInsensitive))
                    missing << c;
            if (!missing.isEmpty())
                return notMemberData + QStringLiteral("\n（表“%1”缺少字段：%2）").arg(table, missing.join(QStringLiteral("、")));
        }
    } catch (const DbError &e) {
        return cannotRead.arg(e.message());
    }
    return {};
}

CopyResult restoreFile(Store &store, const QString &source, const CopyProgress &progress,
                       const std::function<void()> &record);

} // namespace

QString memberFileProblem(Store &store, const QString &path)
{
    bool cancelled = false;
    return fileProblem(store, path, {}, &cancelled);
}

qint64 raiseSerialToJournal(Store &store)
{
    if (!store.inTransaction())
        throw DbError(QStringLiteral("流水号只能在事务中修改"));
    Query counter(store, QStringLiteral("select 流水号 from 系统参数表"));
    counter.exec();
    if (counter.empty())
        throw DbError(QStringLiteral("系统参数表没有记录"));
    const qint64 now = storedCount(counter.text(QStringLiteral("流水号")));
    Query top(store, QStringLiteral("select max(流水号) as m from 储值流水表"));
    const qint64 highest = storedCount(top.exec().text(QStringLiteral("m")));
    if (highest <= now)
        return now;
    Query(store, QStringLiteral("update 系统参数表 set 流水号=:lsh"))
        .bind(QStringLiteral(":lsh"), QString::number(highest))
        .exec();
    return highest;
}

CopyResult restoreMemberFile(Store &store, const QString &source, const CopyProgress &progress,
                             const std::function<void()> &record)
{
    const CopyResult r = restoreFile(store, source, progress, record);
    if (r != CopyResult::Done || store.onServer())
        return r;
    try {
        Transaction tx(store);
        raiseSerialToJournal(store);
        if (record)
            record();
        tx.commit();
    } catch (const Error &e) {
        throw RestoredWithoutRecord(e.message());
    }
    return r;
}

namespace {

CopyResult restoreFile(Store &store, const QString &source, const CopyProgress &progress,
                       const std::function<void()> &record)
{
    if (store.inTransaction())
        throw DbError(QStringLiteral("事务进行中不能还原数据"));
    bool cancelled = false;
    const QString problem = fileProblem(store, source, progress, &cancelled);
    if (cancelled)
        return CopyResult::Cancelled;
    if (!problem.isEmpty())
        throw NotMemberData(problem);
    if (store.onServer())
        return restoreToServer(store, source, progress, record);

    std::unique_ptr<File> file = std::make_unique<File>(source, SQLITE_OPEN_READONLY);
    // The copy takes the file's first page as it is, with its journal mode.
    // A file in write-ahead-log mode (written by some other tool) would turn
    // the live file into one, and the set must keep its rollback journal (a
    // commit over several files is atomic only with it): such a file is
    // first copied to a private file in rollback mode.
    QTemporaryFile plain(QDir::temp().filePath(QStringLiteral("member-restore-XXXXXX.db")));
    if (column(file->db(), QStringLiteral("pragma journal_mode")).value(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        if (!plain.open())
            throw DbError(QStringLiteral("无法写入临时文件：%1").arg(plain.errorString()));
        plain.close();
        auto copy = std::make_unique<File>(plain.fileName(), SQLITE_OPEN_READWRITE);
        if (copyPages(file->db(), copy->db(), progress, copy->db()) == CopyResult::Cancelled)
            return CopyResult::Cancelled;
        column(copy->db(), QStringLiteral("pragma journal_mode=delete"));
        file = std::move(copy);
    }
    // The counter first: from here on no workstation draws a number that the
    // restored journal holds, even before the copy is complete.
    const qint64 highest = journalMax(file->db());
    {
        Transaction tx(store);
        Query counter(store, QStringLiteral("select 流水号 from 系统参数表"));
        counter.exec();
        if (counter.empty())
            throw DbError(QStringLiteral("系统参数表没有记录"));
        if (storedCount(counter.text(QStringLiteral("流水号"))) < highest)
            Query(store, QStringLiteral("update 系统参数表 set 流水号=:lsh"))
                .bind(QStringLiteral(":lsh"), QString::number(highest))
                .exec();
        tx.commit();
    }
    // The live file is written under its write lock for the whole copy;
    // other workstations wait (busy timeout) and then read the new content.
    return copyPages(file->db(), handleOf(store), progress, handleOf(store));
}

} // namespace

} // namespace store
