#pragma once
// The connection to the shop's database files.
//
// Each program process holds one Store: it opens the member file print.dll and
// attaches every other file under a schema name, so the tables (whose names
// are unique across the files) are reached unqualified and one transaction can
// span several files. The files use SQLite's rollback journal, which keeps a
// commit across attached files atomic, and a busy timeout, so a second
// workstation waits for a write lock instead of failing.
//
// Statements run through the engine's own interface (the Qt driver layer
// costs more than the engine for a short lookup); nothing above the store
// sees the difference. An engine failure reaches the caller as a DbError with
// a Chinese message a cashier can act on; the engine's own text goes to the
// error log in the data folder.
#include "store/errors.h"
#include "store/location.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Dialect;
namespace detail {
struct Statement;
class PgConnection;
struct PgOutcome;
}

// One database file of the set: its schema name in the connection and its
// path relative to the data folder.
struct DataFile {
    const char *schema;
    const char *path;
};

// Every file of the set, member file first.
const QList<DataFile> &dataFiles();

class Store {
public:
    enum class Mode {
        Existing, // every file must already be there
        Create,   // every file is created; none may exist yet
    };

    // Told how far a long schema upgrade has come (done of total steps, the
    // step's description); returning false cancels it, and the files stay as
    // they were.
    using Progress = std::function<bool(int done, int total, const QString &step)>;

    // Opens (or creates) the file set in folder. Throws DbError naming the
    // file when one is missing (Existing), already there (Create) or cannot be
    // opened. Files written by an earlier version of the program are brought
    // up to the current schema (one transaction, one operation-log row);
    // files written by a later version are refused.
    //
    // On a server (PostgreSQL), Create means an empty database: one that
    // holds any table of the set is refused. A server that cannot be reached
    // is reported in Chinese, naming the server and the database.
    explicit Store(const Location &where, Mode mode = Mode::Existing);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Where the next Store opened reports the progress of a schema upgrade
    // (the programs' start-up shows it); none by default.
    static void setUpgradeProgress(Progress progress);

    QSqlDatabase db() const { return m_db; }

    // The engine-specific pieces of statement text.
    const Dialect &dialect() const { return *m_dialect; }

    // The statement for sql through the Qt driver, prepared once and kept for
    // the next run of the same text. Throws DbError when the text does not
    // prepare. The caller binds, runs and finishes it before running anything
    // else with the same text. (Query is the faster way.)
    QSqlQuery &prepared(const QString &sql);

    // For a reader inside the store that steps the engine itself (the grid's
    // paged reader): the engine statement for sql, prepared once, kept and
    // finalized by the store when it closes. The caller binds, steps and
    // resets it (sqlite3_reset, sqlite3_clear_bindings) before it returns to
    // its own caller. Only statements prepared here or by Query may run on
    // the store's connection: with the environment variable
    // MEMBERCARD_STRICT_STORE=1 (set for every test) any other statement
    // stops the program with its text. A failure of such a statement is
    // reported with engineError(). Throws DbError when sql does not prepare.
    sqlite3_stmt *prepareRaw(const QString &sql);

    // The DbError for a failed engine call: a Chinese message for the cashier
    // (a lock held too long by another workstation, a full disk, a read-only,
    // missing or damaged file), while the engine's code and text, the
    // statement, the program and the operator go to the error log.
    DbError engineError(int code, const QString &engineText, const QString &statement = {},
                        const QString &file = {}) const;

    // The operator signed in on this workstation (the error log names them).
    void setOperatorName(const QString &name) { m_operator = name; }
    QString operatorName() const { return m_operator; }

    // The error log, a text file in the data folder (on a server, in this
    // user's own data folder of the program).
    static QString errorLogName() { return QStringLiteral("错误日志.txt"); }
    QString errorLogPath() const;

    // Where the data are: the data folder, or the server. folder() is empty
    // on a server.
    Location location() const { return m_location; }
    bool onServer() const { return m_pg != nullptr; }
    QString folder() const { return m_folder; }
    QString filePath(const DataFile &f) const;

    // The DbError for a statement the server refused or a connection lost;
    // logged as engineError() does.
    DbError serverError(const detail::PgOutcome &outcome, const QString &statement = {}) const;
    // The server connection (null on a data folder), for the readers inside
    // the store.
    detail::PgConnection *pg() const { return m_pg.get(); }
    // A second connection to the same server for reading a long list's keys
    // row by row while the first one goes on serving pages and operations
    // (a connection streaming rows takes no other statement). Made when
    // first asked for; throws DbError when the server cannot be reached.
    detail::PgConnection &scanConnection();

    // True while a Transaction of this store is open.
    bool inTransaction() const { return m_inTransaction; }

    // How long a statement waits for another workstation's lock.
    static constexpr int busyTimeoutMs = 8000;

    // True when folder holds any file of the set.
    static bool holdsData(const QString &folder);

private:
    friend class Transaction;
    friend class ReadTransaction;
    friend class Savepoint;
    friend class Query;
    detail::Statement &statement(const QString &sql);
    // Runs a statement without a result worth keeping.
    void execute(const QString &sql);
    void forget(sqlite3_stmt *st);
    void closeStatements();
    void openServer(Mode mode);
    bool engineInTransaction() const;
    void writeErrorLog(const QString &engine, const QString &code, const QString &engineText,
                       const QString &statement, const QString &file) const;
    QStringList readOnlyFiles() const;
    QStringList damagedFiles() const;
    static int onTrace(unsigned type, void *self, void *p, void *x);

    Location m_location;
    QString m_folder;
    QString m_connection;
    std::unique_ptr<detail::PgConnection> m_pg;
    std::unique_ptr<detail::PgConnection> m_scanPg;
    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;
    std::unique_ptr<Dialect> m_dialect;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    QHash<QString, std::shared_ptr<detail::Statement>> m_statements;
    QHash<QString, std::shared_ptr<detail::Statement>> m_raw;
    QSet<const void *> m_known; // every statement the store prepared
    QString m_operator;
    bool m_inTransaction = false;
};

// Runs work (a whole write operation with its own Transaction) and, when the
// server gave up its transaction for a serialization failure or a deadlock,
// runs it again, a few times with a short random pause, before the error
// reaches the user. On SQLite nothing is ever retried this way.
template <typename Work>
auto retrying(Store &store, Work &&work) -> decltype(work());
void retryPause(int attempt);

// One write operation: the dialect's begin (BEGIN IMMEDIATE for SQLite) takes
// the write lock before anything is read that will be written back; commit()
// makes every statement permanent at once; leaving the scope without commit()
// rolls all of them back.
class Transaction {
public:
    explicit Transaction(Store &store);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Store &m_store;
    bool m_open = false;
};

// A part of a Transaction that may fail alone: when it leaves the scope
// without release(), what it wrote is undone and the transaction goes on
// (a server aborts the whole transaction at the first failed statement
// otherwise). Works on both engines.
class Savepoint {
public:
    explicit Savepoint(Store &store);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    void release();

private:
    Store &m_store;
    QString m_name;
    bool m_open = false;
};

// A read of one consistent moment: every statement run while it is open sees
// the data as they stood when it began, while other workstations go on
// working (on SQLite their commits wait, up to the busy timeout, so keep it
// to the reads alone). It ends when it leaves the scope.
class ReadTransaction {
public:
    explicit ReadTransaction(Store &store);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    void end();
    Store &m_store;
};

template <typename Work>
auto retrying(Store &store, Work &&work) -> decltype(work())
{
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const DbError &e) {
            if (!e.retryable() || store.inTransaction() || attempt >= 6)
                throw;
        }
        retryPause(attempt);
    }
}

} // namespace store
