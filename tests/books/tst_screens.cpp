// The screens of the books as a user drives them: the shift close at the
// front desk (count short by 5 in cash, save once, the receipt question),
// its list and the received totals in the back office, the balances-owed
// list and the data check with its worker thread.
#include "fakedesk.h"
#include "fixture.h"

#include "memberscreen.h"
#include "receiptform.h"
#include "shiftcloseentry.h"
#include "signin/operator.h"

#include "books/tfjbjslb.h"
#include "books/tfyskye.h"
#include "kit/datagrid.h"
#include "kit/fields.h"
#include "kit/messages.h"
#include "statistics/tfhyxstj.h"
#include "store/textforms.h"
#include "tfjbjs.h"
#include "tfsjhd.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Drives the book screens through their widgets and scripted message answers. Each slot builds its
// own data set, so no slot depends on another's rows.
class ScreensTest : public QObject {
    Q_OBJECT
private slots:
    void shiftCloseShortInCash();
    void balancesListAndDataCheck();
    void frontDeskEntryIsGated();
};

namespace {

// Reads a cell by its column caption. The caption is given as a UTF-8 literal so Chinese captions
// can be written inline.
QString field(const kit::DataGrid *grid, int row, const char *name)
{
    return grid->row(row).text(QString::fromUtf8(name));
}

} // namespace


void ScreensTest::shiftCloseShortInCash()
{
    FakeDesk desk;
    kit::ScriptedMessages script;
    store::Store &s = desk.store();
    // With the business hour at midnight, the shift starts at 00:00 today, so every row written
    // below falls in the current shift.
    store::Query(s, QStringLiteral("update 系统参数表 set 营业时间='00:00'")).exec();
    desk.addCard(QStringLiteral("T1"), false);
    // The amounts are in cents: 100 in cash, then 30 by card with 5 given. The screen's expected
    // sums are therefore 100 in cash and 30 by card.
    frontdesk::recharge(desk.context(), QStringLiteral("T1"), 10000, 0, QStringLiteral("现金"), {});
    frontdesk::recharge(desk.context(), QStringLiteral("T1"), 3000, 500, QStringLiteral("银行卡"), {});

    frontdesk::Tfjbjs screen(desk);
    screen.show();
    QVERIFY(screen.saveButton()->isEnabled());
    kit::MoneyEdit *cash = screen.countedField(QStringLiteral("现金"));
    kit::MoneyEdit *card = screen.countedField(QStringLiteral("银行卡"));
    QVERIFY(cash && card);

    // Nothing counted for a method that took money: refused, nothing saved.
    QTest::mouseClick(screen.saveButton(), Qt::LeftButton);
    // Saving with the counted fields empty is refused with a message naming cash, and nothing is
    // asked or saved.
    QCOMPARE(script.last(), QStringLiteral("请输入现金的实收金额！"));

    QTest::keyClicks(cash, QStringLiteral("95"));
    QTest::keyClicks(card, QStringLiteral("30"));
    // The difference is counted minus expected: 95 - 100 = -5.00. Card matches exactly, so the
    // total difference is also -5.00.
    QCOMPARE(screen.differenceText(QStringLiteral("现金")), QStringLiteral("-5.00"));
    QCOMPARE(screen.differenceText(QStringLiteral("银行卡")), QStringLiteral("0.00"));
    QCOMPARE(screen.totalDifferenceText(), QStringLiteral("-5.00"));
    // Answers are consumed in order: yes to the save confirmation, then no to the receipt question
    // that follows a successful save.
    script.answer(true);  // save
    script.answer(false); // no receipt
    QTest::mouseClick(screen.saveButton(), Qt::LeftButton);
    QVERIFY(script.texts().contains(QStringLiteral("差额合计-5.00元，确定保存本班交班结算吗？保存后不能修改。")));
    QCOMPARE(script.last(), QStringLiteral("是否打印交班结算单?"));
    // There is one detail row per method that took money. The stored figures are in yuan without
    // trailing zeros, so cash shows 100 expected and 95 counted.
    store::Query saved(s, QStringLiteral("select 付款方式,应收金额,实收金额 from 交班结算明细表 order by 付款方式"));
    saved.exec();
    QCOMPARE(saved.size(), 2);
    for (int i = 0; i < saved.size(); ++i)
        if (saved.text(QStringLiteral("付款方式"), i) == QStringLiteral("现金")) {
            QCOMPARE(saved.text(QStringLiteral("应收金额"), i), QStringLiteral("100"));
            QCOMPARE(saved.text(QStringLiteral("实收金额"), i), QStringLiteral("95"));
        }

    // Opened again: the shift is closed, saving is not offered; forced, it
    // is refused with its message.
    screen.hide();
    // Showing the screen again re-reads the shift, so the save button reflects the close that now
    // exists.
    screen.show();
    QVERIFY(!screen.saveButton()->isEnabled());
    QTest::keyClicks(screen.countedField(QStringLiteral("现金")), QStringLiteral("100"));
    QTest::keyClicks(screen.countedField(QStringLiteral("银行卡")), QStringLiteral("30"));
    script.answer(true);
    // Calling save directly gets past the disabled button. The refusal reuses the books layer's
    // already-closed text, and the count below shows that no second close row was written.
    screen.save();
    QCOMPARE(script.last(), books::textAlreadyClosed());
    QCOMPARE(store::Query(s, QStringLiteral("select count(*) as n from 交班结算表")).exec().text(QStringLiteral("n")),
             QStringLiteral("1"));

    // The back office: the list shows the close, cash 5 short, and the
    // collection statistics count cash 5 short too.
    backdesk::Context context{{s, {}, QStringLiteral("财务室")},
                              QDateTime(QDate::currentDate(), QTime(0, 0)),
                              QDateTime(QDate::currentDate(), QTime(23, 59, 59))};
    // The back-office context spans all of today, so the list holds the two method rows of the
    // single close.
    backdesk::TFjbjslb list(context);
    list.show();
    const kit::DataGrid *grid = list.grid();
    QCOMPARE(grid->rowCount(), 2);
    for (int r = 0; r < grid->rowCount(); ++r)
        QCOMPARE(field(grid, r, "差额"), field(grid, r, "付款方式") == QStringLiteral("现金") ? QStringLiteral("-5")
                                                                                              : QStringLiteral("0"));
    QCOMPARE(grid->footerText(7), QStringLiteral("-5"));

    backdesk::TFhyxstj statistics(context);
    statistics.show();
    // After runAll the cash row's received figure is the counted 95 from the close, not the
    // expected 100.
    statistics.runAll();
    const kit::DataGrid *totals = statistics.grid();
    for (int r = 0; r < totals->rowCount(); ++r)
        if (field(totals, r, "付款方式") == QStringLiteral("现金")) {
            QCOMPARE(field(totals, r, "应收额"), QStringLiteral("100"));
            QCOMPARE(field(totals, r, "实收额"), QStringLiteral("95"));
        }
}

void ScreensTest::balancesListAndDataCheck()
{
    FakeDesk desk;
    kit::ScriptedMessages script;
    store::Store &s = desk.store();
    desk.addCard(QStringLiteral("U1"), false);
    frontdesk::recharge(desk.context(), QStringLiteral("U1"), 5000, 1000, QStringLiteral("现金"), {});
    frontdesk::deduct(desk.context(), QStringLiteral("U1"), 1200, {});

    backdesk::Context context{{s, {}, QStringLiteral("财务室")}, QDateTime::currentDateTime(), QDateTime::currentDateTime()};
    backdesk::TFyskye balances(context);
    balances.show();
    // A period that ends before it starts is refused.
    balances.fromDate()->setDate(QDate::currentDate().addDays(1));
    balances.run();
    QCOMPARE(script.last(), QStringLiteral("开始日期不能晚于结束日期，请重新选择！"));
    balances.fromDate()->setDate(QDate::currentDate());
    // F1 runs the balances query with the corrected start date.
    QTest::keyClick(&balances, Qt::Key_F1);
    const kit::DataGrid *grid = balances.grid();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(field(grid, 0, "卡类型"), QStringLiteral("普通储值卡"));
    // 50 paid plus 10 given, less 12 spent, leaves 48. Split by the paid share 50/60, that is 40
    // paid and 8 given.
    QCOMPARE(field(grid, 0, "期末余额"), QStringLiteral("48"));
    QCOMPARE(field(grid, 0, "期末实收"), QStringLiteral("40"));
    QCOMPARE(field(grid, 0, "期末赠送"), QStringLiteral("8"));

    // The data check runs in its thread and lists what it found.
    store::Query(s, QStringLiteral("update 会员表 set 金额=金额+0.5 where 卡号='U1'")).exec();
    // The check uses the same session, so it reads the store just altered, where U1's balance
    // stands 0.5 above its journal; this is the one finding expected.
    backdesk::maintenance::TFsjhd check(context.session);
    check.show();
    QSignalSpy ended(&check, &backdesk::maintenance::TFsjhd::finished);
    QTest::mouseClick(check.startButton(), Qt::LeftButton);
    // Right after the click the worker is still running. The test waits up to 30 seconds for
    // finished before reading the grid.
    QVERIFY(check.running());
    QVERIFY(ended.wait(30000));
    QVERIFY(!check.running());
    QCOMPARE(check.grid()->rowCount(), 1);
    QCOMPARE(field(check.grid(), 0, "问题类型"), QStringLiteral("合计与流水不符"));
    QCOMPARE(field(check.grid(), 0, "差额"), QStringLiteral("0.5"));
    QVERIFY(check.summary()->text().contains(QStringLiteral("发现1处错误")));
    // The findings are exported like every list (here as an HTML table).
    QTemporaryDir out;
    // Queues the save-as answer with the file base name and the format choice that produces the
    // .htm file read below.
    script.saveAs(out.filePath(QStringLiteral("核对")), 1);
    QTest::mouseClick(check.exportButton(), Qt::LeftButton);
    QFile file(out.filePath(QStringLiteral("核对.htm")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QStringLiteral("合计与流水不符")));
    QVERIFY(html.contains(QStringLiteral("U1")));
}

void ScreensTest::frontDeskEntryIsGated()
{
    testing::DataSet data;
    data.addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"));
    // Only u2 is given the shift-close right; u1 has none.
    data.addOperator(QStringLiteral("u2"), QStringLiteral("p2"), QStringLiteral("乙"), {QStringLiteral("交班结算")});
    frontdesk::TFprint print;
    frontdesk::TFMemberMain members(data.store(), print);
    // addShiftClose puts the shift-close screen behind a button on the member main screen and
    // returns that screen, so the modal hook can recognise it.
    frontdesk::Tfjbjs *screen = frontdesk::addShiftClose(members);
    QPushButton *entry = members.button(QStringLiteral("交班结算(&J)"));
    QVERIFY(entry && screen);
    struct Case {
        const char *user;
        bool opens;
    } cases[] = {{"u1", false}, {"u2", true}};
    for (const Case &c : cases) {
        kit::ScriptedMessages script;
        int opened = 0;
        // Every modal dialog is rejected at once, and opened counts only the shift-close screen. A
        // refused entry therefore shows as a message and a count of zero.
        script.onModal([&](QDialog *d) {
            opened += d == screen;
            return int(QDialog::Rejected);
        });
        // The operator is loaded from the store together with the rights added above, before the
        // same entry button is clicked.
        members.setOperator(*signin::Operator::load(data.store(), QString::fromUtf8(c.user)));
        entry->click();
        QCOMPARE(opened, c.opens ? 1 : 0);
        QCOMPARE(script.texts(), c.opens ? QStringList{}
                                         : QStringList{QStringLiteral("对不起，您没有交班结算的权限，请联系管理员！！")});
    }
}

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
