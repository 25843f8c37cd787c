#include "testing/backend.h"

#include "store/delivered.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <libpq-fe.h>

#include <cstdlib>
#include <type_traits>

namespace testing {

namespace {

const char *const serverVariable = "MEMBERCARD_TEST_SERVER";

QString serverBase()
{
    return qEnvironmentVariable(serverVariable).trimmed();
}

// The folder's database: "mc_" and a digest of the folder's absolute path,
// so a worker process given the same folder reaches the same database.
QString databaseName(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return QStringLiteral("mc_")
           + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

QString conninfo(const QString &database)
{
    return serverBase() + QStringLiteral(" dbname=") + database;
}

// A connection to the server's maintenance database "postgres", for making
// and copying databases (which cannot happen inside the databases
// themselves). Failures stop the test program: without its database a test
// has nothing to run on.
class Maintenance {
public:
    Maintenance()
    {
        m_conn = PQconnectdb(conninfo(QStringLiteral("postgres")).toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            qFatal("test server: no connection with \"%s\": %s", qPrintable(conninfo(QStringLiteral("postgres"))),
                   PQerrorMessage(m_conn));
        PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    }
    ~Maintenance() { PQfinish(m_conn); }
    Maintenance(const Maintenance &) = delete;
    Maintenance &operator=(const Maintenance &) = delete;

    bool exists(const QString &database)
    {
        const QByteArray name = database.toUtf8();
        const char *values[] = {name.constData()};
        PGresult *r = PQexecParams(m_conn, "select 1 from pg_database where datname=$1", 1, nullptr, values,
                                   nullptr, nullptr, 0);
        check(r, "select from pg_database");
        const bool found = PQntuples(r) > 0;
        PQclear(r);
        return found;
    }

    // Runs sql; false when it failed with the SQLSTATE `tolerated`, which
    // is no error then.
    bool run(const QString &sql, const char *tolerated = nullptr)
    {
        PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
        if (tolerated && PQresultStatus(r) == PGRES_FATAL_ERROR) {
            const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            if (state && qstrcmp(state, tolerated) == 0) {
                PQclear(r);
                return false;
            }
        }
        check(r, sql.toUtf8().constData());
        PQclear(r);
        return true;
    }

private:
    void check(PGresult *r, const char *what)
    {
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            qFatal("test server: %s failed: %s", what, PQerrorMessage(m_conn));
    }

    PGconn *m_conn = nullptr;
};

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// New databases copy their template's files: on the test cluster, which
// never syncs to disk, that is about twice as quick as the default of
// writing every page to the write-ahead log.
const QString createStrategy = QStringLiteral(" strategy = file_copy");

// The databases this process knows to exist, so a fixture asking again for
// the same folder costs no round trip, and those it made itself.
QMutex knownLock;
QSet<QString> known;
QStringList made;

// The databases a test program made go when it ends, as its temporary
// folders do: a whole test run would otherwise pile up hundreds of them.
// Whatever still holds a connection to one (a store left open at exit) is
// cut off. A server that has gone away by then (a test stopped it) leaves
// them to the cluster's removal.
void dropMadeDatabases()
{
    QMutexLocker lock(&knownLock);
    if (made.isEmpty())
        return;
    PGconn *conn = PQconnectdb(conninfo(QStringLiteral("postgres")).toUtf8().constData());
    if (PQstatus(conn) == CONNECTION_OK) {
        for (const QString &database : std::as_const(made)) {
            const QString sql = QStringLiteral("drop database if exists %1 with (force)").arg(quoted(database));
            PQclear(PQexec(conn, sql.toUtf8().constData()));
        }
    }
    PQfinish(conn);
    made.clear();
}

// Notes a database this process made (under knownLock).
void noteMade(const QString &database)
{
    static const bool registered = [] { return std::atexit(dropMadeDatabases) == 0; }();
    Q_UNUSED(registered);
    known.insert(database);
    if (!made.contains(database))
        made << database;
}

void ensureDatabase(const QString &database)
{
    QMutexLocker lock(&knownLock);
    if (known.contains(database))
        return;
    Maintenance m;
    // Another process (a worker of the same test) may create it at the same
    // moment: a database that exists already is what was asked for, and
    // stays that process's to drop.
    if (m.exists(database)) {
        known.insert(database);
        return;
    }
    if (m.run(QStringLiteral("create database ") + quoted(database) + createStrategy, "42P04"))
        noteMade(database);
    else
        known.insert(database);
}

void requireFolderStore()
{
    if (onServer())
        qFatal("test server: the store of this build opens data folders only, so a test cannot run on %s",
               serverVariable);
}

// Until the store can open a server, these fall back to the folder forms
// (and refuse to run on a server).
template <typename S>
std::unique_ptr<S> openAt(const QString &folder, typename S::Mode mode)
{
    if constexpr (std::is_constructible_v<S, const store::Location &, typename S::Mode>) {
        return std::make_unique<S>(place(folder), mode);
    } else {
        requireFolderStore();
        return std::make_unique<S>(folder, mode);
    }
}

template <typename L>
void makeAt(const L &where, const QString &folder)
{
    if constexpr (requires { store::makeStore(where); }) {
        store::makeStore(where);
    } else {
        requireFolderStore();
        store::makeStore(folder);
    }
}

void copyFiles(const QString &from, const QString &to)
{
    for (const store::DataFile &f : store::dataFiles()) {
        const QString source = QDir(from).filePath(QString::fromUtf8(f.path));
        const QString target = QDir(to).filePath(QString::fromUtf8(f.path));
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!QFile::copy(source, target))
            qFatal("test data: cannot copy %s to %s", qPrintable(source), qPrintable(target));
    }
}

} // namespace

bool onServer()
{
    return !serverBase().isEmpty();
}

store::Location place(const QString &folder)
{
    if (!onServer())
        return store::Location(folder);
    const QString database = databaseName(folder);
    ensureDatabase(database);
    return store::Location::onServer(conninfo(database));
}

void makeStore(const QString &folder)
{
    QDir().mkpath(folder);
    makeAt(place(folder), folder);
}

void copyDataSet(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    if (!onServer()) {
        copyFiles(from, to);
        return;
    }
    const QString source = databaseName(from), target = databaseName(to);
    QMutexLocker lock(&knownLock);
    Maintenance m;
    m.run(QStringLiteral("drop database if exists ") + quoted(target));
    m.run(QStringLiteral("create database %1 template %2").arg(quoted(target), quoted(source)) + createStrategy);
    noteMade(target);
}

std::unique_ptr<store::Store> openStore(const QString &folder, store::Store::Mode mode)
{
    return openAt<store::Store>(folder, mode);
}

} // namespace testing
