// The return visits on the member screen: the list of the card, the new
// visit with its defaults, the change that leaves name and operators alone,
// the deletion without a question, the rights and the export name.
#include "deskfixture.h"

#include "visitlist.h"
#include "visitscreens.h"

#include "kit/messages.h"
#include "store/textforms.h"

#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace frontdesk;

// Each test gets fresh sample data, with clerk added as an operator holding no rights.
class TestVisits : public QObject {
    Q_OBJECT
    DeskFixture f;

    VisitList *visits() { return f.screen->visitList(); }
    Tftjhf *addScreen() { return static_cast<Tftjhf *>(f.screen->screen(Screen::NewVisit)); }

    // A visit of `card` written directly.
    QString addRow(const QString &card, const QString &content, const QString &visited = u("2009-09-09 10:00:00"))
    {
        // Fixed values for visitor, attitude, next contact and operator, with an empty 修改人, let
        // tests check what a change keeps.
        f.sql(u("insert into 会员回访表 (卡号,姓名,回访时间,回访人,回访内容,客户态度,再次联络时间,操作员,修改人) "
                "values(:p0,'张三',:p1,'回访员',:p2,'满意','2009-09-16 10:00:00','收银员甲','')"),
              {card, visited, content});
        // Returns the largest id in the table, taken as the id of the row just written.
        return f.sql(u("select max(id) as id from 会员回访表")).text(u("id"));
    }

    void showVisitTab()
    {
        // The list is read again only when its tab is chosen, so the helper moves to the first tab
        // before choosing the visit list.
        f.screen->innerTabs()->setCurrentIndex(0);
        f.screen->innerTabs()->setCurrentWidget(visits());
    }

private slots:
    void init()
    {
        QVERIFY(f.tmp.isValid());
        f.setUpData();
        sample::addOperator(*f.store, u("clerk"), u("无权员"), {});
        f.openScreen();
    }

    void cleanup() { f.tearDown(); }

    void listShowsTheCardOfTheLastTabChoice()
    {
        addRow(sample::storedCard, u("第一次回访"));
        addRow(sample::countCard, u("次卡回访"));
        f.lookUp(sample::storedCard);
        showVisitTab();
        // Only the row of the looked-up card is listed, under seven captions; the 修改人 column is
        // shown as 修改者.
        QCOMPARE(DeskFixture::column(visits()->grid(), u("回访内容")), QStringList{u("第一次回访")});
        QCOMPARE(visits()->grid()->table().captions,
                 (QStringList{u("回访时间"), u("回访人"), u("回访内容"), u("客户态度"), u("再次联络时间"), u("操作员"),
                              u("修改者")}));
        // Another lookup leaves the list until the tab is chosen again.
        f.lookUp(sample::countCard);
        // A new lookup alone leaves the old card's rows in the list.
        QCOMPARE(DeskFixture::column(visits()->grid(), u("回访内容")), QStringList{u("第一次回访")});
        showVisitTab();
        QCOMPARE(DeskFixture::column(visits()->grid(), u("回访内容")), QStringList{u("次卡回访")});
    }

    void addWithEveryTextEmpty()
    {
        kit::ScriptedMessages script;
        f.lookUp(sample::storedCard);
        showVisitTab();
        // The lower bound is one second earlier, so a time cut to whole seconds still compares as
        // not earlier.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        f.screen->button(u("添加回访(&T)"))->click();
        Tftjhf *screen = addScreen();
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->nameField()->text(), u("张三"));
        // The name is read-only and filled from the card, and the visitor defaults to the
        // signed-in operator.
        QVERIFY(screen->nameField()->isReadOnly());
        QCOMPARE(screen->visitorField()->text(), u("管理员"));
        QVERIFY(screen->visitedField()->dateTime() >= before);
        // The next contact is exactly seven days after the opening.
        QCOMPARE(screen->nextField()->dateTime(), screen->visitedField()->dateTime().addDays(7));
        // With the visitor cleared and every text empty, the visit is still saved without a
        // message.
        screen->visitorField()->clear();
        screen->okButton()->click();
        QVERIFY(script.texts().isEmpty());
        QVERIFY(!screen->isVisible());

        const store::Query row = f.sql(u("select * from 会员回访表 where 卡号=:p0"), {sample::storedCard});
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.text(u("姓名")), u("张三"));
        // The operator is taken from the sign-in, not from the visitor field.
        QCOMPARE(row.text(u("操作员")), u("管理员"));
        QCOMPARE(row.text(u("回访内容")), QString());
        QCOMPARE(row.text(u("回访人")), QString());
        // Both stored times parse with store::dateTimeFormat, and the next contact stays exactly
        // seven days after the visit.
        const QDateTime visited = QDateTime::fromString(row.text(u("回访时间")), QLatin1String(store::dateTimeFormat));
        const QDateTime next = QDateTime::fromString(row.text(u("再次联络时间")), QLatin1String(store::dateTimeFormat));
        QVERIFY(visited.isValid());
        QCOMPARE(next, visited.addDays(7));
        // The list was read again.
        QCOMPARE(visits()->grid()->rowCount(), 1);
    }

    void addKeepsNothingTypedAfterReturn()
    {
        kit::ScriptedMessages script;
        f.lookUp(sample::storedCard);
        f.screen->button(u("添加回访(&T)"))->click();
        Tftjhf *screen = addScreen();
        screen->contentField()->setPlainText(u("说了一半"));
        screen->attitudeField()->setText(u("一般"));
        // Returning discards the typed content and attitude, clears both fields, and writes no
        // row.
        screen->backButton()->click();
        QVERIFY(!screen->isVisible());
        QVERIFY(screen->contentField()->toPlainText().isEmpty());
        QVERIFY(screen->attitudeField()->text().isEmpty());
        QCOMPARE(f.count(u("select count(*) as n from 会员回访表")), 0);
    }

    void changeLeavesNameAndOperators()
    {
        kit::ScriptedMessages script;
        const QString id = addRow(sample::storedCard, u("第一次回访"));
        f.lookUp(sample::storedCard);
        showVisitTab();
        visits()->button(u("修改记录(&M)"))->click();
        Tfxghfjl *screen = visits()->changeScreen();
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->contentField()->toPlainText(), u("第一次回访"));
        QCOMPARE(screen->visitedField()->dateTime(), QDateTime(QDate(2009, 9, 9), QTime(10, 0)));
        // The name edit is ignored by the save, while the content with its quote is stored as
        // typed.
        screen->nameField()->setText(u("别人"));
        screen->contentField()->setPlainText(u("改过的内容'"));
        screen->attitudeField()->setText(u("很满意"));
        screen->nextField()->setDateTime(QDateTime(QDate(2009, 10, 1), QTime(9, 30)));
        screen->okButton()->click();
        QVERIFY(script.texts().isEmpty());
        QVERIFY(!screen->isVisible());

        const store::Query row = f.sql(u("select * from 会员回访表 where id=:p0"), {id});
        QCOMPARE(row.text(u("回访内容")), u("改过的内容'"));
        QCOMPARE(row.text(u("客户态度")), u("很满意"));
        // The next contact is written in the full date and time form, with seconds.
        QCOMPARE(row.text(u("再次联络时间")), u("2009-10-01 09:30:00"));
        // Visit time, name, operator and the empty 修改人 are kept as the row had them.
        QCOMPARE(row.text(u("回访时间")), u("2009-09-09 10:00:00"));
        QCOMPARE(row.text(u("姓名")), u("张三"));
        QCOMPARE(row.text(u("操作员")), u("收银员甲"));
        QCOMPARE(row.text(u("修改人")), QString());
        // One log row records the change under the signed-in operator.
        QCOMPARE(f.count(u("select count(*) as n from 操作日志表 where 事件描述='修改了一条回访记录' and 用户='管理员'")), 1);
        QCOMPARE(DeskFixture::column(visits()->grid(), u("回访内容")), QStringList{u("改过的内容'")});
    }

    void unreadableTimeKeepsTheChangeClosed()
    {
        kit::ScriptedMessages script;
        addRow(sample::storedCard, u("坏时间"), u("去年春天"));
        f.lookUp(sample::storedCard);
        showVisitTab();
        visits()->change();
        // A stored visit time that cannot be read gives one message quoting that text, and the
        // change screen stays closed.
        QCOMPARE(script.texts().size(), 1);
        QVERIFY(script.texts().at(0).contains(u("去年春天")));
        QVERIFY(!visits()->changeScreen()->isVisible());
    }

    void deleteWithoutQuestion()
    {
        // Strict script: any question would abort the test.
        kit::ScriptedMessages script;
        addRow(sample::storedCard, u("第一次回访"));
        const QString second = addRow(sample::storedCard, u("第二次回访"));
        f.lookUp(sample::storedCard);
        showVisitTab();
        // The second row, whose id column is checked against the row written second, is made
        // current.
        visits()->grid()->setCurrentRow(1);
        QCOMPARE(visits()->grid()->row(1).text(u("id")), second);
        visits()->action(u("删除记录（&D）"))->trigger();
        // No question or message appears, and the list is read again without the deleted row.
        QVERIFY(script.entries().isEmpty());
        QCOMPARE(DeskFixture::column(visits()->grid(), u("回访内容")), QStringList{u("第一次回访")});
        QCOMPARE(f.count(u("select count(*) as n from 会员回访表 where id=:p0"), {second}), 0);
        // One 严重警告 log row with the computer name records the deletion.
        QCOMPARE(f.count(u("select count(*) as n from 操作日志表 where 事件类型='严重警告' "
                           "and 事件描述='删除了一条回访记录' and 计算机='前台收银'")), 1);
    }

    void changeAndDeleteNeedTheRight()
    {
        addRow(sample::storedCard, u("第一次回访"));
        f.lookUp(sample::storedCard);
        showVisitTab();
        // Signing in as clerk after the list is shown, so only the rights decide the refusals.
        f.signIn(u("clerk"));
        kit::ScriptedMessages script;
        visits()->button(u("修改记录(&M)"))->click();
        visits()->button(u("删除记录(&P)"))->click();
        const QString denial = u("对不起，您没有回访的权限，请联系管理员！！");
        // Both entries give the same refusal, the row stays, and the change screen stays closed.
        QCOMPARE(script.texts(), (QStringList{denial, denial}));
        QCOMPARE(f.count(u("select count(*) as n from 会员回访表")), 1);
        QVERIFY(!visits()->changeScreen()->isVisible());
    }

    void exportNamesTheOwnNumber()
    {
        kit::ScriptedMessages script;
        visits()->action(u("导出EXECL（&E）"))->trigger(); // no own number in the panel: nothing
        QVERIFY(script.entries().isEmpty());
        f.lookUp(sample::storedCard);
        showVisitTab();
        // The next save-as prompt is scripted so the export can run without a dialog.
        script.saveAs(QString(), 0);
        visits()->exportList();
        // The suggested file name is the own number's label followed by store::fileDateText().
        QCOMPARE(script.entries().value(0).text, u("会员A001的回访记录") + store::fileDateText());
    }
};

QTEST_MAIN(TestVisits)
#include "tst_visits.moc"
