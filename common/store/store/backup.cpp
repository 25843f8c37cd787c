#include "store/backup.h"

#include "store/errors.h"
#include "store/money.h"
#include "store/oplog.h"
#include "store/query.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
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
    const QString why = errorOf(db);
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
    const QString why = errorOf(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(why);
    return out;
}

// The column names of a table of the live member file.
QStringList liveColumns(Store &store, const QString &table)
{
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

} // namespace

CopyResult backupMemberFile(Store &store, const QString &target, const CopyProgress &progress)
{
    if (store.inTransaction())
        throw DbError(QStringLiteral("事务进行中不能备份数据"));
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
    if (info.canonicalFilePath() == live.canonicalFilePath())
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

CopyResult restoreMemberFile(Store &store, const QString &source, const CopyProgress &progress)
{
    if (store.inTransaction())
        throw DbError(QStringLiteral("事务进行中不能还原数据"));
    bool cancelled = false;
    const QString problem = fileProblem(store, source, progress, &cancelled);
    if (cancelled)
        return CopyResult::Cancelled;
    if (!problem.isEmpty())
        throw NotMemberData(problem);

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

} // namespace store
