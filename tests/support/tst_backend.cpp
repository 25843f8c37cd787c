// Tests of the test support itself: a data folder maps to one place (the
// folder, or its own database on the test server), data sets are copied, and
// on a server the databases are made empty, reached through libpq, and
// copied with their rows, and a test program's own databases go when it
// ends.
#include "testing/backend.h"

#include "store/delivered.h"
#include "store/query.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>

namespace {

// A libpq connection to a place on the server, closed when it goes.
class Connection {
public:
    explicit Connection(const store::Location &where) : m_conn(PQconnectdb(where.server.toUtf8().constData())) {}
    ~Connection() { PQfinish(m_conn); }
    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_conn)); }

    // The rows of sql, each row's columns joined with "|"; empty on failure.
    QStringList rows(const QString &sql)
    {
        PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
        QStringList out;
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQntuples(r); ++i) {
                QStringList row;
                for (int c = 0; c < PQnfields(r); ++c)
                    row << QString::fromUtf8(PQgetvalue(r, i, c));
                out << row.join(QLatin1Char('|'));
            }
        }
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            m_lastError = error();
        PQclear(r);
        return out;
    }
    QString lastError() const { return m_lastError; }

private:
    PGconn *m_conn;
    QString m_lastError;
};

} // namespace

class TestBackend : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    QString folder(const char *name) const { return m_tmp.filePath(QString::fromUtf8(name)); }

private slots:
    void aFolderMapsToOnePlace()
    {
        const store::Location a = testing::place(folder("a")), b = testing::place(folder("b"));
        QCOMPARE(a.isServer(), testing::onServer());
        QCOMPARE(testing::place(folder("a")).describe(), a.describe());
        QVERIFY(b.describe() != a.describe());
        if (!testing::onServer()) {
            QCOMPARE(a.folder, folder("a"));
            return;
        }
        // A worker given the folder by another spelling reaches the same database.
        QCOMPARE(testing::place(folder("b/../a")).describe(), a.describe());
        QVERIFY2(a.server.startsWith(qEnvironmentVariable("MEMBERCARD_TEST_SERVER")), qPrintable(a.server));
        QVERIFY2(a.server.contains(QStringLiteral(" dbname=mc_")), qPrintable(a.server));
    }

    void serverDatabasesAreMadeEmptyAndCopied()
    {
        if (!testing::onServer())
            QSKIP("runs against the test server");
        {
            Connection c(testing::place(folder("made")));
            QVERIFY2(c.ok(), qPrintable(c.error()));
            // Empty: no table of its own.
            QCOMPARE(c.rows("select count(*) from pg_tables where schemaname not in ('pg_catalog','information_schema')"),
                     QStringList{QStringLiteral("0")});
            c.rows("create table 会员表 (卡号 text, 金额 numeric(12,2))");
            c.rows("insert into 会员表 values ('1001', 12.50)");
            QVERIFY2(c.lastError().isEmpty(), qPrintable(c.lastError()));
        }
        // The copy holds the source's rows; later rows of either stay apart.
        testing::copyDataSet(folder("made"), folder("copy"));
        Connection copy(testing::place(folder("copy")));
        QVERIFY2(copy.ok(), qPrintable(copy.error()));
        QCOMPARE(copy.rows("select 卡号, 金额 from 会员表"), QStringList{QStringLiteral("1001|12.50")});
        copy.rows("insert into 会员表 values ('2002', 1)");
        Connection source(testing::place(folder("made")));
        QCOMPARE(source.rows("select count(*) from 会员表"), QStringList{QStringLiteral("1")});
        QVERIFY(QFileInfo(folder("copy")).isDir());
    }

    void copyReplacesWhatTheTargetHeld()
    {
        if (!testing::onServer())
            QSKIP("runs against the test server");
        {
            Connection c(testing::place(folder("source")));
            c.rows("create table t (x int)");
            Connection old(testing::place(folder("target")));
            old.rows("create table stale (x int)");
        }
        testing::copyDataSet(folder("source"), folder("target"));
        Connection t(testing::place(folder("target")));
        QCOMPARE(t.rows("select tablename from pg_tables where schemaname='public'"), QStringList{QStringLiteral("t")});
    }

    void madeDatabasesGoWithTheProgram()
    {
        if (!testing::onServer())
            QSKIP("runs against the test server");
        // A worker reaches this program's database and makes one of its own.
        const QString mine = testing::place(folder("mine")).server;
        QProcess worker;
        worker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--place"), folder("mine"), folder("theirs")});
        QVERIFY(worker.waitForFinished(30000));
        QCOMPARE(worker.exitCode(), 0);
        const QStringList said = QString::fromUtf8(worker.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(said.size(), 2);
        QCOMPARE(said.at(0), mine);
        Connection server(store::Location::onServer(qEnvironmentVariable("MEMBERCARD_TEST_SERVER")
                                                    + QStringLiteral(" dbname=postgres")));
        auto databases = [&](const QString &conninfo) {
            return server.rows(QStringLiteral("select count(*) from pg_database where datname='%1'")
                                   .arg(conninfo.section(QStringLiteral("dbname="), 1)));
        };
        QCOMPARE(databases(mine), QStringList{QStringLiteral("1")});
        QCOMPARE(databases(said.at(1)), QStringList{QStringLiteral("0")});
    }

    void dataSetsAreCopied()
    {
        if (testing::onServer() && !std::is_constructible_v<store::Store, const store::Location &, store::Store::Mode>)
            QSKIP("the store of this build opens data folders only");
        testing::makeStore(folder("set"));
        testing::copyDataSet(folder("set"), folder("set-copy"));
        {
            auto s = testing::openStore(folder("set-copy"));
            store::Query(*s, QStringLiteral("insert into 问题记录表 (问题主题) values('副本')")).exec();
        }
        auto original = testing::openStore(folder("set"));
        auto copy = testing::openStore(folder("set-copy"));
        const QString users = QStringLiteral("select 用户名 from 用户表 where 用户名=:yhm");
        QVERIFY(!store::Query(*copy, users).bind(QStringLiteral(":yhm"), QString::fromUtf8(store::deliveredUser)).exec().empty());
        QVERIFY(store::Query(*original, QStringLiteral("select * from 问题记录表")).exec().empty());
    }
};

// Worker mode: prints the place of each folder given, then ends.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == QLatin1String("--place")) {
        QTextStream out(stdout);
        for (const QString &folder : args.mid(2))
            out << testing::place(folder).server << '\n';
        return 0;
    }
    TestBackend t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_backend.moc"
