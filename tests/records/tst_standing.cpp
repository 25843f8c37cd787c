// Loss, restore and deletion of invalid cards, in both programs: the rows
// they write, the status they require (also when two workstations race),
// the deletion that rolls back whole, the screens' messages and the entries'
// rights and conditions; and the audit marks.
#include "fixture.h"

#include "records/audit.h"
#include "records/standing.h"
#include "records/standingscreens.h"

#include "kit/messages.h"
#include "signin/operator.h"
#include "store/errors.h"
#include "store/query.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using records::Desk;

namespace {

// Turns UTF-8 literals, including the Chinese column, state and message texts, into QStrings.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// The standing functions are tested directly, then through CardActions and its two screens. Each
// test runs on a fresh data set with messages captured by the script.
class StandingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lossStoresReasonTimeOperator_data();
    void lossStoresReasonTimeOperator();
    void restoreKeepsLossColumns_data();
    void restoreKeepsLossColumns();
    void actsOnlyFromTheStatusShown();
    void deletionMovesTheCardIntoHistory_data();
    void deletionMovesTheCardIntoHistory();
    void deletionFailureChangesNothing();
    void twoWorkstationsLoseTheSameCard();

    void lossScreen();
    void deletionScreen();
    void entriesByStatus_data();
    void entriesByStatus();
    void rightsRefused_data();
    void rightsRefused();

    void auditMarks();

private:
    void addMember(const QString &card, const QString &own, const QString &state, int journalRows = 0);
    QString member(const QString &own, const QString &column);
    int count(const QString &sql);
    signin::Session &session(const QString &user = u("admin"), Desk desk = Desk::Back);

    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<signin::Session> m_session;
};

void StandingTest::init()
{
    data = std::make_unique<testing::DataSet>();
    script = std::make_unique<kit::ScriptedMessages>();
}

void StandingTest::cleanup()
{
    m_session.reset();
    script.reset();
    data.reset();
}

// Inserts one member with fixed values. The loss columns are filled (旧原因, a fixed time, 老张) only
// for state 已挂失 and are empty otherwise, so the restore tests can check that these columns
// survive.
void StandingTest::addMember(const QString &card, const QString &own, const QString &state, int journalRows)
{
    store::Query(data->store(), u("insert into 会员表 (卡号,自编号,协议名称,姓名,性别,手机,金额,开卡额,充值总额,状态,"
                                  "挂失原因,挂失时间,挂失操作员,开卡人,创建收银点名称,订阅短信,已稽核,稽核人,失效时间,生日月份) "
                                  "values(:kh,:zbh,'普通储值卡','王五','男','13900001111',88.5,100,100,:zt,:gsyy,:gssj,:gsczy,"
                                  "'小李','前台收银',-1,1,'老板','2030-01-01 00:00:00','03')"))
        .bind(u(":kh"), card)
        .bind(u(":zbh"), own)
        .bind(u(":zt"), state)
        .bind(u(":gsyy"), state == u("已挂失") ? u("旧原因") : QString())
        .bind(u(":gssj"), state == u("已挂失") ? u("2026-01-01 10:00:00") : QString())
        .bind(u(":gsczy"), state == u("已挂失") ? u("老张") : QString())
        .exec();
    // Each 流水号 is 1000 plus the current row count, so numbers stay unique across members. The
    // first row in a data set is 1000, which auditMarks relies on.
    for (int i = 0; i < journalRows; ++i)
        store::Query(data->store(), u("insert into 储值流水表 (流水号,会员卡号,标志,充值金额) values(:lsh,:kh,'充值',10)"))
            .bind(u(":lsh"), 1000 + count(u("select count(*) from 储值流水表")))
            .bind(u(":kh"), card)
            .exec();
}

QString StandingTest::member(const QString &own, const QString &column)
{
    store::Query q(data->store(), u("select %1 from 会员表 where 自编号=:zbh").arg(column));
    q.bind(u(":zbh"), own).exec();
    return q.empty() ? u("<none>") : q.text(column);
}

// Returns the first column of the first row as an int, for count(*) queries.
int StandingTest::count(const QString &sql)
{
    store::Query q(data->store(), sql);
    q.exec();
    return q.row().value(0).toInt();
}

// Defaults to the admin operator at the back office. The station name follows the desk and ends
// each expected log line.
signin::Session &StandingTest::session(const QString &user, Desk desk)
{
    m_session = std::make_unique<signin::Session>(signin::Session{
        data->store(), *signin::Operator::load(data->store(), user), desk == Desk::Front ? u("前台收银") : u("财务室")});
    return *m_session;
}

// The desk travels as an int and is cast back to Desk. The log wording differs by desk, and the
// front desk's starts with 严重警告.
void StandingTest::lossStoresReasonTimeOperator_data()
{
    QTest::addColumn<int>("desk");
    QTest::addColumn<QString>("log");
    QTest::newRow("front desk") << int(Desk::Front) << u("严重警告|对自编号为A01进行挂失操作|小王|前台收银");
    QTest::newRow("back office") << int(Desk::Back) << u("|对A01进行了挂失操作|小王|财务室");
}

void StandingTest::lossStoresReasonTimeOperator()
{
    QFETCH(int, desk);
    QFETCH(QString, log);
    addMember(u("1001"), u("A01"), u("正常"));
    // The Actor holds desk, operator name and station name.
    const records::Actor by{Desk(desk), u("小王"), Desk(desk) == Desk::Front ? u("前台收银") : u("财务室")};
    // Stored times keep whole seconds, so the lower bound is taken one second early.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(records::reportLoss(data->store(), by, u("A01"), u("客人说'丢了'")), records::Standing::Done);
    QCOMPARE(member(u("A01"), u("状态")), u("已挂失"));
    // The quotes inside the reason are stored as typed.
    QCOMPARE(member(u("A01"), u("挂失原因")), u("客人说'丢了'"));
    QCOMPARE(member(u("A01"), u("挂失操作员")), u("小王"));
    const QDateTime at = QDateTime::fromString(member(u("A01"), u("挂失时间")), u("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(at >= before && at <= QDateTime::currentDateTime());
    QCOMPARE(data->log(), QStringList{log});
}

void StandingTest::restoreKeepsLossColumns_data()
{
    QTest::addColumn<int>("desk");
    QTest::addColumn<QString>("log");
    QTest::newRow("front desk") << int(Desk::Front) << u("严重警告|恢复了已挂失的会员卡A01|小王|前台收银");
    QTest::newRow("back office") << int(Desk::Back) << u("|恢复会员卡A01|小王|财务室");
}

void StandingTest::restoreKeepsLossColumns()
{
    QFETCH(int, desk);
    QFETCH(QString, log);
    addMember(u("1001"), u("A01"), u("已挂失"));
    const records::Actor by{Desk(desk), u("小王"), Desk(desk) == Desk::Front ? u("前台收银") : u("财务室")};
    // Restoring sets 状态 back to 正常 and leaves the three loss columns as the earlier loss wrote
    // them.
    QCOMPARE(records::restoreCard(data->store(), by, u("A01")), records::Standing::Done);
    QCOMPARE(member(u("A01"), u("状态")), u("正常"));
    QCOMPARE(member(u("A01"), u("挂失原因")), u("旧原因"));
    QCOMPARE(member(u("A01"), u("挂失时间")), u("2026-01-01 10:00:00"));
    QCOMPARE(member(u("A01"), u("挂失操作员")), u("老张"));
    QCOMPARE(data->log(), QStringList{log});
}

void StandingTest::actsOnlyFromTheStatusShown()
{
    addMember(u("1001"), u("A01"), u("已挂失"));
    addMember(u("1002"), u("A02"), u("已过期"));
    addMember(u("1003"), u("A03"), u("正常"));
    // Loss needs 正常, so A01 (lost), A02 (expired) and A09 (missing) are all refused. Restore needs
    // 已挂失, so A02, A03 and A09 are refused.
    const records::Actor by{Desk::Back, u("小王"), u("财务室")};
    // Lost already (another workstation was quicker), expired, missing.
    for (const char *own : {"A01", "A02", "A09"})
        QCOMPARE(records::reportLoss(data->store(), by, u(own), u("丢失")), records::Standing::StatusChanged);
    for (const char *own : {"A02", "A03", "A09"})
        QCOMPARE(records::restoreCard(data->store(), by, u(own)), records::Standing::StatusChanged);
    // Deletion is refused for a normal card, and also when the own number and card number belong
    // to different rows.
    QCOMPARE(records::deleteInvalidCard(data->store(), by, u("A03"), u("1003"), u("作废")),
             records::Standing::StatusChanged);
    // The own number of one card with the card number of another.
    QCOMPARE(records::deleteInvalidCard(data->store(), by, u("A01"), u("1002"), u("作废")),
             records::Standing::StatusChanged);
    // After all these refusals no status has changed, and neither a history row nor a log line
    // exists.
    QCOMPARE(member(u("A01"), u("状态")), u("已挂失"));
    QCOMPARE(member(u("A02"), u("状态")), u("已过期"));
    QCOMPARE(member(u("A03"), u("状态")), u("正常"));
    QCOMPARE(count(u("select count(*) from 会员历史表")), 0);
    QVERIFY(data->log().isEmpty());
}

// Deletion works from lost and from expired. Both desks' lines start with 严重警告 but differ in
// wording.
void StandingTest::deletionMovesTheCardIntoHistory_data()
{
    QTest::addColumn<int>("desk");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("log");
    QTest::newRow("front desk, lost") << int(Desk::Front) << u("已挂失") << u("严重警告|删除了会员卡号为A01的会员卡|小王|前台收银");
    QTest::newRow("back office, expired") << int(Desk::Back) << u("已过期") << u("严重警告|删除了会员A01|小王|财务室");
}

void StandingTest::deletionMovesTheCardIntoHistory()
{
    QFETCH(int, desk);
    QFETCH(QString, state);
    QFETCH(QString, log);
    // Card 1001 gets 10 journal rows and 1002 gets two, to show that only the deleted card's rows
    // go.
    addMember(u("1001"), u("A01"), state, 10);
    addMember(u("1002"), u("A02"), u("正常"), 2);
    const records::Actor by{Desk(desk), u("小王"), Desk(desk) == Desk::Front ? u("前台收银") : u("财务室")};
    QCOMPARE(records::deleteInvalidCard(data->store(), by, u("A01"), u("1001"), u("卡已损坏")), records::Standing::Done);

    QCOMPARE(member(u("A01"), u("卡号")), u("<none>"));
    QCOMPARE(count(u("select count(*) from 储值流水表 where 会员卡号='1001'")), 0);
    QCOMPARE(count(u("select count(*) from 储值流水表 where 会员卡号='1002'")), 2);
    // Exactly one history row is written, with deleter, reason and a time, and the member's
    // columns copied. Values compare as text, so 88.5, -1 and 1 appear as written.
    store::Query h(data->store(), u("select * from 会员历史表"));
    h.exec();
    QCOMPARE(h.size(), 1);
    QCOMPARE(h.text(u("删除人")), u("小王"));
    QCOMPARE(h.text(u("删除原因")), u("卡已损坏"));
    QVERIFY(!h.text(u("删除时间")).isEmpty());
    const QList<QPair<QString, QString>> copied{
        {u("卡号"), u("1001")},      {u("自编号"), u("A01")},     {u("状态"), state},
        {u("金额"), u("88.5")},      {u("开卡额"), u("100")},     {u("姓名"), u("王五")},
        {u("开卡人"), u("小李")},    {u("创建收银点名称"), u("前台收银")}, {u("协议名称"), u("普通储值卡")},
        {u("订阅短信"), u("-1")},    {u("已稽核"), u("1")},       {u("稽核人"), u("老板")},
        {u("失效时间"), u("2030-01-01 00:00:00")}, {u("生日月份"), u("03")}, {u("手机"), u("13900001111")}};
    for (const auto &[column, value] : copied)
        QCOMPARE(h.text(column), value);
    QCOMPARE(data->log(), QStringList{log});
}

void StandingTest::deletionFailureChangesNothing()
{
    addMember(u("1001"), u("A01"), u("已挂失"), 3);
    // The history table refuses every new row, as a write-protected file would.
    if (testing::onServer()) {
        store::Query(data->store(), u("create function 历史只读() returns trigger language plpgsql "
                                      "as 'begin raise exception ''help.dll 只读''; end'"))
            .exec();
        store::Query(data->store(), u("create trigger 历史只读 before insert on 会员历史表 "
                                      "for each row execute function 历史只读()"))
            .exec();
    } else {
        store::Query(data->store(), u("create trigger help.历史只读 before insert on 会员历史表 "
                                      "begin select raise(abort, 'help.dll 只读'); end"))
            .exec();
    }
    const records::Actor by{Desk::Back, u("小王"), u("财务室")};
    // The deletion throws store::DbError and leaves the status, the three journal rows and the log
    // as they were, with no transaction left open.
    QVERIFY_THROWS_EXCEPTION(store::DbError,
                             records::deleteInvalidCard(data->store(), by, u("A01"), u("1001"), u("作废")));
    QCOMPARE(member(u("A01"), u("状态")), u("已挂失"));
    QCOMPARE(count(u("select count(*) from 储值流水表 where 会员卡号='1001'")), 3);
    QVERIFY(data->log().isEmpty());
    QVERIFY(!data->store().inTransaction());

    // The screen tells the user and stays open with the reason.
    signin::Session &s = session();
    // At the back office the deletion screen runs modally. The handler types a reason, answers yes
    // to the question, clicks OK, notes whether the screen stayed, then closes it with the back
    // button.
    records::CardActions actions(s, Desk::Back, nullptr);
    bool stayed = false;
    QString reasonKept;
    script->onModal([&](QDialog *d) -> int {
        auto *screen = static_cast<records::Tfsccz *>(d);
        screen->show();
        screen->reasonField()->setText(u("作废"));
        script->answer(true);
        screen->okButton()->click();
        stayed = screen->isVisible();
        reasonKept = screen->reasonField()->text();
        screen->backButton()->click();
        return QDialog::Rejected;
    });
    actions.deleteInvalid({u("A01"), u("1001"), u("已挂失")});
    // The same failure reaches the user as a message beginning with the no-change text, and the
    // member row is still there.
    QVERIFY(script->last().startsWith(u("删除失败，会员资料、流水和历史记录均未改动。")));
    QVERIFY(stayed);
    QCOMPARE(reasonKept, u("作废"));
    QCOMPARE(count(u("select count(*) from 会员表 where 自编号='A01'")), 1);
}

void StandingTest::twoWorkstationsLoseTheSameCard()
{
    addMember(u("1001"), u("A01"), u("正常"));
    // Each worker gets the data folder, the own number and an operator name. It prints ready and
    // waits for go, so both losses start as close together as the test can make them.
    QProcess one, two;
    for (auto [p, name] : {std::pair{&one, "甲"}, std::pair{&two, "乙"}}) {
        p->start(QStringLiteral(STANDINGWORKER), {data->folder(), u("A01"), u(name)});
        QVERIFY(p->waitForStarted());
    }
    for (QProcess *p : {&one, &two}) {
        QVERIFY(p->waitForReadyRead(10000));
        QCOMPARE(QString::fromUtf8(p->readLine()).trimmed(), u("ready"));
    }
    one.write("go\n");
    two.write("go\n");
    QStringList results;
    for (QProcess *p : {&one, &two}) {
        QVERIFY(p->waitForFinished(20000));
        results << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    }
    // Sorting makes the finishing order irrelevant: one worker reports done, the other changed,
    // and only one log line is written.
    results.sort();
    QCOMPARE(results, (QStringList{u("changed"), u("done")}));
    QCOMPARE(member(u("A01"), u("状态")), u("已挂失"));
    QCOMPARE(data->log().size(), 1);
}

void StandingTest::lossScreen()
{
    addMember(u("1001"), u("A01"), u("正常"));
    signin::Session &s = session(u("admin"), Desk::Front);
    // Front desk actions; reruns counts the after-change calls.
    records::CardActions actions(s, Desk::Front, nullptr);
    int reruns = 0;
    actions.setAfterChange([&] { ++reruns; });
    records::Tfgscz *screen = actions.lossScreen();
    QString emptyMessage;
    bool stayed = false;
    // The loss screen is shown modally, so this handler plays the user: Enter with an empty
    // reason, then Enter again after typing 丢失.
    script->onModal([&](QDialog *) -> int {
        screen->show();
        // Empty reason: the message, nothing written, the screen stays.
        QTest::keyClick(screen->reasonField(), Qt::Key_Return);
        emptyMessage = script->last();
        stayed = screen->isVisible();
        screen->reasonField()->insert(u("丢失"));
        QTest::keyClick(screen->reasonField(), Qt::Key_Return);
        return QDialog::Accepted;
    });
    actions.lossOrRestore({u("A01"), u("1001"), u("正常")});
    QCOMPARE(emptyMessage, u("挂失原因不能为空，请输入。。。。"));
    QVERIFY(stayed);
    QCOMPARE(script->last(), u("会员A01挂失已成功，该卡停止使用！"));
    QVERIFY(!screen->isVisible());
    // On success the screen hides and clears its reason, and the stored operator is the signed-in
    // admin's 姓名.
    QVERIFY(screen->reasonField()->text().isEmpty());
    QCOMPARE(reruns, 1);
    QCOMPARE(member(u("A01"), u("挂失原因")), u("丢失"));
    QCOMPARE(member(u("A01"), u("挂失操作员")), data->value(u("admin"), u("姓名")));

    // The same entry again on the row as the list showed it before its
    // re-run: the card is lost now, so the entry restores it.
    script->answer(false);
    // Answering no to the restore question leaves the card lost and calls nothing.
    actions.lossOrRestore({u("A01"), u("1001"), u("已挂失")});
    QCOMPARE(script->last(), u("您真的要恢复此会员卡吗？"));
    QCOMPARE(member(u("A01"), u("状态")), u("已挂失"));
    script->answer(true);
    // Answering yes restores the card and causes a second rerun.
    actions.lossOrRestore({u("A01"), u("1001"), u("已挂失")});
    QCOMPARE(script->last(), u("A01会员卡恢复成功，正常使用！"));
    QCOMPARE(member(u("A01"), u("状态")), u("正常"));
    QCOMPARE(reruns, 2);
    // A list still showing the card lost: the restore finds it changed.
    script->answer(true);
    // The refusal still runs the after-change callback, so reruns reaches 3, while the log keeps
    // only the loss and the restore.
    actions.lossOrRestore({u("A01"), u("1001"), u("已挂失")});
    QCOMPARE(script->last(), records::textStatusChanged());
    QCOMPARE(reruns, 3);
    QCOMPARE(data->log().size(), 2);
}

void StandingTest::deletionScreen()
{
    addMember(u("1001"), u("A01"), u("已过期"), 2);
    signin::Session &s = session(u("admin"), Desk::Front);
    records::CardActions actions(s, Desk::Front, nullptr);
    int reruns = 0;
    actions.setAfterChange([&] { ++reruns; });
    // deletionScreen hands out the screen, so the test can drive it directly without a modal
    // handler.
    records::Tfsccz *screen = actions.deletionScreen();
    // The front desk shows it without waiting, the focus in the reason.
    actions.deleteInvalid({u("A01"), u("1001"), u("已过期")});
    QVERIFY(screen->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(screen));
    QCOMPARE(QApplication::focusWidget(), screen->reasonField());
    // OK with an empty reason only shows a message.
    screen->okButton()->click();
    QCOMPARE(script->last(), u("删除原因不能为空，请输入。。。。"));
    screen->reasonField()->insert(u("过期作废"));
    // Declining the confirmation keeps the screen, the reason and the member, and runs no rerun.
    script->answer(false);
    QTest::keyClick(screen->reasonField(), Qt::Key_Return);
    QCOMPARE(script->last(), u("删除操作后将不能恢复，您确认要删除此会员卡吗？"));
    QVERIFY(screen->isVisible());
    QCOMPARE(screen->reasonField()->text(), u("过期作废"));
    QCOMPARE(count(u("select count(*) from 会员表")), 1);
    QCOMPARE(reruns, 0);
    // Confirming deletes the card, writes the history row with the reason, hides the screen,
    // clears the reason and reruns once.
    script->answer(true);
    screen->okButton()->click();
    QCOMPARE(script->last(), u("会员A01删除成功！"));
    QVERIFY(!screen->isVisible());
    QVERIFY(screen->reasonField()->text().isEmpty());
    QCOMPARE(reruns, 1);
    QCOMPARE(count(u("select count(*) from 会员表")), 0);
    QCOMPARE(count(u("select count(*) from 会员历史表 where 删除原因='过期作废'")), 1);

    // Esc closes and clears the reason.
    actions.deleteInvalid({u("A01"), u("1001"), u("已挂失")});
    // The row passed is marked lost, so the screen opens again for it; Esc then closes it.
    screen->reasonField()->insert(u("x"));
    QTest::keyClick(screen->reasonField(), Qt::Key_Escape);
    QVERIFY(!screen->isVisible());
    QVERIFY(screen->reasonField()->text().isEmpty());
}

// lossOrRestore opens the loss screen for a normal card and asks the restore question for a lost
// one. deleteInvalid opens its screen for lost or expired cards. A row without an own number opens
// nothing and asks nothing.
void StandingTest::entriesByStatus_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("own");
    QTest::addColumn<bool>("lossOpens");
    QTest::addColumn<bool>("asksRestore");
    QTest::addColumn<bool>("deletionOpens");
    QTest::newRow("normal") << u("正常") << u("A01") << true << false << false;
    QTest::newRow("lost") << u("已挂失") << u("A01") << false << true << true;
    QTest::newRow("expired") << u("已过期") << u("A01") << false << false << true;
    QTest::newRow("no own number") << u("已挂失") << QString() << false << false << false;
}

void StandingTest::entriesByStatus()
{
    QFETCH(QString, state);
    QFETCH(QString, own);
    QFETCH(bool, lossOpens);
    QFETCH(bool, asksRestore);
    QFETCH(bool, deletionOpens);
    // Back office admin: every modal is recorded by title and rejected, and the restore question,
    // when asked, is answered no.
    signin::Session &s = session();
    records::CardActions actions(s, Desk::Back, nullptr);
    QStringList opened;
    script->onModal([&](QDialog *d) -> int {
        opened << d->windowTitle();
        return QDialog::Rejected;
    });
    if (asksRestore)
        script->answer(false);
    const records::CardRow row{own, u("1001"), state};
    actions.lossOrRestore(row);
    actions.deleteInvalid(row);
    QStringList expected;
    if (lossOpens)
        expected << u("挂失会员卡");
    if (deletionOpens)
        expected << u("删除失效卡");
    QCOMPARE(opened, expected);
    QCOMPARE(script->texts(), asksRestore ? QStringList{u("您真的要恢复此会员卡吗？")} : QStringList());
}

// At the front desk each refusal names its right, while at the back office both share one text.
// The other desk's deletion right does not count.
void StandingTest::rightsRefused_data()
{
    QTest::addColumn<int>("desk");
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<QStringList>("messages");
    const QString back = u("您没有该权限，请联系管理员！！");
    QTest::newRow("front, none") << int(Desk::Front) << QStringList()
                                 << QStringList{u("对不起，您没有会员卡挂失的权限，请联系管理员！！"),
                                                u("对不起，您没有删除失效卡的权限，请联系管理员！！")};
    QTest::newRow("front, back-office deletion only") << int(Desk::Front) << QStringList{u("后台删除失效卡")}
                                                      << QStringList{u("对不起，您没有会员卡挂失的权限，请联系管理员！！"),
                                                                     u("对不起，您没有删除失效卡的权限，请联系管理员！！")};
    QTest::newRow("back, none") << int(Desk::Back) << QStringList() << QStringList{back, back};
    QTest::newRow("back, front-desk deletion only") << int(Desk::Back) << QStringList{u("前台删除失效卡")}
                                                    << QStringList{back, back};
}

void StandingTest::rightsRefused()
{
    QFETCH(int, desk);
    QFETCH(QStringList, rights);
    QFETCH(QStringList, messages);
    addMember(u("1001"), u("A01"), u("已挂失"));
    data->addOperator(u("clerk"), u("1"), u("小赵"), rights);
    signin::Session &s = session(u("clerk"), Desk(desk));
    records::CardActions actions(s, Desk(desk), nullptr);
    actions.lossOrRestore({u("A01"), u("1001"), u("已挂失")});
    actions.deleteInvalid({u("A01"), u("1001"), u("已挂失")});
    QCOMPARE(script->texts(), messages);
    // Both entries were refused, so the card is still lost.
    QCOMPARE(member(u("A01"), u("状态")), u("已挂失"));
}

void StandingTest::auditMarks()
{
    addMember(u("1001"), u("A01"), u("正常"), 1);
    // All audit marks are cleared first, so the test starts from unaudited member and journal
    // rows.
    store::Query(data->store(), u("update 会员表 set 已稽核=0,稽核人='',稽核时间=null")).exec();
    store::Query(data->store(), u("update 储值流水表 set 已稽核=0")).exec();
    // Reads the first column of the first row as a QVariant, so a null time can still be told
    // apart.
    auto col = [&](const char *sql) {
        store::Query q(data->store(), u(sql));
        q.exec();
        return q.row().value(0);
    };

    // Un-audit of an unaudited row changes nothing.
    QCOMPARE(records::unauditMember(data->store(), u("1001")), 0);
    QVERIFY(col("select 稽核时间 from 会员表").isNull());

    // auditMember returns the number of rows it changed, here the one member row.
    QCOMPARE(records::auditMember(data->store(), u("1001"), u("老板")), 1);
    // SQLite keeps a value as it was given: the mark must go in as a number
    // (a server's typed column sees to that itself).
    if (!testing::onServer())
        QCOMPARE(col("select typeof(已稽核) from 会员表").toString(), u("integer"));
    QCOMPARE(col("select 已稽核 from 会员表").toInt(), 1);
    QCOMPARE(col("select 稽核人 from 会员表").toString(), u("老板"));
    // A re-audit moves auditor and time.
    store::Query(data->store(), u("update 会员表 set 稽核时间='2020-01-01 00:00:00'")).exec();
    QCOMPARE(records::auditMember(data->store(), u("1001"), u("经理")), 1);
    QCOMPARE(col("select 稽核人 from 会员表").toString(), u("经理"));
    const QDateTime at = QDateTime::fromString(col("select 稽核时间 from 会员表").toString(), u("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTime())) < 5);
    // Un-audit sets 已稽核 to 0, empties the auditor and nulls the time.
    QCOMPARE(records::unauditMember(data->store(), u("1001")), 1);
    QCOMPARE(col("select 已稽核 from 会员表").toInt(), 0);
    QCOMPARE(col("select 稽核人 from 会员表").toString(), QString());
    QVERIFY(col("select 稽核时间 from 会员表").isNull());

    // Journal row 1000 is the one addMember wrote and behaves like the member row; the unknown
    // 9999 changes nothing and returns 0.
    QCOMPARE(records::unauditJournal(data->store(), u("1000")), 0);
    QCOMPARE(records::auditJournal(data->store(), u("1000"), u("老板")), 1);
    if (!testing::onServer())
        QCOMPARE(col("select typeof(已稽核) from 储值流水表").toString(), u("integer"));
    QCOMPARE(col("select 稽核人 from 储值流水表").toString(), u("老板"));
    QCOMPARE(records::unauditJournal(data->store(), u("1000")), 1);
    QVERIFY(col("select 稽核时间 from 储值流水表").isNull());
    QCOMPARE(records::auditJournal(data->store(), u("9999"), u("老板")), 0);
}

QTEST_MAIN(StandingTest)
#include "tst_standing.moc"
