// The maintenance screen: the receipt header, serial reset and clearing old
// journal rows with their rights, backup and restore of the member data,
// also while a second process (another workstation) works on the same files.
#include "fixture.h"

#include "maintenanceops.h"
#include "tfsjwh.h"

#include "kit/fields.h"
#include "kit/messages.h"
#include "store/backup.h"
#include "store/serial.h"
#include "store/textforms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "settingsops.h"
#include "tfmmk.h"

using namespace backdesk::maintenance;

namespace {

// Card number of the one member that init inserts with a balance and recharge total of 50. Every
// journal row and every worker process uses it, so balances can be checked against journal counts.
const QString card = QStringLiteral("8001");

// The first column of every row of sql, read from a file with a connection
// of its own; an error reads as "error: ...".
QStringList fileColumn(const QString &path, const QString &sql)
{
    // The counter gives each call its own connection name, so a check never collides with a
    // connection that is still registered.
    static int n = 0;
    const QString name = QStringLiteral("check-%1").arg(++n);
    QStringList out;
    {
        // The connection lives in this inner block so that it and its query are destroyed before
        // removeDatabase. Qt requires this for the removal to succeed without a warning.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The file is opened read-only, so inspecting a backup or the live file cannot change what
        // later checks see.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return {QStringLiteral("error: ") + db.lastError().text()};
        QSqlQuery q(db);
        // A failed statement yields one "error: ..." row. The loop that follows then adds nothing,
        // because an unexecuted query has no rows.
        if (!q.exec(sql))
            out << QStringLiteral("error: ") + q.lastError().text();
        while (q.next())
            out << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QStringList partFiles(const QString &dir)
{
    // Matches only regular files ending in .part. The tests expect none to remain after a backup
    // succeeds, fails or is cancelled.
    return QDir(dir).entryList({QStringLiteral("*.part")}, QDir::Files);
}

} // namespace

class MaintenanceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void receiptHeader_data();
    void receiptHeader();
    void lockWithoutRight();
    void resetSerial();
    void rightsOfResetAndClear_data();
    void rightsOfResetAndClear();
    void clearKeepsTodaysRows();
    void cancelledDialogsChangeNothing();
    void backupAndRestoreThroughTheScreen();
    void restoreThatCannotBeRecordedSaysSo();
    void restoreKeepsTheRollbackJournal();
    void backupFailureLeavesNoFile_data();
    void backupFailureLeavesNoFile();
    void cancelledCopiesLeaveEverythingAsItWas();
    void restoreRefusesWhatIsNotMemberData_data();
    void restoreRefusesWhatIsNotMemberData();
    void backupWhileAnotherProcessWrites();
    void restoreWhileAnotherProcessHoldsItsConnection();
    void batchedDeletion_data();
    void batchedDeletion();
    void stoppedClearThroughTheScreen();
    void clearingAMillionRowsLetsAnotherWorkstationWrite();

private:
    // Opens the screen as the main menu does, for the given operator.
    void open(const QString &user = QStringLiteral("admin"));
    QString value(const QString &sql);
    QStringList journalSerials();
    void addJournal(qint64 serial, const QString &time);
    // A table of filler pages in the file, so that a copy takes several steps.
    static void addFiller(const QString &path);
    // n journal rows of 2020 with the serial numbers first .. first+n-1, in
    // one statement.
    void addOldJournal(int n, qint64 first = 1);
    // The first file of the data set is the member file that backup copies and restore replaces.
    QString live() const { return data->store().filePath(store::dataFiles().first()); }

    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<signin::Session> session;
    std::unique_ptr<TFsjwh> screen;
    // A folder for the copies of one test.
    std::unique_ptr<QTemporaryDir> folder;
    // The folder is recreated in init, so each test starts with an empty folder that it can check
    // with QDir::isEmpty.
    QTemporaryDir &files() { return *folder; }
};

void MaintenanceTest::init()
{
    folder = std::make_unique<QTemporaryDir>();
    data = std::make_unique<testing::DataSet>();
    // This member's balance and recharge total of 50 are the base for later numbers. Examples are
    // "50.0/50.0" after a serial reset and 50 plus one per worker operation.
    store::Query(data->store(), QStringLiteral("insert into 会员表 (卡号,姓名,金额,充值总额) values(:kh,'测试会员',50,50)"))
        .bind(QStringLiteral(":kh"), card)
        .exec();
    script = std::make_unique<kit::ScriptedMessages>();
    // Any modal dialog without a scripted answer is shown, made active and then rejected. A dialog
    // the screen opens on its own therefore closes as a cancel instead of blocking the test.
    script->onModal([](QDialog *d) {
        d->show();
        QApplication::setActiveWindow(d);
        return QDialog::Rejected;
    });
}

void MaintenanceTest::cleanup()
{
    // Every answer a test queued must have been consumed. A leftover answer means a question the
    // test expected was never asked.
    QCOMPARE(script->pendingAnswers(), 0);
    // The screen goes before the session it was built from, and the session before the data set
    // whose store it holds.
    screen.reset();
    session.reset();
    script.reset();
    data.reset();
}

void MaintenanceTest::open(const QString &user)
{
    session = std::make_unique<signin::Session>(
        signin::Session{data->store(), *signin::Operator::load(data->store(), user), QStringLiteral("财务室")});
    screen = std::make_unique<TFsjwh>(*session);
    kit::openModal(screen.get());
    QVERIFY(screen->isVisible());
    // Clearing here drops anything shown while the screen opened, so texts() holds only what the
    // test's own clicks produce.
    script->clear();
}

QString MaintenanceTest::value(const QString &sql)
{
    store::Query q(data->store(), sql);
    q.exec();
    // A query with no rows yields an empty string, which none of the expected values equal.
    return q.empty() ? QString() : q.row().value(0).toString();
}

QStringList MaintenanceTest::journalSerials()
{
    store::Query q(data->store(), QStringLiteral("select 流水号 from 储值流水表 order by 流水号"));
    q.exec();
    QStringList out;
    for (int i = 0; i < q.size(); ++i)
        out << q.text(QStringLiteral("流水号"), i);
    return out;
}

void MaintenanceTest::addJournal(qint64 serial, const QString &time)
{
    store::Query(data->store(), QStringLiteral("insert into 储值流水表 (流水号,会员卡号,收银时间,标志,充值金额) "
                                               "values(:lsh,:kh,:sj,'充值',10)"))
        .bind(QStringLiteral(":lsh"), serial)
        .bind(QStringLiteral(":kh"), card)
        .bind(QStringLiteral(":sj"), time)
        .exec();
}

void MaintenanceTest::addOldJournal(int n, qint64 first)
{
    store::Transaction tx(data->store());
    // The recursive CTE yields i = 0 .. n-1 because it stops once i+1 reaches n. The seed row 0 is
    // always produced. Serial numbers are first+i, so n=3 and first=1 give 1, 2 and 3.
    store::Query(data->store(),
                 QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i+1<%1) "
                                "insert into 储值流水表 (流水号,会员卡号,收银时间,标志,充值金额) "
                                "select %2+i,'%3',datetime('2020-01-01', '+'||(i%86400)||' seconds'),'充值',10 from n")
                     .arg(n)
                     .arg(first)
                     .arg(card))
        .exec();
    // One transaction for the single statement keeps even a million rows to one commit.
    tx.commit();
}

void MaintenanceTest::addFiller(const QString &path)
{
    {
        // The fixed connection name "filler" is registered and removed within this call, so
        // repeated calls do not clash.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("filler"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table 填充 (x)")));
        QVERIFY(q.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<20000) "
                                      "insert into 填充 select randomblob(600) from n")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("filler"));
}

// ---- receipt header ---------------------------------------------------------------

void MaintenanceTest::receiptHeader_data()
{
    // The flag decides whether operator u1 gets the right named in the trailing comment.
    QTest::addColumn<bool>("right"); // 用户资料设置
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("saved");
    QTest::newRow("without 用户资料设置") << false << "9:30" << "您没有该权限，请联系管理员！！" << false;
    // "930" has no colon. The expected message is built from businessHourRefusal, because an empty
    // message column stands for that refusal.
    QTest::newRow("hour that is no time") << true << "930" << "" << false;
    QTest::newRow("saved") << true << "9:30" << "参数设置成功！请退出软件重新进入，使设置生效！！！" << true;
}

void MaintenanceTest::receiptHeader()
{
    QFETCH(bool, right);
    QFETCH(QString, hour);
    QFETCH(QString, message);
    QFETCH(bool, saved);
    // Leading and trailing spaces are stored on purpose. The field must show the trimmed name,
    // while a refused save must leave the untrimmed text in the table.
    store::Query(data->store(), QStringLiteral("update 系统参数表 set 中文名='  好运来会员店 '")).exec();
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"),
                      right ? QStringList{QStringLiteral("用户资料设置")} : QStringList{});
    // The other header columns are captured so the test can show that a save changes only the
    // fields this screen edits.
    const QString before = value(QStringLiteral("select 流水号||'|'||公司地址||'|'||广告语||'|'||营业时间 from 系统参数表"));
    open(QStringLiteral("u1"));
    QCOMPARE(screen->tabs()->currentIndex(), 0);
    QCOMPARE(screen->chineseNameField()->text(), QStringLiteral("好运来会员店"));
    // The hour field shows 08:00 before any edit.
    QCOMPARE(screen->hourField()->text(), QStringLiteral("08:00"));

    screen->chineseNameField()->setText(QStringLiteral("新店名"));
    screen->phoneField()->setText(QStringLiteral("12345"));
    screen->hourField()->setText(hour);
    QTest::mouseClick(screen->saveHeaderButton(), Qt::LeftButton);
    QCOMPARE(script->texts(),
             QStringList{message.isEmpty() ? backdesk::settings::businessHourRefusal(hour) : message});
    // Only a successful save closes the screen.
    QCOMPARE(screen->isVisible(), !saved);
    QCOMPARE(value(QStringLiteral("select 中文名 from 系统参数表")), saved ? QStringLiteral("新店名")
                                                                     : QStringLiteral("  好运来会员店 "));
    if (!saved) {
        QVERIFY(data->log().isEmpty());
        return;
    }
    QCOMPARE(value(QStringLiteral("select 单位电话 from 系统参数表")), QStringLiteral("12345"));
    QCOMPARE(value(QStringLiteral("select 营业时间 from 系统参数表")), QStringLiteral("9:30"));
    // The columns of other screens keep their values.
    QCOMPARE(value(QStringLiteral("select 流水号||'|'||公司地址||'|'||广告语 from 系统参数表")),
             before.section(QLatin1Char('|'), 0, 2));
    // A log row is severity|action|operator name|place. 甲 is the name given to addOperator, and
    // 财务室 is the place passed to the Session.
    QCOMPARE(data->log(), QStringList{QStringLiteral("严重警告|修改了用户信息|甲|财务室")});
}

void MaintenanceTest::lockWithoutRight()
{
    // Both header pictures open the lock for anyone who can open the screen.
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"), {QStringLiteral("系统维护")});
    open(QStringLiteral("u1"));
    for (QToolButton *picture : {screen->headerPicture(), screen->smallPicture()}) {
        QTest::mouseClick(picture, Qt::LeftButton);
        QVERIFY(screen->lock()->isVisible());
        // After the lock accepts the password it hides, and its contact screen is shown. The
        // contact screen is closed so the next picture starts from the same state.
        screen->lock()->passwordField()->setText(backdesk::settings::lockPassword());
        QTest::mouseClick(screen->lock()->okButton(), Qt::LeftButton);
        QVERIFY(!screen->lock()->isVisible());
        QVERIFY(screen->lock()->contactScreen()->isVisible());
        screen->lock()->contactScreen()->close();
    }
}

// ---- serial reset and clearing ---------------------------------------------------------

void MaintenanceTest::resetSerial()
{
    for (qint64 s = 1; s <= 3; ++s)
        addJournal(s, store::nowText());
    // The counter is set to match the three rows, so the reset visibly takes it from 3 to 0.
    store::Query(data->store(), QStringLiteral("update 系统参数表 set 流水号='3'")).exec();
    open();
    // The first confirmation is answered no. The rows stay and the screen stays open.
    script->answer(false);
    QTest::mouseClick(screen->resetButton(), Qt::LeftButton);
    QCOMPARE(journalSerials().size(), 3);
    QVERIFY(screen->isVisible());

    script->answer(true);
    QTest::mouseClick(screen->resetButton(), Qt::LeftButton);
    // The question appears twice, once for each click, followed by the success notice. After
    // success the screen closes.
    QCOMPARE(script->texts(), (QStringList{QStringLiteral("您确定要归零流水号吗？归零之前请备份数据库！"),
                                           QStringLiteral("您确定要归零流水号吗？归零之前请备份数据库！"),
                                           QStringLiteral("流水号归零成功！请重新登录！！！")}));
    QVERIFY(!screen->isVisible());
    QVERIFY(journalSerials().isEmpty());
    QCOMPARE(value(QStringLiteral("select 流水号 from 系统参数表")), QStringLiteral("0"));
    // The member keeps his balance and totals.
    QCOMPARE(value(QStringLiteral("select 金额||'/'||充值总额 from 会员表 where 卡号='8001'")), QStringLiteral("50.0/50.0"));
    QCOMPARE(data->log(), QStringList{QStringLiteral("严重警告|进行了流水号归零操作！|管理员|财务室")});
    // The next money operation draws serial number 1.
    store::Transaction tx(data->store());
    QCOMPARE(store::drawSerial(data->store()), 1);
}

void MaintenanceTest::rightsOfResetAndClear_data()
{
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<bool>("reset"); // press 流水号归零, else 清除数据
    QTest::addColumn<bool>("allowed");
    const QString clearRight = QStringLiteral("删除历史数据");
    const QString resetRight = QStringLiteral("初始化数据库");
    QTest::newRow("删除历史数据 clears") << QStringList{clearRight} << false << true;
    QTest::newRow("删除历史数据 does not reset") << QStringList{clearRight} << true << false;
    QTest::newRow("初始化数据库 resets") << QStringList{resetRight} << true << true;
    QTest::newRow("初始化数据库 does not clear") << QStringList{resetRight} << false << false;
}

void MaintenanceTest::rightsOfResetAndClear()
{
    QFETCH(QStringList, rights);
    QFETCH(bool, reset);
    QFETCH(bool, allowed);
    addJournal(1, QStringLiteral("2001-01-01 10:00:00"));
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"), rights);
    open(QStringLiteral("u1"));
    // An answer is queued only when the question will be asked. A refusal comes before the
    // question, and an unused answer would fail the check in cleanup.
    if (allowed)
        script->answer(true);
    // The clear uses the default date of 30 days ago, so the 2001 row is old enough to go.
    QTest::mouseClick(reset ? screen->resetButton() : screen->clearButton(), Qt::LeftButton);
    if (!allowed) {
        // Refused before the question; nothing changes.
        QCOMPARE(script->texts(), QStringList{QStringLiteral("您没有该权限，请联系管理员！！")});
        QCOMPARE(journalSerials(), QStringList{QStringLiteral("1")});
        QVERIFY(data->log().isEmpty());
        QVERIFY(screen->isVisible());
        return;
    }
    // When allowed, the question and one success notice appear, the 2001 row is gone and one log
    // row is written.
    QCOMPARE(script->texts().size(), 2);
    QVERIFY(journalSerials().isEmpty());
    QCOMPARE(data->log().size(), 1);
}

void MaintenanceTest::clearKeepsTodaysRows()
{
    const QDate today = QDate::currentDate();
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    addJournal(1, today.addDays(-40).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 12:00:00"));
    addJournal(2, today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"));
    // With the clearing date set to today, only rows strictly before today's midnight go. Row 2 at
    // 23:59:59 yesterday is removed, and row 3 at exactly 00:00:00 today stays.
    addJournal(3, todayText + QStringLiteral(" 00:00:00"));
    addJournal(4, store::nowText());
    open();
    // The date picker opens at 30 days before today.
    QCOMPARE(screen->clearDate()->date(), today.addDays(-30));
    screen->clearDate()->setDate(today);
    script->answer(true);
    QTest::mouseClick(screen->clearButton(), Qt::LeftButton);
    QCOMPARE(script->texts(), (QStringList{QStringLiteral("确定要删除") + todayText + QStringLiteral("前的数据吗？"),
                                           QStringLiteral("清除历史数据成功！！！")}));
    QCOMPARE(journalSerials(), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
    QCOMPARE(data->log(),
             QStringList{QStringLiteral("严重警告|清除了") + todayText + QStringLiteral("前的数据|管理员|财务室")});
    QVERIFY(!screen->isVisible());
}

// ---- backup and restore ----------------------------------------------------------------

void MaintenanceTest::cancelledDialogsChangeNothing()
{
    addJournal(1, store::nowText());
    open();
    // An empty path from the save dialog counts as a cancelled backup.
    script->saveAs(QString(), 0);
    QTest::mouseClick(screen->backupButton(), Qt::LeftButton);
    // Restore is refused at its question, so no open dialog follows.
    script->answer(false);
    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
    script->answer(true);
    // The second restore passes the question, but its open dialog returns no path.
    script->openAs(QString());
    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);

    QList<kit::MessageKind> kinds;
    for (const auto &e : script->entries())
        kinds << e.kind;
    // The order shows that the first restore stopped at its question, while the second reached the
    // open dialog.
    QCOMPARE(kinds, (QList<kit::MessageKind>{kit::MessageKind::SaveDialog, kit::MessageKind::Question,
                                             kit::MessageKind::Question, kit::MessageKind::OpenDialog}));
    // Both file dialogs propose 数据库备份.mdf as the file name.
    QCOMPARE(script->entries().first().text, QStringLiteral("数据库备份.mdf"));
    QCOMPARE(script->entries().last().text, QStringLiteral("数据库备份.mdf"));
    QCOMPARE(script->texts().first(), QStringLiteral("您确定要还原数据吗？备份后的数据将丢失！"));
    QCOMPARE(journalSerials(), QStringList{QStringLiteral("1")});
    QVERIFY(data->log().isEmpty());
    // None of the three cancels left a file in the folder.
    QVERIFY(QDir(files().path()).isEmpty());
}

void MaintenanceTest::backupAndRestoreThroughTheScreen()
{
    for (qint64 s = 1; s <= 5; ++s)
        addJournal(s, store::nowText());
    store::Query(data->store(), QStringLiteral("update 系统参数表 set 流水号='5'")).exec();
    const QString copy = files().filePath(QStringLiteral("备份.mdf"));
    QFile old(copy);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // A file already stands at the target. The backup must replace it with a complete database,
    // which the integrity check below confirms.
    old.write("an older file of that name");
    old.close();

    // Any operator who can open the screen may back up and restore.
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"), {QStringLiteral("系统维护")});
    open(QStringLiteral("u1"));
    script->saveAs(copy, 0);
    QTest::mouseClick(screen->backupButton(), Qt::LeftButton);
    QCOMPARE(script->texts(), QStringList{QStringLiteral("备份数据库成功")});
    // The copy is read through its own read-only connection, so the check does not go through the
    // store.
    QCOMPARE(fileColumn(copy, QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
    QCOMPARE(fileColumn(copy, QStringLiteral("select count(*) from 储值流水表")), QStringList{QStringLiteral("5")});
    QCOMPARE(fileColumn(copy, QStringLiteral("select 卡号 from 会员表")), QStringList{card});
    QVERIFY(partFiles(files().path()).isEmpty());
    QVERIFY(data->log().isEmpty());

    // Later the journal is reset and the member deleted; the restore brings
    // both back and the counter above every restored number.
    store::Query(data->store(), QStringLiteral("delete from 会员表")).exec();
    store::Query(data->store(), QStringLiteral("delete from 储值流水表")).exec();
    store::Query(data->store(), QStringLiteral("update 系统参数表 set 流水号='0'")).exec();
    script->clear();
    script->answer(true);
    script->openAs(copy);
    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
    QCOMPARE(script->texts(), (QStringList{QStringLiteral("您确定要还原数据吗？备份后的数据将丢失！"),
                                           QStringLiteral("还原数据库成功")}));
    QCOMPARE(journalSerials().size(), 5);
    QCOMPARE(value(QStringLiteral("select 卡号 from 会员表")), card);
    // The counter is restored to the highest restored serial, 5. The next draw below therefore
    // gives 6.
    QCOMPARE(value(QStringLiteral("select 流水号 from 系统参数表")), QStringLiteral("5"));
    // The log names the file with native separators.
    QCOMPARE(data->log(), QStringList{QStringLiteral("严重警告|从") + QDir::toNativeSeparators(copy)
                                      + QStringLiteral("还原了会员数据|甲|财务室")});
    // The other files stay as they were: the operators are still there.
    QVERIFY(data->exists(QStringLiteral("admin")));
    store::Transaction tx(data->store());
    QCOMPARE(store::drawSerial(data->store()), 6);
}

void MaintenanceTest::restoreThatCannotBeRecordedSaysSo()
{
    addJournal(7, store::nowText());
    open();
    const QString copy = files().filePath(QStringLiteral("备份.mdf"));
    // The backup is called directly rather than through the screen, so it shows no message.
    QCOMPARE(backupMembers(*session, copy), store::CopyResult::Done);
    store::Query(data->store(), QStringLiteral("delete from 会员表")).exec();
    // The log row cannot be written after the copy.
    store::Query(data->store(), QStringLiteral("drop table czjl.操作日志表")).exec();
    script->answer(true);
    script->openAs(copy);
    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
    // QVERIFY2 prints the actual message if the prefix does not match.
    QVERIFY2(script->last().startsWith(QStringLiteral("会员数据已经还原，但流水号和操作日志没有写入")), qPrintable(script->last()));
    QCOMPARE(value(QStringLiteral("select 卡号 from 会员表")), card);
    // The counter was raised before the copy began.
    QCOMPARE(value(QStringLiteral("select 流水号 from 系统参数表")), QStringLiteral("7"));
}

// A file that another tool left in write-ahead-log mode is restored, and
// the live file keeps its rollback journal.
void MaintenanceTest::restoreKeepsTheRollbackJournal()
{
    // The direct functions need only a session, so the screen is never opened here.
    session = std::make_unique<signin::Session>(signin::Session{
        data->store(), *signin::Operator::load(data->store(), QStringLiteral("admin")), QStringLiteral("财务室")});
    const QString copy = files().filePath(QStringLiteral("wal.mdf"));
    QCOMPARE(backupMembers(*session, copy), store::CopyResult::Done);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // WAL mode is stored in the copy's own header. The extra row W1 makes the restored count 2
        // instead of 1.
        QVERIFY(q.exec(QStringLiteral("pragma journal_mode=wal")));
        QVERIFY(q.exec(QStringLiteral("insert into 会员表 (卡号) values('W1')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    // This confirms the copy really is a WAL-mode file before it is restored.
    QCOMPARE(fileColumn(copy, QStringLiteral("pragma journal_mode")), QStringList{QStringLiteral("wal")});

    QCOMPARE(restoreMembers(*session, copy), store::CopyResult::Done);
    QCOMPARE(value(QStringLiteral("select count(*) from 会员表")), QStringLiteral("2"));
    QCOMPARE(value(QStringLiteral("pragma main.journal_mode")), QStringLiteral("delete"));
    QFile live(this->live());
    QVERIFY(live.open(QIODevice::ReadOnly));
    // In the SQLite file header, bytes 18 and 19 are the write and read format versions: 1 marks
    // rollback-journal files and 2 marks WAL. A pair of 1s shows that the copy's WAL mode was not
    // carried into the live file.
    QCOMPARE(live.read(20).mid(18, 2), QByteArray("\x01\x01", 2));
}

void MaintenanceTest::backupFailureLeavesNoFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("folder that does not exist") << "missing";
    QTest::newRow("the live member file") << "live";
    QTest::newRow("another file of the set") << "logod";
}

void MaintenanceTest::backupFailureLeavesNoFile()
{
    QFETCH(QString, target);
    addJournal(1, store::nowText());
    open();
    const QString path = target == QLatin1String("missing") ? files().filePath(QStringLiteral("没有的文件夹/备份.mdf"))
                         : target == QLatin1String("live")  ? live()
                                                            : data->store().filePath(store::dataFiles().at(3));
    script->saveAs(path, 0);
    QTest::mouseClick(screen->backupButton(), Qt::LeftButton);
    QCOMPARE(script->texts().size(), 1);
    QVERIFY2(script->last().startsWith(QStringLiteral("备份数据库失败：")), qPrintable(script->last()));
    // A failed backup leaves nothing in the target folder and no .part file beside the data files.
    QVERIFY(QDir(files().path()).isEmpty());
    QVERIFY(partFiles(data->folder()).isEmpty());
    // The files of the set are untouched and still work.
    QCOMPARE(journalSerials(), QStringList{QStringLiteral("1")});
    QVERIFY(data->exists(QStringLiteral("admin")));
    QCOMPARE(fileColumn(live(), QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
}

void MaintenanceTest::cancelledCopiesLeaveEverythingAsItWas()
{
    addJournal(1, store::nowText());
    // The filler makes the live file large enough for the copy to run in many slices. This leaves
    // room to cancel after the first one.
    addFiller(live());
    session = std::make_unique<signin::Session>(signin::Session{
        data->store(), *signin::Operator::load(data->store(), QStringLiteral("admin")), QStringLiteral("财务室")});

    // Backup cancelled after its first slice: the old file keeps its content.
    const QString target = files().filePath(QStringLiteral("备份.mdf"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    int calls = 0;
    // The callback returns false as long as done < total, so any copy is cancelled at its first
    // report before completion. A report with done equal to total, including 0 of 0, lets the copy
    // go on.
    auto cancelAtOnce = [&](int done, int total) {
        ++calls;
        return !(done < total);
    };
    QCOMPARE(backupMembers(*session, target, cancelAtOnce), store::CopyResult::Cancelled);
    // At least one progress report came before the cancel.
    QVERIFY(calls >= 1);
    QFile check(target);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("old"));
    QVERIFY(partFiles(files().path()).isEmpty());

    // A complete copy, reporting its progress up to the last page.
    int lastDone = 0, lastTotal = 0;
    QCOMPARE(backupMembers(*session, target,
                           [&](int done, int total) {
                               lastDone = done;
                               lastTotal = total;
                               return true;
                           }),
             store::CopyResult::Done);
    // The total exceeds 1024 only because of the filler pages. The last report shows every step
    // done.
    QVERIFY(lastTotal > 1024);
    QCOMPARE(lastDone, lastTotal);

    // Restore cancelled while the file is checked, and after its first
    // slice: the live file is unchanged.
    store::Query(data->store(), QStringLiteral("insert into 会员表 (卡号) values('8002')")).exec();
    int checks = 0;
    // This callback accepts every report with a total and refuses the first one without a total.
    // That report is the check of the file, so the restore stops there and checks ends at 1.
    const auto checked = restoreMembers(*session, target, [&](int, int total) {
        if (total > 0)
            return true;
        ++checks;
        return false;
    });
    QCOMPARE(checked, store::CopyResult::Cancelled);
    QCOMPARE(checks, 1);
    // With cancelAtOnce, the check report of 0 of 0 passes, because !(0 < 0) is true. The first
    // copy slice, where done < total, then cancels the restore.
    QCOMPARE(restoreMembers(*session, target, cancelAtOnce), store::CopyResult::Cancelled);
    QCOMPARE(value(QStringLiteral("select count(*) from 会员表")), QStringLiteral("2"));
    QVERIFY(data->log().isEmpty());
    // And completed, it brings the copy's content.
    QCOMPARE(restoreMembers(*session, target), store::CopyResult::Done);
    // Only 8001 is in the copy, so the count returns from 2 to 1.
    QCOMPARE(value(QStringLiteral("select count(*) from 会员表")), QStringLiteral("1"));
    QCOMPARE(fileColumn(live(), QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
}

void MaintenanceTest::restoreRefusesWhatIsNotMemberData_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told"); // a part of the message
    QTest::newRow("text file") << "text" << "不是会员数据文件，不能用于还原。\n（这不是数据库文件）";
    // SQLite opens a zero-length file as an empty database, so the refusal is about the missing
    // table rather than a bad file.
    QTest::newRow("empty file") << "empty" << "没有表“会员表”";
    QTest::newRow("another data file") << "logod" << "没有表“会员表”";
    QTest::newRow("truncated copy") << "truncated" << "已经损坏，不能用于还原。";
    QTest::newRow("journal without a column") << "column" << "表“储值流水表”缺少字段：说明";
    QTest::newRow("the live file itself") << "live" << "正在使用的会员数据文件";
    QTest::newRow("no such file") << "missing" << "不存在";
}

void MaintenanceTest::restoreRefusesWhatIsNotMemberData()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    for (qint64 s = 1; s <= 3; ++s)
        addJournal(s, store::nowText());
    open();
    QString path = files().filePath(QStringLiteral("数据库备份.mdf"));
    auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (kind == QLatin1String("text")) {
        write("这不是数据库，只是一段文字。\n");
    } else if (kind == QLatin1String("empty")) {
        // write({}) creates the file with no bytes.
        write({});
    } else if (kind == QLatin1String("logod")) {
        QVERIFY(QFile::copy(data->store().filePath(store::dataFiles().at(3)), path));
    } else if (kind == QLatin1String("truncated") || kind == QLatin1String("column")) {
        QCOMPARE(backupMembers(*session, path), store::CopyResult::Done);
        if (kind == QLatin1String("truncated")) {
            QFile f(path);
            // Cutting the valid backup in half keeps its header but loses pages, which should give
            // the "damaged" refusal.
            QVERIFY(f.resize(f.size() / 2));
        } else {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alter"));
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("drop view 会员消费表")));
                QVERIFY2(q.exec(QStringLiteral("alter table 储值流水表 drop column 说明")), qPrintable(q.lastError().text()));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("alter"));
        }
    } else if (kind == QLatin1String("live")) {
        // The path points at the live member file itself, not at a copy of it.
        path = live();
    }
    // The counter is read first, so the final check can show that a refused restore leaves it as
    // it was.
    const QString before = value(QStringLiteral("select 流水号 from 系统参数表"));
    script->answer(true);
    script->openAs(path);
    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
    // Two texts are expected: the confirmation question and the refusal.
    QCOMPARE(script->texts().size(), 2);
    const QString message = script->last();
    QVERIFY2(message.contains(told) && message != QStringLiteral("还原数据库成功"), qPrintable(message));
    // Said in Chinese: no letters beside the file's name (the engine's own
    // English text goes to the log only).
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QString words = message;
    // The path and the bare file name are removed first, because the temporary folder and file
    // names may contain Latin letters.
    words.remove(QDir::toNativeSeparators(path)).remove(QFileInfo(path).fileName());
    QVERIFY2(!words.contains(latin), qPrintable(message));
    // Nothing changed.
    QCOMPARE(journalSerials().size(), 3);
    QCOMPARE(value(QStringLiteral("select count(*) from 会员表")), QStringLiteral("1"));
    QCOMPARE(value(QStringLiteral("select 流水号 from 系统参数表")), before);
    QVERIFY(data->log().isEmpty());
}

// ---- with a second process ---------------------------------------------------------------

void MaintenanceTest::backupWhileAnotherProcessWrites()
{
    session = std::make_unique<signin::Session>(signin::Session{
        data->store(), *signin::Operator::load(data->store(), QStringLiteral("admin")), QStringLiteral("财务室")});
    QProcess worker;
    // DBWORKER names a separate program run on the same data folder. In "ops" mode it is asked for
    // 100000 operations on the card and prints one line per operation, each holding a committed
    // serial number.
    worker.start(QStringLiteral(DBWORKER), {data->folder(), QStringLiteral("ops"), QStringLiteral("100000"), card});
    QVERIFY(worker.waitForStarted());

    // Wait until the other workstation has committed some operations; every
    // serial number read before the backup begins is committed.
    QStringList committed;
    QByteArray pending;
    // Only complete lines are moved into committed. A partial line waits in pending until its
    // newline arrives.
    auto read = [&] {
        pending += worker.readAllStandardOutput();
        while (pending.contains('\n')) {
            const int at = pending.indexOf('\n');
            committed << QString::fromUtf8(pending.left(at));
            pending.remove(0, at + 1);
        }
    };
    QElapsedTimer clock;
    clock.start();
    // The loop waits up to 20 seconds for 30 committed operations before the backup starts.
    while (committed.size() < 30 && clock.elapsed() < 20000) {
        worker.waitForReadyRead(200);
        read();
    }
    QVERIFY2(committed.size() >= 30, qPrintable(committed.join(QLatin1Char(' '))));
    QVERIFY2(!committed.last().startsWith(QStringLiteral("error")), qPrintable(committed.last()));

    const QString copy = files().filePath(QStringLiteral("运行中备份.mdf"));
    QCOMPARE(backupMembers(*session, copy), store::CopyResult::Done);
    // The other workstation carries on after the copy.
    const int atBackup = int(committed.size());
    clock.restart();
    while (committed.size() < atBackup + 10 && clock.elapsed() < 20000) {
        worker.waitForReadyRead(200);
        read();
    }
    worker.kill();
    worker.waitForFinished();
    // Ten more commits after the backup show that the worker was not left blocked.
    QVERIFY(committed.size() >= atBackup + 10);

    QCOMPARE(fileColumn(copy, QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
    const QStringList inCopy = fileColumn(copy, QStringLiteral("select 流水号 from 储值流水表 order by 流水号"));
    for (int i = 0; i < atBackup; ++i)
        QVERIFY2(inCopy.contains(committed.at(i)), qPrintable(committed.at(i)));
    // One moment of the database: the balance holds exactly the journal's
    // recharges (50 to start with, 1 per operation).
    QCOMPARE(fileColumn(copy, QStringLiteral("select cast(金额 as integer) from 会员表")),
             QStringList{QString::number(50 + inCopy.size())});
}

void MaintenanceTest::restoreWhileAnotherProcessHoldsItsConnection()
{
    session = std::make_unique<signin::Session>(signin::Session{
        data->store(), *signin::Operator::load(data->store(), QStringLiteral("admin")), QStringLiteral("财务室")});
    auto runOps = [&](int n) {
        QProcess ops;
        ops.start(QStringLiteral(DBWORKER), {data->folder(), QStringLiteral("ops"), QString::number(n), card});
        QVERIFY(ops.waitForFinished(20000));
        QCOMPARE(ops.exitCode(), 0);
    };
    // Five operations, a backup of them; then a serial reset and two more
    // operations, numbered 1 and 2 again.
    runOps(5);
    const QString copy = files().filePath(QStringLiteral("数据库备份.mdf"));
    QCOMPARE(backupMembers(*session, copy), store::CopyResult::Done);
    backdesk::maintenance::resetSerial(*session);
    runOps(2);
    QCOMPARE(journalSerials(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    QProcess worker;
    // In "hold" mode the worker opens its connection, prints "ready" with the number of journal
    // rows it sees (here 2), and waits for "go" on its input.
    worker.start(QStringLiteral(DBWORKER), {data->folder(), QStringLiteral("hold"), card});
    QVERIFY(worker.waitForReadyRead(10000));
    QCOMPARE(worker.readLine().trimmed(), QByteArray("ready 2"));

    open();
    script->answer(true);
    script->openAs(copy);
    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
    QCOMPARE(script->last(), QStringLiteral("还原数据库成功"));

    // The other workstation reads the restored rows on its open connection,
    // and its next operation gets a number above every restored one.
    worker.write("go\n");
    QVERIFY(worker.waitForFinished(20000));
    const QList<QByteArray> lines = worker.readAllStandardOutput().trimmed().split('\n');
    // The held connection sees the five restored rows, and its next operation draws serial 6. That
    // is one above the restored maximum, not 3 after the two post-reset rows.
    QCOMPARE(lines, (QList<QByteArray>{"rows 5", "serial 6"}));
    QCOMPARE(worker.exitCode(), 0);
    QCOMPARE(journalSerials().size(), 6);
    // The restored balance of 55 plus the worker's one recharge gives 56.
    QCOMPARE(value(QStringLiteral("select cast(金额 as integer) from 会员表")), QStringLiteral("56"));
}

// ---- deleting journal rows in batches ---------------------------------------------------

void MaintenanceTest::batchedDeletion_data()
{
    QTest::addColumn<bool>("reset");
    // With stop 1, progress continues only at done 0, so exactly one batch is deleted before the
    // stop.
    QTest::addColumn<int>("stop");  // -1: run to the end, 0: at once, 1: after the first batch
    QTest::addColumn<int>("left");  // old rows left
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("logged");
    // Five rows beyond three whole batches, so the old rows do not divide evenly into batches.
    const int all = 3 * journalBatch + 5;
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QTest::newRow("clear, to the end") << false << -1 << 0 << QStringLiteral("9000")
                                       << QStringLiteral("清除了") + date + QStringLiteral("前的数据");
    QTest::newRow("clear, stopped after a batch")
        << false << 1 << all - journalBatch << QStringLiteral("9000")
        << QStringLiteral("清除了%1前的部分数据（%2条，已中止）").arg(date).arg(journalBatch);
    // Stopping at the very first report deletes nothing and writes no log row, which an empty
    // logged value stands for.
    QTest::newRow("clear, stopped before the first") << false << 0 << all << QStringLiteral("9000") << QString();
    QTest::newRow("reset, to the end") << true << -1 << 0 << QStringLiteral("0")
                                       << QStringLiteral("进行了流水号归零操作！");
    QTest::newRow("reset, stopped after a batch")
        << true << 1 << all - journalBatch << QStringLiteral("9000")
        << QStringLiteral("流水号归零中止：删除了%1条流水，流水号没有归零").arg(journalBatch);
}

void MaintenanceTest::batchedDeletion()
{
    QFETCH(bool, reset);
    QFETCH(int, stop);
    QFETCH(int, left);
    QFETCH(QString, counter);
    QFETCH(QString, logged);
    session = std::make_unique<signin::Session>(signin::Session{
        data->store(), *signin::Operator::load(data->store(), QStringLiteral("admin")), QStringLiteral("财务室")});
    const int all = 3 * journalBatch + 5;
    addOldJournal(all);
    // Row 9000 is dated today, so clearing before today keeps it. A completed reset removes it
    // along with the old rows.
    addJournal(9000, store::nowText());
    store::Query(data->store(), QStringLiteral("update 系统参数表 set 流水号='9000'")).exec();

    QList<int> seen;
    auto progress = [&](int done, int total) {
        if (seen.isEmpty() || seen.last() != done)
            seen << done;
        if (!reset)
            [&] { QCOMPARE(total, all); }();
        return stop < 0 || (stop == 1 && done == 0);
    };
    const Deleted d = reset ? backdesk::maintenance::resetSerial(*session, progress)
                            : clearJournalBefore(*session, QDate::currentDate(), progress);
    QCOMPARE(d.finished, stop < 0);
    // A completed reset also removes row 9000, giving all+1 rows. Otherwise the count is the old
    // rows that are gone, for example journalBatch after one batch.
    QCOMPARE(d.rows, reset && stop < 0 ? all + 1 : all - left);
    // Progress starts at 0 and rises a batch at a time.
    QCOMPARE(seen.first(), 0);
    QCOMPARE(seen.last(), d.rows);
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY(seen.at(i) > seen.at(i - 1));
    // 收银时间 is compared as text. Every 2020 row sorts before "2021", while today's row does not.
    QCOMPARE(value(QStringLiteral("select count(*) from 储值流水表 where 收银时间<'2021'")), QString::number(left));
    QCOMPARE(value(QStringLiteral("select count(*) from 储值流水表 where 流水号=9000")),
             reset && stop < 0 ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(value(QStringLiteral("select 流水号 from 系统参数表")), counter);
    QCOMPARE(data->log(), logged.isEmpty() ? QStringList()
                                           : QStringList{QStringLiteral("严重警告|") + logged
                                                         + QStringLiteral("|管理员|财务室")});
}

void MaintenanceTest::stoppedClearThroughTheScreen()
{
    addOldJournal(3 * journalBatch);
    open();
    screen->clearDate()->setDate(QDate::currentDate());
    // The operator cancels once the first batch is done.
    QString label;
    // The runner replaces the screen's own progress handling. It records the label and drives the
    // work with a callback that stops at the first report after done 0.
    screen->setCopyRunner([&](const QString &l, const auto &work) {
        label = l;
        return work([&](int done, int) { return done == 0; });
    });
    script->answer(true);
    QTest::mouseClick(screen->clearButton(), Qt::LeftButton);
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(label, QStringLiteral("正在清除") + date + QStringLiteral("前的数据……"));
    QCOMPARE(script->last(),
             QStringLiteral("清除已中止：已删除%1条%2前的流水记录，其余的没有删除。").arg(journalBatch).arg(date));
    // One batch out of three is deleted, so two batches remain.
    QCOMPARE(value(QStringLiteral("select count(*) from 储值流水表")), QString::number(2 * journalBatch));
    QVERIFY(screen->isVisible());
    // A stopped clear still writes one log row, and the screen stays open.
    QCOMPARE(data->log().size(), 1);
}

void MaintenanceTest::clearingAMillionRowsLetsAnotherWorkstationWrite()
{
    const int million = 1000000;
    QElapsedTimer clock;
    clock.start();
    addOldJournal(million);
    // Setting the counter to a million makes every worker row draw a serial above the old ones,
    // which the min(流水号) check relies on.
    store::Query(data->store(), QStringLiteral("update 系统参数表 set 流水号='%1'").arg(million)).exec();
    qInfo("%d journal rows written in %lld ms", million, clock.elapsed());
    session = std::make_unique<signin::Session>(signin::Session{
        data->store(), *signin::Operator::load(data->store(), QStringLiteral("admin")), QStringLiteral("财务室")});

    QProcess worker;
    // In "timed" mode each worker line reads "ok " followed by a duration in milliseconds.
    worker.start(QStringLiteral(DBWORKER), {data->folder(), QStringLiteral("timed"), card, QStringLiteral("50")});
    QVERIFY(worker.waitForStarted());
    QStringList lines;
    QByteArray pending;
    auto read = [&] {
        // A zero wait lets read() run inside the progress callback without blocking the clear.
        worker.waitForReadyRead(0);
        pending += worker.readAllStandardOutput();
        while (pending.contains('\n')) {
            const int at = int(pending.indexOf('\n'));
            lines << QString::fromUtf8(pending.left(at));
            pending.remove(0, at + 1);
        }
    };
    auto waitFor = [&](int n) {
        QElapsedTimer t;
        t.start();
        while (lines.size() < n && t.elapsed() < 60000) {
            worker.waitForReadyRead(100);
            read();
        }
    };
    waitFor(5);
    const int before = int(lines.size());
    // On failure the worker's error output is printed.
    QVERIFY2(before >= 5, qPrintable(worker.readAllStandardError()));

    clock.restart();
    int batches = 0;
    int last = 0;
    const Deleted d = clearJournalBefore(*session, QDate::currentDate(), [&](int done, int) {
        // A report counts as a new batch only when done has changed. The bool adds 0 or 1.
        batches += done != last;
        last = done;
        read();
        return true;
    });
    const qint64 clearing = clock.elapsed();
    read();
    // Lines that arrived while the clear ran are the operations the other workstation committed
    // during it.
    const int during = int(lines.size()) - before;
    // Five more lines after the clear show the worker is still running before it is killed.
    waitFor(int(lines.size()) + 5);
    worker.kill();
    worker.waitForFinished();
    read();

    QVERIFY(d.finished);
    QCOMPARE(d.rows, million);
    qint64 longest = 0;
    for (const QString &line : std::as_const(lines)) {
        QVERIFY2(line.startsWith(QStringLiteral("ok ")), qPrintable(line));
        longest = std::max(longest, line.mid(3).toLongLong());
    }
    qInfo("cleared %d rows in %d batches in %lld ms; the other workstation committed %d operations meanwhile, "
          "its longest took %lld ms",
          d.rows, batches, clearing, during, longest);
    QVERIFY(during > 0);
    // Each worker operation must finish well within the store's busy timeout: under a quarter of
    // it.
    QVERIFY2(longest < store::Store::busyTimeoutMs / 4, qPrintable(QString::number(longest)));
    // Only the other workstation's rows are left, every one of them.
    QCOMPARE(value(QStringLiteral("select count(*) from 储值流水表")), QString::number(lines.size()));
    // The worker's rows, and only those, remain. They start just above the old counter.
    QCOMPARE(value(QStringLiteral("select min(流水号) from 储值流水表")), QString::number(million + 1));
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(data->log(), QStringList{QStringLiteral("严重警告|清除了") + date + QStringLiteral("前的数据|管理员|财务室")});
}

QTEST_MAIN(MaintenanceTest)
#include "tst_maintenance.moc"
