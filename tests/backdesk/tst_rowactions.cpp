// The member browser's row actions: audit and un-audit of member and journal
// rows with their rights, the restore of a lost card, the loss and deletion
// entries by status, the record view from each list and the advanced query's
// result in the member list.
#include "listdata.h"

#include "browser/tfhyzl.h"

#include "records/advancedquery.h"
#include "records/standingscreens.h"
#include "records/tfgjcx.h"
#include "records/tftaxx.h"
#include "signin/operator.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "store/query.h"
#include "store/store.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTest>

using namespace backdesk;
using Tab = TFhyzl::Tab;

class RowActionsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void memberAudit();
    void journalAuditNeedsItsListsRight_data();
    void journalAuditNeedsItsListsRight();
    void restoreWritesOneLogRow();
    void lossAndDeletionEntriesByStatus();
    void recordViewFromTheLists();
    void nothingBeforeAListWasRun();

private:
    // The browser signed in as `user`, with every member listed.
    void open(const QString &user = QStringLiteral("admin"));
    void listAll();
    void select(Tab tab, const QString &field, const QString &value);
    QString member(const QString &card, const char *column);
    QString journal(int serial, const char *column);

    std::unique_ptr<testing::DataSet> data;
    // Stands in for dialogs: it records each message and modal screen shown, and gives preset
    // answers.
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<Context> context;
    std::unique_ptr<TFhyzl> screen;
};

void RowActionsTest::init()
{
    data = std::make_unique<testing::DataSet>();
    script = std::make_unique<kit::ScriptedMessages>();
    store::Store &s = data->store();
    // K2 is lost, with a loss operator and reason, and K3 is expired. K1 has one recharge (serial
    // 1) and one consumption (serial 2) on 2026-03-01.
    testing::addMember(s, "K1", "001");
    testing::addMember(s, "K2", "002", {{"状态", "已挂失"}, {"挂失操作员", "甲"}, {"挂失原因", "丢了"}});
    testing::addMember(s, "K3", "003", {{"状态", "已过期"}});
    testing::addJournal(s, 1, "K1", "充值", "2026-03-01 10:00:00", {{"充值金额", 100}, {"付款方式", "现金"}});
    testing::addJournal(s, 2, "K1", "消费", "2026-03-01 11:00:00", {{"消费额", -30}});
}

void RowActionsTest::cleanup()
{
    // The screen refers to the context and the context to the store in data, so they are dropped
    // in that order and nothing outlives what it points to.
    screen.reset();
    context.reset();
    script.reset();
    data.reset();
}

void RowActionsTest::open(const QString &user)
{
    // The context range 2026-03-01 to 2026-03-02 covers K1's two journal rows, so each shift list
    // shows exactly one.
    context = std::make_unique<Context>(Context{{data->store(), *signin::Operator::load(data->store(), user),
                                                 QStringLiteral("财务室")},
                                                QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                                QDateTime(QDate(2026, 3, 2), QTime(0, 0))});
    screen = std::make_unique<TFhyzl>(*context);
    screen->show();
}

void RowActionsTest::listAll()
{
    // Any-time listing ignores creation times, so all three members appear. QTRY waits for the
    // grid to fill.
    screen->anyTime()->setChecked(true);
    screen->runQuery(Tab::Members);
    QTRY_COMPARE(screen->grid(Tab::Members)->rowCount(), 3);
}

void RowActionsTest::select(Tab tab, const QString &field, const QString &value)
{
    // The first row whose field text equals value becomes current. Without one, the test fails.
    kit::DataGrid *grid = screen->grid(tab);
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->row(r).text(field) == value)
            return grid->setCurrentRow(r);
    QFAIL(qPrintable(QStringLiteral("no row with %1 %2").arg(field, value)));
}

QString RowActionsTest::member(const QString &card, const char *column)
{
    store::Query q(data->store(), QStringLiteral("select %1 from 会员表 where 卡号=:kh").arg(QString::fromUtf8(column)));
    q.bind(QStringLiteral(":kh"), card).exec();
    return q.empty() ? QStringLiteral("<none>") : q.text(QString::fromUtf8(column));
}

QString RowActionsTest::journal(int serial, const char *column)
{
    store::Query q(data->store(), QStringLiteral("select %1 from 储值流水表 where 流水号=:lsh").arg(QString::fromUtf8(column)));
    q.bind(QStringLiteral(":lsh"), serial).exec();
    return q.text(QString::fromUtf8(column));
}

void RowActionsTest::memberAudit()
{
    // u1 holds only the issue-audit right, which covers member rows.
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("稽核员"), {QStringLiteral("会员卡发行稽核")});
    open(QStringLiteral("u1"));
    listAll();
    select(Tab::Members, QStringLiteral("卡号"), QStringLiteral("K1"));
    // Un-auditing an unaudited row writes nothing.
    screen->audit(Tab::Members, false);  // not audited: nothing changes
    QCOMPARE(member("K1", "已稽核"), QStringLiteral("0"));
    QCOMPARE(member("K1", "稽核人"), QString());

    screen->audit(Tab::Members, true);
    QCOMPARE(member("K1", "已稽核"), QStringLiteral("1"));
    QCOMPARE(member("K1", "稽核人"), QStringLiteral("稽核员"));
    // Auditor and time are overwritten directly in the store, so the second audit can be seen
    // replacing both.
    store::Query(data->store(), QStringLiteral("update 会员表 set 稽核人='别人',稽核时间='2000-01-01 00:00:00' where 卡号='K1'")).exec();
    select(Tab::Members, QStringLiteral("卡号"), QStringLiteral("K1"));  // the list was run again
    screen->audit(Tab::Members, true);  // again: new auditor and time
    QCOMPARE(member("K1", "稽核人"), QStringLiteral("稽核员"));
    // A string comparison: any timestamp from 2026 on sorts above "2026", unlike the 2000 value
    // written just before.
    QVERIFY(member("K1", "稽核时间") > QStringLiteral("2026"));

    select(Tab::Members, QStringLiteral("卡号"), QStringLiteral("K1"));
    screen->audit(Tab::Members, false);
    QCOMPARE(member("K1", "已稽核"), QStringLiteral("0"));
    QCOMPARE(member("K1", "稽核时间"), QString());
    // None of these steps showed a message.
    QVERIFY(script->texts().isEmpty());
}

void RowActionsTest::journalAuditNeedsItsListsRight_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("recharges");    // may audit the recharge list
    QTest::addColumn<bool>("consumptions"); // may audit the consumption list
    QTest::newRow("issue audit") << "会员卡发行稽核" << true << false;
    QTest::newRow("consumption audit") << "会员卡消费稽核" << false << true;
}

void RowActionsTest::journalAuditNeedsItsListsRight()
{
    QFETCH(QString, right);
    QFETCH(bool, recharges);
    QFETCH(bool, consumptions);
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("稽核员"), {right});
    open(QStringLiteral("u1"));
    // Each journal list is paired with the serial of its only row and whether the given right
    // covers it.
    for (const auto &[tab, serial, allowed] :
         {std::tuple{Tab::Recharges, 1, recharges}, std::tuple{Tab::Consumptions, 2, consumptions}}) {
        screen->runShift(tab);
        QTRY_COMPARE(screen->grid(tab)->rowCount(), 1);
        screen->grid(tab)->setCurrentRow(0);
        // Cleared so that only this audit's messages are compared.
        script->clear();
        screen->audit(tab, true);
        QCOMPARE(journal(serial, "已稽核"), allowed ? QStringLiteral("1") : QStringLiteral("0"));
        // A refused audit leaves the flag at 0 and shows exactly the no-right message.
        QCOMPARE(script->texts(), allowed ? QStringList() : QStringList{QStringLiteral("您没有该权限，请联系管理员！！")});
        if (!allowed)
            continue;
        // The list was run again and shows the mark; un-audit clears it.
        QCOMPARE(screen->grid(tab)->row(0).text(QStringLiteral("expr4")), QStringLiteral("稽核员"));
        screen->grid(tab)->setCurrentRow(0);
        screen->audit(tab, false);
        QCOMPARE(journal(serial, "已稽核"), QStringLiteral("0"));
        QCOMPARE(journal(serial, "稽核人"), QString());
    }
}

void RowActionsTest::restoreWritesOneLogRow()
{
    open();
    listAll();
    select(Tab::Members, QStringLiteral("卡号"), QStringLiteral("K2"));
    // Preset yes for the confirmation the restore asks.
    script->answer(true);  // the restore's question
    screen->lossOrRestore();
    QCOMPARE(member("K2", "状态"), QStringLiteral("正常"));
    const QStringList log = data->log();
    // The restore adds exactly one log line, and it names the own number 002.
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().contains(QStringLiteral("恢复会员卡002")), qPrintable(log.first()));
    // The member list was run again and shows the card in use.
    select(Tab::Members, QStringLiteral("卡号"), QStringLiteral("K2"));
    QCOMPARE(screen->grid(Tab::Members)->current()->text(QStringLiteral("状态")), QStringLiteral("正常"));
}

void RowActionsTest::lossAndDeletionEntriesByStatus()
{
    open();
    listAll();
    // An expired card: the deletion screen opens, the loss entry does nothing.
    select(Tab::Members, QStringLiteral("卡号"), QStringLiteral("K3"));
    screen->lossOrRestore();
    QVERIFY(script->entries().isEmpty());
    QCOMPARE(member("K3", "状态"), QStringLiteral("已过期"));
    screen->deleteInvalid();
    QCOMPARE(script->entries().size(), 1);
    // The deletion screen is shown as a modal entry titled 删除失效卡.
    QCOMPARE(script->entries().last().kind, kit::MessageKind::Modal);
    QCOMPARE(script->entries().last().text, QStringLiteral("删除失效卡"));
    // A card in use: no deletion; the loss screen opens.
    script->clear();
    select(Tab::Members, QStringLiteral("卡号"), QStringLiteral("K1"));
    screen->deleteInvalid();
    QVERIFY(script->entries().isEmpty());
    screen->lossOrRestore();
    QCOMPARE(script->entries().size(), 1);
    QCOMPARE(script->entries().last().text, QStringLiteral("挂失会员卡"));
}

void RowActionsTest::recordViewFromTheLists()
{
    open();
    // Recharge list: double-click opens the record view of the row's card, modally.
    screen->runShift(Tab::Recharges);
    QTRY_COMPARE(screen->grid(Tab::Recharges)->rowCount(), 1);
    screen->grid(Tab::Recharges)->setCurrentRow(0);
    // Emitting rowActivated directly stands in for the double-click.
    emit screen->grid(Tab::Recharges)->rowActivated(0);
    QCOMPARE(script->entries().size(), 1);
    QCOMPARE(script->entries().last().kind, kit::MessageKind::Modal);
    QVERIFY(screen->recordView()->isVisible());
    // Hidden so the next modal screen is not mistaken for this one.
    screen->recordView()->hide();
    // The advanced query's result (every member of its defaults, counted
    // first) replaces the member list.
    screen->tabs()->setCurrentIndex(Tab::Birthdays);
    screen->openAdvancedQuery();
    QVERIFY(screen->advancedQuery()->isVisible());
    screen->advancedQuery()->query();
    screen->advancedQuery()->confirm();
    QCOMPARE(screen->tabs()->currentIndex(), int(Tab::Members));
    const kit::Statement &shown = screen->statement(Tab::Members);
    QVERIFY(!shown.sql.isEmpty());
    // The grid must show as many rows as the shown statement counts with its own binds.
    QTRY_COMPARE(screen->grid(Tab::Members)->rowCount(),
                 records::countMembers(data->store(), {shown.sql, shown.binds}));
    // A nonzero count keeps the equality above from passing as 0 = 0.
    QVERIFY(screen->grid(Tab::Members)->rowCount() > 0);
}

void RowActionsTest::nothingBeforeAListWasRun()
{
    open();
    // No list has been run, so there is no current row. Each action must do nothing, show nothing
    // and write nothing.
    screen->audit(Tab::Members, true);
    screen->lossOrRestore();
    screen->deleteInvalid();
    screen->openRecordView(Tab::Recharges, true);
    QVERIFY(script->entries().isEmpty());
    QCOMPARE(member("K1", "已稽核"), QStringLiteral("0"));
}

QTEST_MAIN(RowActionsTest)
#include "tst_rowactions.moc"
