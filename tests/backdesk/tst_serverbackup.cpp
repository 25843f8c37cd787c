// Data maintenance on a server: the backup is a member data file taken from
// one moment of the server while another workstation keeps writing, it opens
// as the member file of a data folder, and it restores into a server database
// in one transaction (rows, counter, id sequences, log row); a refused or
// cancelled restore leaves the server as it was. Clearing old journal rows
// and the serial reset go in batches on the server too.
#include "maintenanceops.h"

#include "testing/backend.h"

#include "store/backup.h"
#include "store/delivered.h"
#include "store/query.h"
#include "store/serial.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace backdesk::maintenance;

namespace {

const QString hotCard = QStringLiteral("8001");

// A data set on the server (the folder's own database), or in the folder
// itself, with a session of the delivered operator.
struct ServerData {
    QTemporaryDir dir;
    std::unique_ptr<store::Store> store;
    std::unique_ptr<signin::Session> session;

    explicit ServerData(bool onServer = true)
    {
        if (onServer) {
            testing::makeStore(dir.path());
            store = testing::openStore(dir.path());
        } else {
            store::makeStore(store::Location(dir.path()));
            store = std::make_unique<store::Store>(store::Location(dir.path()));
        }
        session = std::make_unique<signin::Session>(signin::Session{
            *store, *signin::Operator::load(*store, QString::fromLatin1(store::deliveredUser)), QStringLiteral("财务室")});
    }

    void run(const QString &sql) { store::Query(*store, sql).exec(); }
    QString value(const QString &sql) { return store::Query(*store, sql).exec().text(QStringLiteral("v")); }
};

// Every row of sql, each as its cells joined by "|" (null written as "∅"),
// so the same data compare equal whichever engine they come from.
QStringList dump(store::Store &s, const QString &sql)
{
    QStringList out;
    store::Query q(s, sql);
    for (const QVariantList &row : q.execValues().values()) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("∅") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

const QString membersSql = QStringLiteral(
    "select id,卡号,自编号,姓名,说明,金额,充值总额,赠送总额,消费总额,有效次数,是记次卡,状态,创建时间 from 会员表 order by id");
// The members other than the hot card.
const QString othersSql = QStringLiteral(
    "select id,卡号,自编号,姓名,说明,金额,充值总额,有效次数,是记次卡,状态,创建时间 from 会员表 where 卡号<>'8001' order by id");
const QString journalSql = QStringLiteral(
    "select 流水号,会员卡号,收银时间,标志,充值金额,赠送金额,消费额,付款方式,说明,已稽核 from 储值流水表 order by 流水号");

// Members with texts the copy must carry unchanged (a tab, a line end, a
// backslash, a quote, an empty text, a null), money with cents, and a
// journal of `journalRows` rows on the hot card, the counter at its last
// serial and the card's totals equal to its journal.
void fill(ServerData &d, int journalRows)
{
    d.run(QStringLiteral("insert into 会员表 (卡号,自编号,姓名,说明,金额,充值总额,有效次数,是记次卡) values"
                         "('8001','A1','张三','制表\t换行\n反斜\\杠''引号',0,0,0,0),"
                         "('8002','','李四','',12.34,12.34,0,0),"
                         "('8003',null,'王五',null,0,0,7,-1)"));
    d.run(QStringLiteral("with recursive s(g) as (select 1 union all select g + 1 from s where g < %1) "
                         "insert into 储值流水表 (流水号,会员卡号,收银时间,标志,充值金额,付款方式,说明) "
                         "select g, '8001', '2026-01-01 08:00:00', '充值', 1.5, '现金', '第' || g || '笔' from s")
              .arg(journalRows));
    d.run(QStringLiteral("update 会员表 set 金额=%1,充值总额=%1 where 卡号='8001'").arg(journalRows * 1.5));
    d.run(QStringLiteral("update 系统参数表 set 流水号='%1'").arg(journalRows));
}

// The card's recharge total and its journal's sum, from one store.
QPair<double, double> totals(store::Store &s)
{
    store::Query q(s, QStringLiteral("select 充值总额 as t, (select coalesce(sum(充值金额),0) from 储值流水表 "
                                     "where 会员卡号='8001') as j from 会员表 where 卡号='8001'"));
    q.exec();
    return {q.text(QStringLiteral("t")).toDouble(), q.text(QStringLiteral("j")).toDouble()};
}



} // namespace

class ServerBackupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backupWhileAnotherTillWrites();
    void restoreIntoAnotherServer_data();
    void restoreIntoAnotherServer();
    void refusedFileLeavesTheServerUnchanged_data();
    void refusedFileLeavesTheServerUnchanged();
    void cancelledCopiesLeaveNothing();
    void clearingAndResetInBatches();
};

void ServerBackupTest::initTestCase()
{
    if (!testing::onServer())
        QSKIP("needs the test server (MEMBERCARD_TEST_SERVER)");
}

void ServerBackupTest::backupWhileAnotherTillWrites()
{
    ServerData d;
    fill(d, 5000);
    // Enough members that the copy reports progress while it reads them,
    // before it reads the journal.
    d.run(QStringLiteral("insert into 会员表 (卡号,姓名) select 'M' || g, '会员' from generate_series(1, 2500) as g"));
    const QStringList others = dump(*d.store, othersSql);

    // Another till recharges the hot card over and over.
    QProcess till;
    till.start(QStringLiteral(DBWORKER), {d.dir.path(), QStringLiteral("timed"), hotCard, QStringLiteral("0")});
    QVERIFY(till.waitForStarted());
    int committed = 0;
    QByteArray other;
    auto readCommits = [&] {
        while (till.canReadLine()) {
            const QByteArray line = till.readLine();
            if (line.startsWith("ok"))
                ++committed;
            else
                other += line;
        }
    };
    QElapsedTimer waiting;
    waiting.start();
    while (committed < 3 && waiting.elapsed() < 10000 && till.state() == QProcess::Running) {
        till.waitForReadyRead(200);
        readCommits();
    }
    QVERIFY2(committed >= 3, other.constData());

    const QString target = QDir(d.dir.path()).filePath(QStringLiteral("数据库备份.mdf"));
    int reports = 0;
    bool waited = false;
    const int before = committed;
    const store::CopyResult r = backupMembers(*d.session, target, [&](int done, int) {
        ++reports;
        // Between the members and the journal the till commits more.
        if (done > 0 && !waited) {
            waited = true;
            while (committed < before + 5 && till.waitForReadyRead(5000))
                readCommits();
        }
        return true;
    });
    till.kill();
    till.waitForFinished();
    QCOMPARE(r, store::CopyResult::Done);
    QVERIFY(committed >= before + 5);
    QVERIFY(reports > 2);

    // The backup restores into a data folder as any backup does.
    ServerData folder(false);
    QCOMPARE(restoreMembers(*folder.session, target), store::CopyResult::Done);
    store::Store *copy = folder.store.get();
    // One moment: the card's totals agree with its journal, which holds
    // fewer rows than the server has now.
    const auto [total, journal] = totals(*copy);
    QCOMPARE(total, journal);
    const int copied = store::Query(*copy, QStringLiteral("select count(*) as v from 储值流水表")).exec().text(QStringLiteral("v")).toInt();
    QVERIFY2(copied >= 5000 + before, qPrintable(QString::number(copied)));
    QVERIFY(copied < d.value(QStringLiteral("select count(*) as v from 储值流水表")).toInt());
    // The other rows arrive as they were, texts, money, nulls and ids alike.
    QCOMPARE(dump(*copy, othersSql), others);
    // The data folder takes new rows after the copied ids.
    store::Query(*copy, QStringLiteral("insert into 会员表 (卡号) values('9999')")).exec();
    QCOMPARE(store::Query(*copy, QStringLiteral("select id as v from 会员表 where 卡号='9999'")).exec().text(QStringLiteral("v")),
             QStringLiteral("2504"));
    // No temporary folder or file stays beside the backup.
    QCOMPARE(QDir(d.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral("备份")),
             QStringList{QStringLiteral("数据库备份.mdf")});
}

void ServerBackupTest::restoreIntoAnotherServer_data()
{
    QTest::addColumn<bool>("fromServer");
    QTest::newRow("backup of a server") << true;
    QTest::newRow("backup of a data folder") << false;
}

void ServerBackupTest::restoreIntoAnotherServer()
{
    QFETCH(bool, fromServer);
    ServerData from(fromServer);
    fill(from, 3000);
    const QString target = QDir(from.dir.path()).filePath(QStringLiteral("备份.mdf"));
    QCOMPARE(backupMembers(*from.session, target), store::CopyResult::Done);

    ServerData to;
    // Rows that the restore replaces, a lower counter, ids further on.
    to.run(QStringLiteral("insert into 会员表 (卡号,姓名) select 'X' || g, '旧' from generate_series(1, 20) as g"));
    to.run(QStringLiteral("insert into 储值流水表 (流水号,会员卡号,标志) values(1,'X1','充值')"));
    to.run(QStringLiteral("update 系统参数表 set 流水号='1'"));
    const int users = to.value(QStringLiteral("select count(*) as v from 用户表")).toInt();

    QCOMPARE(restoreMembers(*to.session, target), store::CopyResult::Done);
    QCOMPARE(dump(*to.store, membersSql), dump(*from.store, membersSql));
    QCOMPARE(dump(*to.store, journalSql), dump(*from.store, journalSql));
    QCOMPARE(to.value(QStringLiteral("select 流水号 as v from 系统参数表")), QStringLiteral("3000"));
    QCOMPARE(to.value(QStringLiteral("select 事件类型 || '|' || 事件描述 || '|' || 用户 as v from 操作日志表 order by id desc limit 1")),
             QStringLiteral("严重警告|从") + QDir::toNativeSeparators(target) + QStringLiteral("还原了会员数据|")
                 + to.session->current.name());
    // The other tables stay the server's own.
    QCOMPARE(to.value(QStringLiteral("select count(*) as v from 用户表")).toInt(), users);
    // The next member and the next serial follow the restored ones.
    to.run(QStringLiteral("insert into 会员表 (卡号) values('9999')"));
    QCOMPARE(to.value(QStringLiteral("select id as v from 会员表 where 卡号='9999'")), QStringLiteral("4"));
    store::Transaction tx(*to.store);
    QCOMPARE(store::drawSerial(*to.store), qint64(3001));
}

void ServerBackupTest::refusedFileLeavesTheServerUnchanged_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a database") << "text" << "不是会员数据文件";
    QTest::newRow("no journal table") << "drop table 储值流水表" << "没有表“储值流水表”";
    QTest::newRow("a column missing") << "drop view 会员消费表; alter table 会员表 drop column 说明" << "缺少字段：说明";
    // Passes the check, but its rows break a unique index of the server:
    // the rows already replaced come back with the rollback.
    QTest::newRow("serials twice") << "drop index 储值流水表_流水号; update 储值流水表 set 流水号=1 where 流水号 < 3"
                                   << "储值流水表";
}

void ServerBackupTest::refusedFileLeavesTheServerUnchanged()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    ServerData d;
    fill(d, 10);
    const QString file = QDir(d.dir.path()).filePath(QStringLiteral("坏.mdf"));
    QCOMPARE(backupMembers(*d.session, file), store::CopyResult::Done);
    if (fault == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("这不是数据库\n");
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fault"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        for (const QString &sql : fault.split(QStringLiteral("; "))) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(sql));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("fault"));
    }
    d.run(QStringLiteral("update 会员表 set 姓名='备份以后' where 卡号='8002'"));
    d.run(QStringLiteral("update 系统参数表 set 流水号='5'"));
    const QStringList members = dump(*d.store, membersSql), journal = dump(*d.store, journalSql);
    const QString logRows = d.value(QStringLiteral("select count(*) as v from 操作日志表"));

    QString said;
    try {
        restoreMembers(*d.session, file);
    } catch (const store::Error &e) {
        said = e.message();
    }
    QVERIFY2(said.contains(message), qPrintable(said));
    QCOMPARE(dump(*d.store, membersSql), members);
    QCOMPARE(dump(*d.store, journalSql), journal);
    QCOMPARE(d.value(QStringLiteral("select 流水号 as v from 系统参数表")), QStringLiteral("5"));
    QCOMPARE(d.value(QStringLiteral("select count(*) as v from 操作日志表")), logRows);
}

void ServerBackupTest::cancelledCopiesLeaveNothing()
{
    ServerData d;
    fill(d, 6000);
    const QString target = QDir(d.dir.path()).filePath(QStringLiteral("备份.mdf"));
    int calls = 0;
    const auto stopLater = [&](int done, int) { return ++calls < 2 || done == 0; };
    QCOMPARE(backupMembers(*d.session, target, stopLater), store::CopyResult::Cancelled);
    QCOMPARE(QDir(d.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // The connection goes on working after the cancelled read.
    QCOMPARE(d.value(QStringLiteral("select count(*) as v from 储值流水表")), QStringLiteral("6000"));

    QCOMPARE(backupMembers(*d.session, target), store::CopyResult::Done);
    d.run(QStringLiteral("delete from 储值流水表 where 流水号 > 10"));
    const QStringList journal = dump(*d.store, journalSql);
    calls = 0;
    QCOMPARE(restoreMembers(*d.session, target, stopLater), store::CopyResult::Cancelled);
    QVERIFY(calls >= 2);
    QCOMPARE(dump(*d.store, journalSql), journal);
    QCOMPARE(d.value(QStringLiteral("select count(*) as v from 会员表")), QStringLiteral("3"));
    QCOMPARE(d.value(QStringLiteral("select count(*) as v from 操作日志表 where 事件描述 like '%还原%'")), QStringLiteral("0"));
}

void ServerBackupTest::clearingAndResetInBatches()
{
    ServerData d;
    fill(d, 5000);
    // Half the journal from before the day, half from the day on.
    d.run(QStringLiteral("update 储值流水表 set 收银时间='2026-03-01 00:00:00' where 流水号 > 2500"));
    const Deleted cleared = clearJournalBefore(*d.session, QDate(2026, 3, 1));
    QVERIFY(cleared.finished);
    QCOMPARE(cleared.rows, 2500);
    QCOMPARE(d.value(QStringLiteral("select min(流水号) as v from 储值流水表")), QStringLiteral("2501"));
    QCOMPARE(d.value(QStringLiteral("select count(*) as v from 储值流水表")), QStringLiteral("2500"));
    QCOMPARE(d.value(QStringLiteral("select 事件描述 as v from 操作日志表 order by id desc limit 1")),
             QStringLiteral("清除了2026-03-01前的数据"));

    const Deleted reset = resetSerial(*d.session);
    QVERIFY(reset.finished);
    QCOMPARE(reset.rows, 2500);
    QCOMPARE(d.value(QStringLiteral("select count(*) as v from 储值流水表")), QStringLiteral("0"));
    QCOMPARE(d.value(QStringLiteral("select 流水号 as v from 系统参数表")), QStringLiteral("0"));
    QCOMPARE(d.value(QStringLiteral("select count(*) as v from 会员表")), QStringLiteral("3"));
}

QTEST_MAIN(ServerBackupTest)
#include "tst_serverbackup.moc"
