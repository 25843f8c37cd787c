// copystore: a data folder moved to a server database and back arrives
// whole (every row and value, ids, the serial counter, the id counters), a
// target that holds data is refused with nothing changed, and a server that
// cannot be reached is told in Chinese with exit status 2.
#include "testing/backend.h"

#include "store/delivered.h"
#include "store/dialect.h"
#include "store/query.h"
#include "store/store.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using store::Query;
using store::Store;

namespace {

struct Run {
    int status = -1;
    QString out, err;
};

// Runs the copystore program found at the COPYSTORE path, waits up to two minutes and aborts the
// whole test run if it has not finished by then; the status is the exit code only on a normal
// exit, and -1 after a crash, so a crash never passes as 0 or 2.
Run copystore(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(COPYSTORE), args);
    if (!p.waitForFinished(120000))
        qFatal("copystore did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Every table's rows in a fixed order, each value as text (null marked), so
// two data sets compare value for value.
QStringList dump(Store &s)
{
    // Only these seventeen tables are compared; a table not named here could differ between source
    // and target without any test failing.
    const QStringList tables = {
        QStringLiteral("会员表"), QStringLiteral("储值流水表"), QStringLiteral("身份证字头表"),
        QStringLiteral("数据版本表"), QStringLiteral("会员历史表"), QStringLiteral("会员回访表"),
        QStringLiteral("用户表"), QStringLiteral("收银点表"), QStringLiteral("会员类型表"),
        QStringLiteral("付款方式表"), QStringLiteral("交班备注表"), QStringLiteral("操作日志表"),
        QStringLiteral("问题记录表"), QStringLiteral("系统参数表"), QStringLiteral("客户档案表"),
        QStringLiteral("交班结算表"), QStringLiteral("交班结算明细表"),
    };
    QStringList lines;
    for (const QString &t : tables) {
        Query q(s, QStringLiteral("select * from %1").arg(t));
        q.execValues();
        QStringList rows;
        for (const QVariantList &row : q.values()) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            rows << t + u'|' + cells.join(u'|');
        }
        // Rows are sorted within each table, so the order in which a backend returns them does not
        // matter; the table name at the front of each line keeps the tables apart.
        rows.sort();
        lines += rows;
    }
    return lines;
}

// Inserts a throwaway member row and returns the id that the dialect's insert-returning statement
// reports, which shows where the target's id counter stands; the row stays in the table after the
// commit.
qint64 nextMemberId(Store &s)
{
    store::Transaction tx(s);
    Query q(s, s.dialect().insertReturningId(QStringLiteral("insert into 会员表 (卡号) values('新卡')")));
    q.exec();
    const qint64 id = q.value(0).toLongLong();
    tx.commit();
    return id;
}

} // namespace

class TestCopystore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With no server configured, every test in this class is skipped.
        if (!testing::onServer())
            QSKIP("copystore needs a server (MEMBERCARD_TEST_SERVER)");
        QVERIFY(m_tmp.isValid());
    }

    void thereAndBack()
    {
        const QString source = m_tmp.filePath(QStringLiteral("source"));
        QDir().mkpath(source);
        store::makeStore(source);
        {
            // The source connection lives only inside this block, so it is closed before copystore
            // opens the folder.
            Store s(source);
            store::Transaction tx(s);
            // Values a copy could bend: cents, a remark with a tab, a line
            // break, a backslash and a quote, an empty text beside a null,
            // a count, the serial counter.
            for (int i = 1; i <= 30; ++i)
                Query(s, QStringLiteral("insert into 会员表 (卡号,自编号,姓名,金额,充值总额,有效次数,说明,手机) "
                                        "values(:kh,:zbh,:xm,:je,:cz,:cs,:sm,:sj)"))
                    .bind(QStringLiteral(":kh"), QStringLiteral("K%1").arg(i))
                    .bind(QStringLiteral(":zbh"), i % 3 ? QVariant(QStringLiteral("Z%1").arg(i)) : QVariant())
                    .bind(QStringLiteral(":xm"), QStringLiteral("会员%1").arg(i))
                    .bind(QStringLiteral(":je"), (10010 + i) / 100.0)
                    .bind(QStringLiteral(":cz"), 1234 * i / 100.0)
                    .bind(QStringLiteral(":cs"), i)
                    .bind(QStringLiteral(":sm"), i == 1 ? QStringLiteral("跳\t行\n反斜\\杠'引号\"") : QString())
                    .bind(QStringLiteral(":sj"), i == 2 ? QStringLiteral("") : QString())
                    .exec();
            // Forty-five top-up rows spread over the cards: row i belongs to card K(i % 30 + 1),
            // so row 30 goes to K1, and odd rows carry a spend of -0.99.
            for (int i = 1; i <= 45; ++i)
                Query(s, QStringLiteral("insert into 储值流水表 (流水号,会员卡号,标志,充值金额,消费额,付款方式) "
                                        "values(:lsh,:kh,'充值',:cz,:xf,'现金')"))
                    .bind(QStringLiteral(":lsh"), i)
                    .bind(QStringLiteral(":kh"), QStringLiteral("K%1").arg(i % 30 + 1))
                    .bind(QStringLiteral(":cz"), 1005 * i / 100.0)
                    .bind(QStringLiteral(":xf"), i % 2 ? -0.99 : 0.0)
                    .exec();
            // A long journal: its indexes are set aside during the copy and
            // made again afterwards.
            Query(s, QStringLiteral("with recursive n(i) as (select 100 union all select i + 1 from n where i < 60099) "
                                    "insert into 储值流水表 (流水号,会员卡号,标志,消费额,收银时间) "
                                    "select i, 'K' || (i % 30 + 1), '消费', -(i % 500) / 100.0, '2026-01-01 10:00:00' from n"))
                .exec();
            // The counter is set to the highest serial written: the generated rows run from 100 to
            // 60099, which makes 60000 rows on top of the first 45.
            Query(s, QStringLiteral("update 系统参数表 set 流水号='60099'")).exec();
            // The highest ids deleted: the target must not give them again.
            Query(s, QStringLiteral("delete from 会员表 where id > 27")).exec();
            // After the delete above, members 28 to 30 are gone and 27 rows remain, which is the
            // count expected in the progress text and the reason the next id checked at the end is
            // 31, not 28.
            tx.commit();
        }
        // A fresh, empty server database named after this folder; its connection string is passed
        // to copystore.
        const store::Location server = testing::place(m_tmp.filePath(QStringLiteral("server")));
        Run r = copystore({QStringLiteral("--from-data"), source, QStringLiteral("--to-server"), server.server});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QStringLiteral("一致")), qPrintable(r.out));
        // Progress goes to stderr and names each table with its row count.
        QVERIFY2(r.err.contains(QStringLiteral("正在复制 main.会员表（27 行）")), qPrintable(r.err));

        const QString back = m_tmp.filePath(QStringLiteral("back"));
        // The return trip goes into a new folder, so a data folder made from the server is
        // compared with the source it came from.
        r = copystore({QStringLiteral("--from-server"), server.server, QStringLiteral("--to-data"), back});
        QCOMPARE(r.status, 0);

        QStringList before, onServer, after;
        {
            // The three stores are open together only for the dump and are closed at the end of
            // the block.
            Store a(source), b(server), c(back);
            before = dump(a);
            onServer = dump(b);
            after = dump(c);
        }
        QCOMPARE(onServer, before);
        QCOMPARE(after, before);
        // The system parameter row must begin with 60099, which shows that the serial counter
        // itself came over and was not only matched by coincidence.
        QVERIFY(std::any_of(before.begin(), before.end(),
                            [](const QString &l) { return l.startsWith(QStringLiteral("系统参数表|60099|")); }));

        // The journal's indexes came back whole on both.
        {
            Store a(source), b(server), c(back);
            // A data folder's indexes are read as their SQL text from sqlite_master (which skips
            // automatic indexes with no SQL), while the server is asked only for index names, so
            // source and back compare text for text and the server is checked by its count and one
            // known name.
            const QString fileIndexes = QStringLiteral("select sql from sqlite_master where type = 'index' "
                                                       "and tbl_name = '储值流水表' and sql is not null");
            QStringList inSource, inBack, onServer;
            Query qa(a, fileIndexes), qc(c, fileIndexes),
                qb(b, QStringLiteral("select indexname from pg_indexes where tablename = '储值流水表'"));
            for (const QVariantList &row : qa.execValues().values())
                inSource << row.at(0).toString();
            for (const QVariantList &row : qc.execValues().values())
                inBack << row.at(0).toString();
            for (const QVariantList &row : qb.execValues().values())
                onServer << row.at(0).toString();
            inSource.sort();
            inBack.sort();
            onServer.sort();
            QCOMPARE(inBack, inSource);
            QCOMPARE(onServer.size(), 5);
            QVERIFY(onServer.contains(QStringLiteral("储值流水表_余额")));
        }

        // New ids continue after every id the source ever gave, on both.
        Store b(server), c(back);
        // 31 follows every id the source ever gave, including the deleted 28 to 30, so the id
        // counters were carried over rather than rebuilt from the highest remaining id.
        QCOMPARE(nextMemberId(b), 31);
        QCOMPARE(nextMemberId(c), 31);
    }

    // A target that holds data is refused and left as it was; the source
    // folder must exist.
    void refusals()
    {
        const QString source = m_tmp.filePath(QStringLiteral("small"));
        QDir().mkpath(source);
        store::makeStore(source);
        const store::Location server = testing::place(m_tmp.filePath(QStringLiteral("full")));
        // The first copy into an empty server must succeed; only then does the server count as
        // holding data.
        QCOMPARE(copystore({QStringLiteral("--from-data"), source, QStringLiteral("--to-server"), server.server}).status, 0);
        QStringList held;
        {
            Store s(server);
            held = dump(s);
            // The changed serial counter marks the target, so after the refused copy below it
            // shows whether anything was overwritten.
            Query(s, QStringLiteral("update 系统参数表 set 流水号='7'")).exec();
        }
        Run r = copystore({QStringLiteral("--from-data"), source, QStringLiteral("--to-server"), server.server});
        // Exit status 2 is the refusal status that every failure case in this file expects.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("已有会员卡系统的数据表，不能覆盖")), qPrintable(r.err));
        {
            Store s(server);
            QCOMPARE(Query(s, QStringLiteral("select 流水号 from 系统参数表")).exec().text(QStringLiteral("流水号")),
                     QStringLiteral("7"));
        }
        // The way back is refused as well: the source folder already holds a data file.
        r = copystore({QStringLiteral("--from-server"), server.server, QStringLiteral("--to-data"), source});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("已有数据文件，不能覆盖")), qPrintable(r.err));

        // A source folder that was never made, copied to a server that is still empty, so the only
        // thing that can fail is the missing source.
        r = copystore({QStringLiteral("--from-data"), m_tmp.filePath(QStringLiteral("nothing")),
                       QStringLiteral("--to-server"), testing::place(m_tmp.filePath(QStringLiteral("empty"))).server});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("数据文件不存在")), qPrintable(r.err));
    }

    void serverAway()
    {
        const QString source = m_tmp.filePath(QStringLiteral("away"));
        QDir().mkpath(source);
        store::makeStore(source);
        // The host is a socket path inside the temporary folder that does not exist, with port 5,
        // so the connection must fail; the message has to name the database "shop".
        const QString nowhere = QStringLiteral("host=%1 port=5 dbname=shop").arg(m_tmp.filePath(QStringLiteral("nosock")));
        Run r = copystore({QStringLiteral("--from-data"), source, QStringLiteral("--to-server"), nowhere});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("无法连接数据库")) && r.err.contains(QStringLiteral("shop")),
                 qPrintable(r.err));
        const QString back = m_tmp.filePath(QStringLiteral("away_back"));
        r = copystore({QStringLiteral("--from-server"), nowhere, QStringLiteral("--to-data"), back});
        QCOMPARE(r.status, 2);
        // A failed copy from the server leaves no data behind in the target folder.
        QVERIFY(!Store::holdsData(back));
    }

    void commandLine_data()
    {
        // Each row gives the arguments and a piece of the message expected for them on stderr.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no target") << QStringList{QStringLiteral("--from-data"), QStringLiteral("a")}
                                   << QStringLiteral("要给出一个目标");
        QTest::newRow("two sources") << QStringList{QStringLiteral("--from-data"), QStringLiteral("a"),
                                                    QStringLiteral("--from-server"), QStringLiteral("b"),
                                                    QStringLiteral("--to-data"), QStringLiteral("c")}
                                     << QStringLiteral("要给出一个来源");
        // The "--to-data=a" form names the same folder as the source, so the equals form of an
        // option has to be understood as well.
        QTest::newRow("same folder") << QStringList{QStringLiteral("--from-data"), QStringLiteral("a"),
                                                    QStringLiteral("--to-data=a")}
                                     << QStringLiteral("同一个文件夹");
        QTest::newRow("unknown") << QStringList{QStringLiteral("--force")} << QStringLiteral("无法识别的选项");
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = copystore(args);
        QCOMPARE(r.status, 2);
        // Every command-line error must also print the usage text.
        QVERIFY2(r.err.contains(message) && r.err.contains(QStringLiteral("用法：copystore")), qPrintable(r.err));
    }

private:
    // One temporary folder serves the whole test case; each test works in subfolders under names
    // of its own.
    QTemporaryDir m_tmp;
};

QTEST_GUILESS_MAIN(TestCopystore)
#include "tst_copystore.moc"
