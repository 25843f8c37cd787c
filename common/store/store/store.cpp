/*
 * Opens the shop's data set either as one SQLite connection with every file attached under its
 * schema name, or as a PostgreSQL connection, and runs statements through caches of prepared
 * statements keyed by their text. The constructor checks the files, opens the member file through
 * the Qt driver, takes the raw sqlite3 handle from it, attaches the other files, checks each one
 * and upgrades the schema. Every statement the store prepares is recorded in m_known, so the
 * strict-mode trace can stop the program on any other. Engine and server failures become DbErrors
 * with messages for the cashier, while the engine's own text goes to the error log. Transaction,
 * ReadTransaction and Savepoint wrap begin, commit, rollback and savepoint statements around the
 * store's m_inTransaction flag, which refuses nesting.
 */
#include "store/store.h"

#include "store/dialect.h"
#include "store/errors.h"
#include "store/pgconnection_p.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statement_p.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QStandardPaths>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

namespace store {

// Built once, on the first call; the first entry is the file opened as main, and the constructor
// attaches the rest in this order.
const QList<DataFile> &dataFiles()
{
    static const QList<DataFile> files = {
        {"main", "print.dll"},       // members, journal, ID-number prefixes
        {"help", "help.dll"},        // history of deleted cards
        {"hfl", "hfl.dll"},          // return visits
        {"logod", "logod.ocx"},      // operators, cash points
        {"lxcs", "lxcs.dll"},        // card types, payment methods, shift note
        {"czjl", "czjl.dll"},        // operation log, problem records
        {"mwic", "Dll/Mwic_30.dll"}, // the system-parameter row
        {"customer", "VelmarMember.db"}, // customer records
    };
    return files;
}

namespace detail {

namespace {

// The field type the Qt driver gives a declared column type.
QMetaType declaredType(const char *declared)
{
    // The lower-cased declared type is compared exactly, so "INTEGER" gives Int but "BIGINT" or
    // "varchar(20)" fall through to QString; only numeric is matched by prefix, as in
    // "numeric(10,2)".
    const QString t = QString::fromUtf8(declared).toLower();
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return QMetaType(QMetaType::Int);
    if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real")
        || t.startsWith(QLatin1String("numeric")))
        return QMetaType(QMetaType::Double);
    if (t == QLatin1String("blob"))
        return QMetaType(QMetaType::QByteArray);
    if (t == QLatin1String("boolean") || t == QLatin1String("bool"))
        return QMetaType(QMetaType::Bool);
    return QMetaType(QMetaType::QString);
}

// Maps the storage class of the value actually in the row; SQLITE_NULL, and any other code, gives
// an invalid type.
QMetaType valueType(int engineType)
{
    switch (engineType) {
    case SQLITE_INTEGER:
        return QMetaType(QMetaType::Int);
    case SQLITE_FLOAT:
        return QMetaType(QMetaType::Double);
    case SQLITE_BLOB:
        return QMetaType(QMetaType::QByteArray);
    case SQLITE_TEXT:
        return QMetaType(QMetaType::QString);
    default:
        return QMetaType();
    }
}

// Reads a null-terminated UTF-16 name from the engine and drops every double quote in it.
QString name16(const void *text)
{
    return QString::fromUtf16(static_cast<const char16_t *>(text)).remove(u'"');
}

} // namespace

// A linear search over the names looked up so far, then one engine lookup whose result is cached
// even when it is 0 (the engine's answer for an unknown name), so the same name is never looked up
// twice.
int Statement::parameter(const QString &name)
{
    for (const auto &[n, at] : params)
        if (n == name)
            return at;
    const int at = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
    params.append({name, at});
    return at;
}

QSqlRecord Statement::record(bool hasRow)
{
    // Names, declared types and tables are read only on the first call and reused by every later
    // run of this statement.
    if (!columnsRead) {
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            const char *declared = sqlite3_column_decltype(st, i);
            const void *table = sqlite3_column_table_name16(st, i);
            QSqlField f(name16(sqlite3_column_name16(st, i)),
                        declared && *declared ? declaredType(declared) : QMetaType(),
                        table ? name16(table) : QString());
            // A column with no declared type (an expression, say) is remembered, so each call can
            // type it from the current row's value.
            if (!declared || !*declared)
                untyped.append(i);
            columns.append(f);
        }
        columnsRead = true;
    }
    // When every column is declared, the cached record is returned as it is, without a copy being
    // changed.
    if (untyped.isEmpty())
        return columns;
    QSqlRecord r = columns;
    for (const int i : std::as_const(untyped)) {
        QSqlField f = r.field(i);
        // Without a row the engine has no value to look at, so the type stays invalid.
        f.setMetaType(hasRow ? valueType(sqlite3_column_type(st, i)) : QMetaType());
        r.replace(i, f);
    }
    return r;
}

} // namespace detail

namespace {

// A single process-wide slot. Each Store that opens existing data passes it to upgradeSchema, and
// setUpgradeProgress replaces it.
Store::Progress &upgradeProgress()
{
    static Store::Progress progress;
    return progress;
}

// Each Store gets its own Qt connection name, store-0, store-1 and so on, because QSqlDatabase
// keeps its connections by name in a process-wide registry. The atomic counter keeps the names
// distinct across threads.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("store-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Read once per process: changing the variable after the first call has no effect.
bool strictMode()
{
    static const bool on = qEnvironmentVariableIntValue("MEMBERCARD_STRICT_STORE") != 0;
    return on;
}

QString engineText(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

// Attempt 1 sleeps 10 to 49 ms and attempt 5 sleeps 50 to 89 ms: a linear back-off plus up to 39
// ms of random spread.
void retryPause(int attempt)
{
    // Spread out, so the two tills that met do not meet again at once.
    QThread::msleep(10 * attempt + QRandomGenerator::global()->bounded(40));
}

void Store::setUpgradeProgress(Progress progress)
{
    upgradeProgress() = std::move(progress);
}

// Any single file is enough, so a folder that lacks some of the files still counts as holding
// data.
bool Store::holdsData(const QString &folder)
{
    for (const DataFile &f : dataFiles())
        if (QFileInfo::exists(QDir(folder).filePath(QString::fromUtf8(f.path))))
            return true;
    return false;
}

// m_folder is made absolute here, so filePath and the error log do not depend on a later change of
// the working directory; on a server it stays empty.
Store::Store(const Location &where, Mode mode)
    : m_location(where), m_folder(where.isServer() ? QString() : QDir(where.folder).absolutePath()),
      m_connection(nextConnectionName())
{
    // A server store never touches the SQLite files; openServer makes all of its checks.
    if (where.isServer()) {
        m_dialect = std::make_unique<PostgresDialect>();
        openServer(mode);
        return;
    }
    m_dialect = std::make_unique<SqliteDialect>();
    // The first file that is missing (Existing) or already present (Create) fails the constructor
    // before any database is opened. Create also makes each file's folder, because one file of the
    // set lives in a subfolder.
    for (const DataFile &f : dataFiles()) {
        const QString path = filePath(f);
        const bool exists = QFileInfo::exists(path);
        if (mode == Mode::Existing && !exists)
            throw DbError(QStringLiteral("数据文件不存在：%1").arg(path));
        if (mode == Mode::Create && exists)
            throw DbError(QStringLiteral("数据文件已存在，不能覆盖：%1").arg(path));
        if (mode == Mode::Create)
            QDir().mkpath(QFileInfo(path).absolutePath());
    }

    // Only the member file is opened through the Qt driver; the other files are attached through
    // the engine below.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(filePath(dataFiles().first()));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) {
        const QString text = db.lastError().text();
        // The local QSqlDatabase copy is dropped before removeDatabase, because Qt warns about
        // removing a connection that is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw engineError(SQLITE_CANTOPEN, text, {}, filePath(dataFiles().first()));
    }
    // The driver hands its handle over as a QVariant. The type-name check makes sure it holds a
    // sqlite3*; anything else leaves m_handle null, and the constructor fails just below.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_handle) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw DbError(QStringLiteral("数据库驱动不可用，无法打开数据文件"));
    }
    m_db = db;
    // In strict mode the engine reports the start of each statement to onTrace, which stops the
    // program on any statement the store did not prepare.
    if (strictMode())
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &Store::onTrace, this);

    try {
        // A statement that names one file: its failure names that file.
        const auto onFile = [&](const DataFile &f, const QString &sql, const QString &file) {
            detail::Statement &s = statement(sql);
            if (!file.isEmpty()) {
                const QString path = filePath(f);
                sqlite3_bind_text16(s.st, 1, path.utf16(), int(path.size() * 2), SQLITE_TRANSIENT);
            }
            int rc;
            while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
            }
            sqlite3_reset(s.st);
            sqlite3_clear_bindings(s.st);
            if (rc != SQLITE_DONE)
                throw engineError(rc, engineText(m_handle), sql, filePath(f));
        };
        // mid(1) skips the member file, which is already open as main.
        for (const DataFile &f : dataFiles().mid(1))
            onFile(f, QStringLiteral("attach database ?1 as %1").arg(QLatin1String(f.schema)), filePath(f));
        // The rollback journal keeps a commit over several attached files
        // atomic; it is SQLite's default, set here so a file copied from
        // elsewhere cannot bring another mode with it. Setting it reads each
        // file's header, so a damaged file is named here.
        for (const DataFile &f : dataFiles())
            onFile(f, QStringLiteral("pragma %1.journal_mode=delete").arg(QLatin1String(f.schema)), {});
        // Counting each schema's catalog rows makes the engine read every file's schema, so a file
        // that is not a usable database fails here, with its name, rather than at the first real
        // query.
        for (const DataFile &f : dataFiles())
            onFile(f, QStringLiteral("select count(*) from %1.sqlite_master").arg(QLatin1String(f.schema)), {});
        // 32 MB of page cache for the member file: a list of the whole
        // journal joined with the members visits member pages at random,
        // and the 2 MB default reads them from the system again and again.
        execute(QStringLiteral("pragma main.cache_size=-32768"));
        // Files written by an earlier version get what was added since.
        if (mode == Mode::Existing)
            upgradeSchema(*this, upgradeProgress());
    } catch (...) {
        // Tears down in reverse order of opening: cached statements, the Qt handles, then the
        // named connection. A failed open therefore leaves nothing registered under m_connection.
        closeStatements();
        m_db = QSqlDatabase();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

// On a server the scan connection goes before the main one. On SQLite, closeStatements finalizes
// every statement before the connection closes, as the engine requires.
Store::~Store()
{
    closeStatements();
    if (m_pg) {
        m_scanPg.reset();
        m_pg.reset();
        return;
    }
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

// Clearing m_prepared destroys the QSqlQuery objects, and with them the driver's statements; the
// engine statements are finalized one by one. m_known is then emptied, because none of its handles
// is still alive.
void Store::closeStatements()
{
    // Statements go before their connection.
    m_prepared.clear();
    for (const auto &s : std::as_const(m_statements))
        sqlite3_finalize(s->st);
    for (const auto &s : std::as_const(m_raw))
        sqlite3_finalize(s->st);
    m_statements.clear();
    m_raw.clear();
    m_known.clear();
}

// The engine calls this at the start of each statement, with p as that statement; returning 0 is
// what the trace interface expects.
int Store::onTrace(unsigned type, void *self, void *p, void *)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    const Store *store = static_cast<const Store *>(self);
    if (!store->m_known.contains(p)) {
        // The engine runs statements of its own inside one of the store's
        // (a table-valued pragma reads through one): those are the store's.
        for (sqlite3_stmt *s = sqlite3_next_stmt(store->m_handle, nullptr); s; s = sqlite3_next_stmt(store->m_handle, s))
            if (s != p && sqlite3_stmt_busy(s) && store->m_known.contains(s))
                return 0;
        // Aborting, rather than throwing, stops the program at once with the offending text on
        // stderr, even when a caller would have caught the error.
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(p));
        std::fprintf(stderr, "statement not run through the store: %s\n", sql ? sql : "(unknown)");
        std::fflush(stderr);
        std::abort();
    }
    return 0;
}

// Returns the cached QSqlQuery for sql, and records its driver handle in m_known so the strict
// trace accepts it.
QSqlQuery &Store::prepared(const QString &sql)
{
    if (const auto it = m_prepared.constFind(sql); it != m_prepared.constEnd())
        return **it;
    // The texts are the program's own statements, a few hundred at most; a
    // runaway set of texts (a column chosen on a screen, say) starts over.
    if (m_prepared.size() >= 500) {
        // The handles leave m_known before their queries are destroyed, so m_known keeps holding
        // only live statements.
        for (const auto &q : std::as_const(m_prepared)) {
            const QVariant h = q->result()->handle();
            if (h.isValid())
                m_known.remove(*static_cast<void *const *>(h.constData()));
        }
        m_prepared.clear();
    }
    // Forward-only lets the driver step through the rows without keeping them for moving back.
    auto q = std::make_shared<QSqlQuery>(m_db);
    q->setForwardOnly(true);
    // The code is the driver's native error code read as a number; it is 0 when that text is not a
    // number.
    if (!q->prepare(sql))
        throw engineError(q->lastError().nativeErrorCode().toInt(), q->lastError().text(), sql);
    const QVariant h = q->result()->handle();
    if (h.isValid())
        m_known.insert(*static_cast<void *const *>(h.constData()));
    return *m_prepared.insert(sql, std::move(q)).value();
}

// Prepares straight on the engine, with SQLITE_PREPARE_PERSISTENT as a hint that the statement is
// kept for many runs. The cache holds at most 500 texts; when it is full, every entry is finalized
// and dropped, so references returned earlier must not be used after that.
detail::Statement &Store::statement(const QString &sql)
{
    if (const auto it = m_statements.constFind(sql); it != m_statements.constEnd())
        return **it;
    if (m_statements.size() >= 500) {
        for (const auto &s : std::as_const(m_statements)) {
            m_known.remove(s->st);
            sqlite3_finalize(s->st);
        }
        m_statements.clear();
    }
    auto s = std::make_shared<detail::Statement>();
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(m_handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &s->st, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s->st);
        throw engineError(rc, engineText(m_handle), sql);
    }
    // A text of only whitespace or comments prepares without error but gives no statement.
    if (!s->st)
        throw DbError(QStringLiteral("空的数据库语句"), sql);
    // tail points past the first statement. Anything but whitespace after it is a second
    // statement, refused so that one call never runs only part of its text.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(s->st);
        throw DbError(QStringLiteral("一次只能执行一条数据库语句"), sql);
    }
    m_known.insert(s->st);
    return *m_statements.insert(sql, std::move(s)).value();
}

// Cached apart from the others and never cleared by the 500-text limit, so the pointer stays valid
// until the store closes. Unlike statement(), it does not check for text after the first
// statement.
sqlite3_stmt *Store::prepareRaw(const QString &sql)
{
    if (m_pg)
        throw DbError(QStringLiteral("数据库服务器上不能直接使用数据文件的语句"), sql);
    if (const auto it = m_raw.constFind(sql); it != m_raw.constEnd())
        return (*it)->st;
    // Kept apart from the statements Query uses: the caller may hold this one
    // across runs of others.
    auto s = std::make_shared<detail::Statement>();
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &s->st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s->st);
        throw engineError(rc, engineText(m_handle), sql);
    }
    m_known.insert(s->st);
    return m_raw.insert(sql, std::move(s)).value()->st;
}

// On the server the text is sent as a simple query, and the result is freed before any error is
// thrown. On SQLite, any rows are stepped through and discarded, and the statement is reset so the
// cached one can run again.
void Store::execute(const QString &sql)
{
    if (m_pg) {
        // Outside a transaction, a connection lost earlier is made again
        // first: the next operation after the server came back goes on.
        if (m_pg->broken() && !m_inTransaction)
            m_pg->reconnect();
        PGresult *res = m_pg->simple(sql);
        const detail::PgOutcome o = detail::pgOutcome(res, m_pg->handle());
        PQclear(res);
        if (!o.ok)
            throw serverError(o, sql);
        return;
    }
    detail::Statement &s = statement(sql);
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    }
    sqlite3_reset(s.st);
    if (rc != SQLITE_DONE)
        throw engineError(rc, engineText(m_handle), sql);
}

// On a server m_folder is empty, so this gives the bare relative path.
QString Store::filePath(const DataFile &f) const
{
    return QDir(m_folder).filePath(QString::fromUtf8(f.path));
}

// With no data folder (a server), the log goes into a membercard folder under the user's generic
// data location, created when needed.
QString Store::errorLogPath() const
{
    if (m_folder.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/membercard");
        QDir().mkpath(dir);
        return QDir(dir).filePath(errorLogName());
    }
    return QDir(m_folder).filePath(errorLogName());
}

// Asks the engine rather than m_inTransaction: SQLite turns autocommit back on when a failure has
// already rolled the transaction back.
bool Store::engineInTransaction() const
{
    if (m_pg)
        return m_pg->inTransaction();
    return m_handle && !sqlite3_get_autocommit(m_handle);
}

// Appends one tab-separated line per failure, with newlines in the engine text and the statement
// turned into spaces. When the log cannot be opened, nothing is written and no error is raised.
void Store::writeErrorLog(const QString &engine, const QString &code, const QString &engineText,
                          const QString &statement, const QString &file) const
{
    // The engine's own words, for whoever looks after the shop's machines.
    QFile log(errorLogPath());
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    // With no application object, the program field stays empty.
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    QString line = QStringLiteral("%1\t程序：%2\t操作员：%3\t%4 错误 %5：%6")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), program,
                            m_operator, engine, code, QString(engineText).replace(u'\n', u' '));
    if (!file.isEmpty())
        line += QStringLiteral("\t文件：") + file;
    if (!statement.isEmpty())
        line += QStringLiteral("\t语句：") + QString(statement).replace(u'\n', u' ');
    log.write(line.toUtf8() + '\n');
}

void Store::openServer(Mode mode)
{
    // The password comes from ~/.pgpass, the service file or the server's
    // own authentication: a connection string is seen on command lines and
    // in the settings file, which every user of the machine may read.
    if (detail::namesPassword(m_location.server))
        throw DbError(QStringLiteral("连接设置中不能写口令。请把口令写在 ~/.pgpass（权限 0600）或 pg_service.conf 中，"
                                     "连接设置只写服务名、主机和数据库名。"));
    m_pg = std::make_unique<detail::PgConnection>(m_location.server);
    if (m_pg->broken()) {
        // libpq's error message ends with a newline, which is trimmed here; with no handle at all,
        // the reason is empty.
        const QString why = QString::fromUtf8(m_pg->handle() ? PQerrorMessage(m_pg->handle()) : "").trimmed();
        const QString where = m_pg->describe();
        writeErrorLog(m_dialect->engineName(), QStringLiteral("连接"), why, {}, m_location.server);
        m_pg.reset();
        throw DbError(QStringLiteral("无法连接数据库%1。\n请检查：服务器是否开着、网络是否通畅；连接设置（%2）中的"
                                     "主机、端口、数据库名或服务名是否正确；数据库用户和口令（~/.pgpass 或 "
                                     "pg_service.conf）是否正确，服务器是否允许本机连接（pg_hba.conf）。")
                          .arg(where, m_location.server));
    }
    // Whether the database holds the data set already.
    QStringList schemas;
    for (const DataFile &f : dataFiles())
        schemas << QString::fromUtf8(f.schema);
    // The schema names go as one comma-joined text that the server splits, so a single parameter
    // covers every file of the set.
    Query q(*this, QStringLiteral("select count(*) from information_schema.tables where table_schema = any(string_to_array(:s, ','))"));
    q.bind(QStringLiteral(":s"), schemas.join(u',')).exec();
    const int tables = q.value(0).toInt();
    if (mode == Mode::Create && tables > 0)
        throw DbError(QStringLiteral("%1 中已有会员卡系统的数据表，不能覆盖。请换一个空的数据库。").arg(m_pg->describe()));
    // Before the upgrade runs, only the member table in main is checked.
    if (mode == Mode::Existing) {
        if (!m_dialect->tableExists(*this, QStringLiteral("main"), QStringLiteral("会员表")))
            throw DbError(QStringLiteral("%1 中没有会员卡系统的数据。请先用 makestore --server 建立数据，"
                                         "或用 copystore 把数据文件夹搬到服务器上。")
                              .arg(m_pg->describe()));
        upgradeSchema(*this, upgradeProgress());
    }
}

// A broken scan connection is reconnected first, and after reconnect() it is returned without a
// further check. Only a newly made connection is checked with broken() and thrown away on failure.
detail::PgConnection &Store::scanConnection()
{
    if (m_scanPg && m_scanPg->broken())
        m_scanPg->reconnect();
    if (!m_scanPg) {
        auto c = std::make_unique<detail::PgConnection>(m_location.server);
        if (c->broken())
            throw serverError(detail::pgOutcome(nullptr, c->handle()));
        m_scanPg = std::move(c);
    }
    return *m_scanPg;
}

// Chooses the message by SQLSTATE: class 08 and 57P01 to 57P03 mean a lost connection; 55P03 and
// 57014 mean a lock wait that was given up; class 23 means a constraint. Only 40001 and 40P01
// (serialization failure, deadlock) are marked retryable, and retrying() reads that mark to run
// the whole operation again.
DbError Store::serverError(const detail::PgOutcome &o, const QString &statement) const
{
    const QString detail = QStringLiteral("（详细情况已记入“%1”）").arg(errorLogPath());
    const QByteArray &st = o.state;
    const QString where = m_pg ? m_pg->describe() : m_location.server;
    QString message;
    bool retry = false;
    if (st.startsWith("08") || st == "57P01" || st == "57P02" || st == "57P03") {
        message = QStringLiteral("与数据库%1 的连接中断，本次操作没有写入数据。请检查网络和数据库服务器，"
                                 "恢复后再操作（下一次操作会自动重新连接）。")
                      .arg(where);
    } else if (st == "40001" || st == "40P01") {
        retry = true;
        message = QStringLiteral("另一台工作站同时在修改同样的数据，本次操作没有写入数据，请再试一次。");
    } else if (st == "55P03" || st == "57014") {
        message = QStringLiteral("另一台工作站正在写入数据，本机等待超时。本次操作没有写入任何数据，请稍后再试。");
    } else if (st.startsWith("23")) {
        message = QStringLiteral("要写入的数据与已有数据冲突（例如编号重复），本次操作没有写入数据。");
    } else if (st == "53100") {
        message = QStringLiteral("数据库服务器的磁盘已满，本次操作没有写入数据。请联系维护人员腾出服务器的磁盘空间。");
    } else if (st == "25006") {
        message = QStringLiteral("数据库%1 是只读的，本次操作没有写入数据。").arg(where);
    } else if (st == "42501") {
        message = QStringLiteral("数据库用户没有操作这些数据的权限，本次操作没有完成。请检查数据库用户的权限。");
    } else if (st == "42P01" || st == "42703") {
        // The table or column name is taken from the server's English message. With any other
        // message language nothing matches, and the quoted name stays empty.
        static const QRegularExpression missing(QStringLiteral("(relation|column) \"([^\"]+)\" does not exist"));
        const QRegularExpressionMatch m = missing.match(o.message);
        message = QStringLiteral("数据库中没有%1“%2”，本次操作没有完成。数据可能不完整，请用备份恢复或联系维护人员。")
                      .arg(st == "42P01" ? QStringLiteral("表") : QStringLiteral("字段"),
                           m.hasMatch() ? m.captured(2) : QString());
    } else {
        message = QStringLiteral("数据库操作失败，本次操作没有完成。");
    }
    writeErrorLog(m_dialect->engineName(), QString::fromLatin1(st), o.message, statement, {});
    // The code is 0 because a server error carries no SQLite code.
    DbError e(message + detail, statement, 0);
    e.setRetryable(retry);
    return e;
}

// sqlite3_db_readonly gives 1 for read-only, 0 for writable and -1 for a name that is not
// attached, so only 1 lists a file. On a server there is no handle, and the list is empty.
QStringList Store::readOnlyFiles() const
{
    QStringList files;
    if (!m_handle)
        return files;
    for (const DataFile &f : dataFiles())
        if (sqlite3_db_readonly(m_handle, f.schema) == 1)
            files << filePath(f);
    return files;
}

QStringList Store::damagedFiles() const
{
    // A cheap look at each file's header; damage further inside shows as the
    // folder.
    QStringList files;
    for (const DataFile &f : dataFiles()) {
        QFile file(filePath(f));
        // A file that cannot be opened is not listed here: a missing file is not damage.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // An empty file passes, since the engine takes it as a new database. Otherwise the first
        // 16 bytes must be the SQLite header string, including its terminating zero.
        if (file.size() > 0 && file.read(16) != QByteArray("SQLite format 3", 16))
            files << filePath(f);
    }
    return files;
}

DbError Store::engineError(int code, const QString &engineText, const QString &statement,
                           const QString &file) const
{
    const QString logName = errorLogName();
    const QString detail = QStringLiteral("（详细情况已记入数据文件夹中的“%1”）").arg(logName);
    // The file the caller named comes first; failing that, the files a check found; failing that,
    // the data folder as a whole.
    const auto named = [&](const QStringList &found) {
        if (!file.isEmpty())
            return file;
        return found.isEmpty() ? QStringLiteral("（数据文件夹 %1）").arg(m_folder) : found.join(QStringLiteral("、"));
    };
    QString message;
    // Extended result codes keep the primary code in the low byte, so SQLITE_IOERR_SHORT_READ, for
    // example, is handled as SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        message = QStringLiteral("另一台工作站正在写入数据，本机等待超时。本次操作没有写入任何数据，请稍后再试。");
        break;
    case SQLITE_FULL:
        message = QStringLiteral("磁盘已满，本次操作没有写入数据：%1。请腾出磁盘空间后再试。").arg(named({}));
        break;
    case SQLITE_READONLY:
        message = QStringLiteral("数据文件是只读的，不能写入：%1。本次操作没有写入数据，请检查文件的属性和权限。")
                      .arg(named(readOnlyFiles()));
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        message = QStringLiteral("无法打开数据文件：%1。文件不存在或没有访问权限，请检查数据文件夹。").arg(named({}));
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        message = QStringLiteral("数据文件已损坏，无法读取：%1。请用备份恢复数据文件。").arg(named(damagedFiles()));
        break;
    case SQLITE_IOERR:
        message = QStringLiteral("读写数据文件时出错：%1。本次操作没有完成，请检查磁盘或网络连接后再试。").arg(named({}));
        break;
    case SQLITE_CONSTRAINT:
        message = QStringLiteral("要写入的数据与已有数据冲突（例如编号重复），本次操作没有写入数据。");
        break;
    default: {
        // A table or column the files lack: files incomplete or of another
        // program. The object is named; the rest of the engine's text is not.
        static const QRegularExpression missing(QStringLiteral("^no such (table|column): (\\S+)"));
        const QRegularExpressionMatch m = missing.match(engineText);
        if (m.hasMatch())
            message = QStringLiteral("数据文件中没有%1“%2”，本次操作没有完成。数据文件可能不完整，请用备份恢复或联系维护人员。")
                          .arg(m.captured(1) == QLatin1String("table") ? QStringLiteral("表") : QStringLiteral("字段"),
                               m.captured(2));
        else
            message = QStringLiteral("数据库操作失败，本次操作没有完成。");
        break;
    }
    }
    message += detail;

    // The log keeps the full extended code, not only the low byte used to choose the message.
    writeErrorLog(m_dialect ? m_dialect->engineName() : QString(), QString::number(code), engineText, statement,
                  file);
    return DbError(message, statement, code);
}

// Nesting is refused through the store's flag. The flag is set only after begin has succeeded, so
// a failed begin leaves the store free for another transaction.
Transaction::Transaction(Store &store) : m_store(store)
{
    if (m_store.m_inTransaction)
        throw DbError(QStringLiteral("事务不能嵌套"));
    m_store.execute(m_store.dialect().beginWrite());
    m_open = true;
    m_store.m_inTransaction = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    // Some failures (a full disk, a lost connection) end the transaction in
    // the engine already.
    if (!m_store.engineInTransaction()) {
        m_store.m_inTransaction = false;
        return;
    }
    try {
        // A failed rollback is swallowed, because a destructor must not throw; the flag is cleared
        // either way.
        m_store.execute(QStringLiteral("rollback"));
    } catch (const Error &) {
        // Nothing more to undo: a failed rollback leaves the engine's own.
    }
    m_store.m_inTransaction = false;
}

// beginRead may give several statements. The first begins the transaction, and the flag is set
// only once it has run; the rest run inside it. If one of them fails, end() rolls back before the
// error goes on.
ReadTransaction::ReadTransaction(Store &store) : m_store(store)
{
    if (m_store.m_inTransaction)
        throw DbError(QStringLiteral("事务不能嵌套"));
    const QStringList begin = m_store.dialect().beginRead();
    m_store.execute(begin.first());
    m_store.m_inTransaction = true;
    try {
        for (qsizetype i = 1; i < begin.size(); ++i)
            m_store.execute(begin.at(i));
    } catch (...) {
        end();
        throw;
    }
}

ReadTransaction::~ReadTransaction()
{
    end();
}

void ReadTransaction::end()
{
    // The flag is cleared first, so the store is free again whatever the rollback does.
    m_store.m_inTransaction = false;
    if (!m_store.engineInTransaction())
        return;
    try {
        m_store.execute(QStringLiteral("rollback"));
    } catch (const Error &) {
        // A read leaves nothing to undo.
    }
}

// Names come from a process-wide counter (part0, part1 and so on), so two savepoints open at once
// never share a name.
Savepoint::Savepoint(Store &store) : m_store(store)
{
    static QAtomicInt counter;
    if (!m_store.m_inTransaction)
        throw DbError(QStringLiteral("保存点只能在事务中使用"));
    m_name = QStringLiteral("part%1").arg(counter.fetchAndAddRelaxed(1));
    m_store.execute(QStringLiteral("savepoint ") + m_name);
    m_open = true;
}

Savepoint::~Savepoint()
{
    // Skipped when the engine's transaction has already ended, since there is then no savepoint
    // left to roll back to.
    if (!m_open || !m_store.engineInTransaction())
        return;
    try {
        // Rolling back to a savepoint keeps it open, so it is released afterwards to leave the
        // transaction as it stood before the savepoint began.
        m_store.execute(QStringLiteral("rollback to savepoint ") + m_name);
        m_store.execute(QStringLiteral("release savepoint ") + m_name);
    } catch (const Error &) {
        // The transaction itself fails then, and is rolled back whole.
    }
}

// A failed release throws and leaves m_open set, so the destructor still tries to undo the
// savepoint.
void Savepoint::release()
{
    if (!m_open)
        return;
    m_store.execute(QStringLiteral("release savepoint ") + m_name);
    m_open = false;
}

// If commit throws, m_open stays true, and the destructor rolls back whatever the engine still
// holds.
void Transaction::commit()
{
    if (!m_open)
        throw DbError(QStringLiteral("事务已经结束"));
    m_store.execute(QStringLiteral("commit"));
    m_open = false;
    m_store.m_inTransaction = false;
}

} // namespace store
