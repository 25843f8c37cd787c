// The member browser and the fund record: the filters of each list, the
// shift query, the birthday texts, the per-type totals, the bounds of the
// journal lists, long lists read a page at a time, the export names and the
// fund record of a member.
#include "listdata.h"

#include "browser/tfhyzj.h"
#include "browser/tfhyzl.h"

#include "kit/datagrid.h"
#include "kit/export.h"
#include "kit/fields.h"
#include "kit/messages.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace backdesk;
using Tab = TFhyzl::Tab;

namespace {

// Sorted, so the comparisons do not depend on the list's order.
QStringList ownNumbers(const kit::DataGrid *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->row(r).text(QStringLiteral("自编号"));
    out.sort();
    return out;
}

} // namespace

class BrowserTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void memberFilters_data();
    void memberFilters();
    void typingInTheSearchTextRunsTheQuery();
    void memberRowColours();
    void shiftQueryIgnoresTypeFieldAndText();
    void birthdayTexts();
    void birthdayRange();
    void totalsPerType();
    void journalLists();
    void longListReadAPageAtATime();
    void exportNames_data();
    void exportNames();
    void fundRecord();
    void showingAgain();

private:
    void addMembers();
    void setRange(Tab tab, const QDateTime &from, const QDateTime &to);

    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<Context> context;
    std::unique_ptr<TFhyzl> screen;
};

void BrowserTest::init()
{
    data = std::make_unique<testing::DataSet>();
    script = std::make_unique<kit::ScriptedMessages>();
    // The shift period set here is what the shift buttons use. journalLists changes it through
    // context later.
    context = std::make_unique<Context>(Context{{data->store(), {}, QStringLiteral("财务室")},
                                                QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                                QDateTime(QDate(2026, 3, 2), QTime(0, 0))});
    screen = std::make_unique<TFhyzl>(*context);
    // Showing the screen runs its show handling, which reads the card types.
    screen->show();
}

void BrowserTest::cleanup()
{
    // Reset in reverse order: the screen before the context it refers to, and the context before
    // the data set whose store it holds.
    screen.reset();
    context.reset();
    script.reset();
    data.reset();
}

void BrowserTest::addMembers()
{
    store::Store &s = data->store();
    // 已稽核 -1 marks K1 audited, so the 未稽核 box leaves it out.
    testing::addMember(s, "K1", "001", {{"电话", "123"}, {"已稽核", -1}});
    testing::addMember(s, "K2", "002", {{"状态", "已挂失"}});
    testing::addMember(s, "K3", "003", {{"状态", "已过期"}, {"电话", "555"}, {"协议名称", "普通记次卡"}});
    // The own number 1% checks that a typed % is matched as a plain character.
    testing::addMember(s, "K4", "1%", {{"姓名", "百分"}});
    // K5 was created before the default from date, so only the 不限制时间 box brings it in.
    testing::addMember(s, "K5", "005", {{"创建时间", "1999-05-05 10:00:00"}});
}

void BrowserTest::setRange(Tab tab, const QDateTime &from, const QDateTime &to)
{
    // Date and time are separate widgets, so each bound is set in two steps.
    const TFhyzl::Filters &f = screen->filters(tab);
    f.fromDate->setDate(from.date());
    f.fromTime->setTime(from.time());
    f.toDate->setDate(to.date());
    f.toTime->setTime(to.time());
}

void BrowserTest::memberFilters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("boxes"); // a: 不限制时间, l: 失效卡, e: 已过期, u: 未稽核
    QTest::addColumn<QStringList>("expected");
    const QStringList inRange{"001", "002", "003", "1%"};
    // With the defaults, all members but K5 are in the time range.
    QTest::newRow("defaults") << "自编号" << "" << "所有" << "" << inRange;
    QTest::newRow("any time") << "自编号" << "" << "所有" << "a" << QStringList{"001", "002", "003", "005", "1%"};
    // No member is both lost and expired, so checking both boxes gives an empty list.
    QTest::newRow("失效卡 and 已过期: empty") << "自编号" << "" << "所有" << "le" << QStringList{};
    QTest::newRow("失效卡") << "自编号" << "" << "所有" << "l" << QStringList{"002"};
    QTest::newRow("已过期") << "自编号" << "" << "所有" << "e" << QStringList{"003"};
    QTest::newRow("未稽核") << "自编号" << "" << "所有" << "u" << QStringList{"002", "003", "1%"};
    // An empty search text on 电话 still keeps only members whose phone is not empty: K1 and K3.
    QTest::newRow("empty text leaves out an empty field") << "电话" << "" << "所有" << "" << QStringList{"001", "003"};
    QTest::newRow("card type") << "自编号" << "" << "普通记次卡" << "" << QStringList{"003"};
    // If % were a wildcard every member would match. Taken literally, only 1% does.
    QTest::newRow("percent sign taken literally") << "自编号" << "%" << "所有" << "" << QStringList{"1%"};
    // The default names are 会员 plus the own number, so 会员00 matches 001 to 003. K4 is named 百分,
    // and K5 is out of range.
    QTest::newRow("name") << "姓名" << "会员00" << "所有" << "" << QStringList{"001", "002", "003"};
}

void BrowserTest::memberFilters()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QString, boxes);
    QFETCH(QStringList, expected);
    addMembers();
    screen->hide();
    // The member type list is read on show, so the screen is shown again after the members are
    // added.
    screen->show(); // the card types are read on show
    screen->fieldList()->setCurrentText(field);
    screen->searchText()->setText(text);
    screen->filters(Tab::Members).type->setCurrentText(type);
    screen->anyTime()->setChecked(boxes.contains('a'));
    screen->lost()->setChecked(boxes.contains('l'));
    screen->expired()->setChecked(boxes.contains('e'));
    screen->filters(Tab::Members).unaudited->setChecked(boxes.contains('u'));
    // F1 on the query button runs the member query.
    QTest::keyClick(screen->filters(Tab::Members).query, Qt::Key_F1);
    QCOMPARE(ownNumbers(screen->grid(Tab::Members)), expected);
    // Footer column 1 holds the row count.
    QCOMPARE(screen->grid(Tab::Members)->footerText(1), QString::number(expected.size()));
    QVERIFY(script->texts().isEmpty());
    // Every value is bound: nothing typed reaches the statement text.
    if (!text.isEmpty())
        QVERIFY(!screen->statement(Tab::Members).sql.contains(text));
}

void BrowserTest::typingInTheSearchTextRunsTheQuery()
{
    addMembers();
    screen->hide();
    screen->show();
    // Each keystroke runs the query again: 00 matches 001 to 003, and typing 3 after it leaves
    // 003.
    QTest::keyClicks(screen->searchText(), QStringLiteral("00"));
    QCOMPARE(ownNumbers(screen->grid(Tab::Members)), (QStringList{"001", "002", "003"}));
    QTest::keyClicks(screen->searchText(), QStringLiteral("3"));
    QCOMPARE(ownNumbers(screen->grid(Tab::Members)), QStringList{"003"});
}

void BrowserTest::memberRowColours()
{
    addMembers();
    screen->runQuery(Tab::Members);
    kit::DataGrid *grid = screen->grid(Tab::Members);
    for (int r = 0; r < grid->rowCount(); ++r) {
        // Only column 2 is checked for the state colours.
        const QModelIndex cell = grid->model()->index(r, 2);
        const QVariant background = grid->model()->data(cell, Qt::BackgroundRole);
        const QVariant text = grid->model()->data(cell, Qt::ForegroundRole);
        const QString state = grid->row(r).text("状态");
        if (state == QStringLiteral("已过期")) {
            // Expired rows get a light yellow background, lost rows red with white text, and every
            // other row no background at all.
            QCOMPARE(background.value<QColor>(), QColor(255, 255, 128));
        } else if (state == QStringLiteral("已挂失")) {
            QCOMPARE(background.value<QColor>(), QColor(Qt::red));
            QCOMPARE(text.value<QColor>(), QColor(Qt::white));
        } else {
            QVERIFY(!background.isValid());
        }
    }
}

void BrowserTest::shiftQueryIgnoresTypeFieldAndText()
{
    addMembers();
    // K6 is lost but created after the shift period ends, so the shift query must leave it out.
    testing::addMember(data->store(), "K6", "006", {{"状态", "已挂失"}, {"创建时间", "2026-03-05 10:00:00"}});
    screen->hide();
    screen->show();
    screen->filters(Tab::Members).type->setCurrentText(QStringLiteral("普通记次卡"));
    screen->fieldList()->setCurrentText(QStringLiteral("电话"));
    screen->searchText()->setText(QStringLiteral("zzz"));
    screen->lost()->setChecked(true);
    // The shift button ignores the card type, the field and the text (zzz would match nothing) but
    // keeps the 失效卡 box, so only K2 remains.
    QTest::mouseClick(screen->filters(Tab::Members).shift, Qt::LeftButton);
    // The shift period (2026-03-01 to 03-02) and 失效卡 apply; the rest not.
    QCOMPARE(ownNumbers(screen->grid(Tab::Members)), QStringList{"002"});
    screen->lost()->setChecked(false);
    QTest::mouseClick(screen->filters(Tab::Members).shift, Qt::LeftButton);
    // Without 失效卡 the four members inside the shift period come back. K5 and K6 lie outside it.
    QCOMPARE(ownNumbers(screen->grid(Tab::Members)), (QStringList{"001", "002", "003", "1%"}));
}

void BrowserTest::birthdayTexts()
{
    screen->activateWindow();
    // Focus checks need an active window.
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    // Each case gives the keys typed, the text left once focus moves away, and whether focus is
    // kept in the field.
    struct Case {
        QLineEdit *text;
        const char *typed;
        const char *left;
        bool keepsFocus;
    } cases[] = {
        {screen->month(), "3", "03", false},   {screen->fromDay(), "0", "0", false},
        {screen->fromDay(), "7", "07", false}, {screen->toDay(), "35", "", true},
        {screen->toDay(), "32", "", true},     {screen->toDay(), "31", "31", false},
        {screen->month(), "35", "35", false}, // the month has no range check
    };
    for (const Case &c : cases) {
        c.text->setFocus();
        QTRY_VERIFY(c.text->hasFocus());
        c.text->clear();
        QTest::keyClicks(c.text, QString::fromLatin1(c.typed));
        // Moving focus to the query button triggers the check of the field just left.
        screen->filters(Tab::Birthdays).query->setFocus();
        QCOMPARE(c.text->text(), QString::fromLatin1(c.left));
        // QTRY waits, since focus may return to the field only after the event loop has run.
        if (c.keepsFocus)
            QTRY_VERIFY(c.text->hasFocus());
        else
            QVERIFY(!c.text->hasFocus());
    }
    // Only digits, at most two.
    screen->month()->clear();
    // Letters are dropped and at most two digits are kept, so a1b23 leaves 12.
    QTest::keyClicks(screen->month(), QStringLiteral("a1b23"));
    QCOMPARE(screen->month()->text(), QStringLiteral("12"));
}

void BrowserTest::birthdayRange()
{
    store::Store &s = data->store();
    // Birth month and day are stored as two-digit texts.
    testing::addMember(s, "B1", "101", {{"生日月份", "03"}, {"生日日期", "05"}});
    testing::addMember(s, "B2", "102", {{"生日月份", "03"}, {"生日日期", "20"}});
    testing::addMember(s, "B3", "103", {{"生日月份", "04"}, {"生日日期", "05"}});
    screen->month()->setText(QStringLiteral("03"));
    screen->fromDay()->setText(QStringLiteral("01"));
    screen->toDay()->setText(QStringLiteral("10"));
    screen->runQuery(Tab::Birthdays);
    // Day range 01 to 10 of month 03 keeps 101 (day 05) and drops 102 (day 20) and 103 (month 04).
    QCOMPARE(ownNumbers(screen->grid(Tab::Birthdays)), QStringList{"101"});
    // With only the from day the range is left out.
    screen->toDay()->clear();
    screen->runQuery(Tab::Birthdays);
    // With the to day empty, the whole month is listed: 101 and 102.
    QCOMPARE(ownNumbers(screen->grid(Tab::Birthdays)), (QStringList{"101", "102"}));
}

void BrowserTest::totalsPerType()
{
    store::Store &s = data->store();
    testing::addMember(s, "T1", "201", {{"金额", 10.1}, {"开卡额", 10.1}});
    testing::addMember(s, "T2", "202", {{"金额", 0.2}, {"状态", "已挂失"}});
    testing::addMember(s, "T3", "203", {{"协议名称", "普通记次卡"}, {"状态", "已过期"}, {"有效次数", 5}});
    // Created on the cutoff date itself: not counted.
    testing::addMember(s, "T4", "204", {{"金额", 1000}, {"创建时间", "2026-03-02 00:00:00"}});
    screen->cutoff()->setDate(QDate(2026, 3, 2));
    // F8 runs the per-type totals.
    QTest::keyClick(screen->filters(Tab::Totals).query, Qt::Key_F8);
    kit::DataGrid *grid = screen->grid(Tab::Totals);
    QCOMPARE(grid->rowCount(), 2);
    for (int r = 0; r < grid->rowCount(); ++r) {
        const kit::Row row = grid->row(r);
        if (row.text("协议名称") == QStringLiteral("普通储值卡")) {
            // 普通储值卡 covers T1 and T2: 2 cards worth 10.1 + 0.2 = 10.3. Only T1 counts as valid,
            // since T2 is lost: 1 card, 10.1.
            QCOMPARE(row.text("总张数"), QStringLiteral("2"));
            QCOMPARE(row.text("当前金额"), QStringLiteral("10.3"));
            QCOMPARE(row.text("有效张数"), QStringLiteral("1"));
            QCOMPARE(row.text("有效金额"), QStringLiteral("10.1"));
        } else {
            QCOMPARE(row.text("协议名称"), QStringLiteral("普通记次卡"));
            QCOMPARE(row.text("总张数"), QStringLiteral("1"));
            // The count card's total uses its 有效次数, 5.
            QCOMPARE(row.text("总次数"), QStringLiteral("5"));
            // No card in use: the 有效卡 columns stay empty.
            QVERIFY(row.value("有效张数").isNull());
            QVERIFY(row.value("有效金额").isNull());
        }
    }
    // Footer 1 is the card count 2 + 1 = 3, and footer 6 is the money total 10.3.
    QCOMPARE(grid->footerText(1), QStringLiteral("3"));
    QCOMPARE(grid->footerText(6), QStringLiteral("10.3"));
    // The totals are not printed.
    screen->tabs()->setCurrentIndex(Tab::Totals);
    int modals = 0;
    script->onModal([&](QDialog *) { ++modals; return 0; });
    // Printing from the totals tab must open no dialog at all.
    screen->printList();
    QCOMPARE(modals, 0);
}

void BrowserTest::journalLists()
{
    store::Store &s = data->store();
    testing::addMember(s, "J1", "301", {{"金额", 5}});
    testing::addMember(s, "J2", "302", {{"金额", 7}});
    // Row 1 at 08:00 and row 2 at 18:00 sit on the bounds, row 3 is one second after and row 4 one
    // second before. Row 6 is audited and paid by bank card.
    testing::addJournal(s, 1, "J1", "充值", "2026-03-01 08:00:00", {{"充值金额", 0.1}, {"付款方式", "现金"}});
    testing::addJournal(s, 2, "J1", "充值", "2026-03-01 18:00:00", {{"充值金额", 0.2}, {"付款方式", "现金"}});
    testing::addJournal(s, 3, "J1", "充值", "2026-03-01 18:00:01", {{"充值金额", 100}, {"付款方式", "现金"}});
    testing::addJournal(s, 4, "J2", "充值", "2026-03-01 07:59:59", {{"充值金额", 100}, {"付款方式", "现金"}});
    testing::addJournal(s, 5, "J2", "消费", "2026-03-01 09:00:00", {{"消费额", -3.3}});
    testing::addJournal(s, 6, "J2", "充值", "2026-03-01 12:00:00", {{"充值金额", 1}, {"付款方式", "银行卡"}, {"已稽核", -1}});
    const QDateTime from(QDate(2026, 3, 1), QTime(8, 0)), to(QDate(2026, 3, 1), QTime(18, 0));

    // Both bounds count; the sums are exact.
    setRange(Tab::Recharges, from, to);
    // F6 on another tab runs the recharges and shows them.
    screen->tabs()->setCurrentIndex(Tab::Members);
    // F6 pressed on the members tab runs the recharge list and switches to its tab.
    QTest::keyClick(screen->filters(Tab::Members).query, Qt::Key_F6);
    QCOMPARE(screen->tabs()->currentIndex(), int(Tab::Recharges));
    kit::DataGrid *recharges = screen->grid(Tab::Recharges);
    // Rows 1, 2 and 6 are in range: 3 rows, 0.1 + 0.2 + 1 = 1.3 without float drift, and footer 9
    // sums each row's member balance, 5 + 5 + 7 = 17.
    QCOMPARE(recharges->rowCount(), 3);
    QCOMPARE(recharges->footerText(1), QStringLiteral("3"));
    QCOMPARE(recharges->footerText(4), QStringLiteral("1.3"));
    QCOMPARE(recharges->footerText(9), QStringLiteral("17")); // 金额 5 + 5 + 7
    screen->filters(Tab::Recharges).unaudited->setChecked(true);
    QTest::keyClick(screen->filters(Tab::Recharges).query, Qt::Key_F6);
    // 未稽核 drops the audited row 6, leaving 0.1 + 0.2 = 0.3.
    QCOMPARE(recharges->rowCount(), 2);
    QCOMPARE(recharges->footerText(4), QStringLiteral("0.3"));
    screen->filters(Tab::Recharges).ownNumber->setText(QStringLiteral("302"));
    screen->filters(Tab::Recharges).unaudited->setChecked(false);
    QTest::keyClick(screen->filters(Tab::Recharges).query, Qt::Key_F6);
    // Own number 302 with 未稽核 off leaves J2's row 6 only, since row 4 is before the range.
    QCOMPARE(recharges->rowCount(), 1);

    setRange(Tab::Consumptions, from, to);
    QTest::keyClick(screen->filters(Tab::Consumptions).query, Qt::Key_F7);
    // Only consumption row 5 lies in range, with -3.3.
    QCOMPARE(screen->grid(Tab::Consumptions)->rowCount(), 1);
    QCOMPARE(screen->grid(Tab::Consumptions)->footerText(4), QStringLiteral("-3.3"));

    // New cards: each member of the range with journal rows, once.
    testing::addMember(s, "J3", "303"); // no journal rows
    setRange(Tab::NewCards, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    QTest::keyClick(screen->filters(Tab::NewCards).query, Qt::Key_F5);
    QCOMPARE(ownNumbers(screen->grid(Tab::NewCards)), (QStringList{"301", "302"}));
    // Each member counts once even with several rows, so footer 5 is 5 + 7 = 12.
    QCOMPARE(screen->grid(Tab::NewCards)->footerText(5), QStringLiteral("12"));

    // The shift key uses the main screen's period.
    context->shiftFrom = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    context->shiftTo = QDateTime(QDate(2026, 3, 1), QTime(23, 0));
    QTest::mouseClick(screen->filters(Tab::Recharges).shift, Qt::LeftButton);
    // The shift period covers rows 2, 3 and 6. The 302 own-number filter is still set, so only row
    // 6 is left.
    QCOMPARE(recharges->rowCount(), 1); // own number 302 still applies: row 6
    QCOMPARE(recharges->row(0).text("流水号"), QStringLiteral("6"));
}

void BrowserTest::longListReadAPageAtATime()
{
    store::Store &s = data->store();
    {
        // One transaction for the 1000 inserts keeps the setup fast.
        store::Transaction t(s);
        for (int i = 0; i < 1000; ++i)
            testing::addMember(s, QStringLiteral("L%1").arg(i), QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                               {{"金额", 0.1}});
        t.commit();
    }
    screen->runQuery(Tab::Members);
    kit::DataGrid *grid = screen->grid(Tab::Members);
    QVERIFY(grid->model()->isPaged());
    QCOMPARE(grid->rowCount(), 1000);
    QCOMPARE(grid->footerText(1), QStringLiteral("1000"));
    // 1000 × 0.1 must total exactly 100, with no accumulated float error.
    QCOMPARE(grid->footerText(8), QStringLiteral("100")); // 1000 × 0.1, exactly
    QCOMPARE(grid->row(999).text("自编号"), QStringLiteral("0999"));
    QCOMPARE(grid->row(0).text("自编号"), QStringLiteral("0000"));
    // Sorting by a title reads the keys again in the new order; the current
    // row stays with its member.
    grid->setCurrentRow(5);
    const QString current = grid->current()->text("卡号");
    // Two clicks on header section 1 reverse the order, so 0999 comes first afterwards.
    QTest::mouseClick(grid->view()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->view()->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    QTest::mouseClick(grid->view()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->view()->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    QCOMPARE(grid->row(0).text("自编号"), QStringLiteral("0999"));
    // After the sort the current row still holds the same card number.
    QCOMPARE(grid->current()->text("卡号"), current);
    // Every row reaches the export, in list order.
    const kit::TableSource source = grid->source();
    QCOMPARE(source.rowCount, 1000);
    // Asking for 10 rows from 998 is clipped to 2, and in the reversed order the last row is 0000.
    QCOMPARE(source.rows(998, 10).size(), 2);
    QCOMPARE(source.rows(998, 10).at(1).at(1).toString(), QStringLiteral("0000"));
    QTemporaryDir dir;
    // Filter 2 is the text export, so list.txt is written.
    script->saveAs(dir.filePath(QStringLiteral("list")), 2);
    screen->tabs()->setCurrentIndex(Tab::Members);
    screen->exportList();
    QFile f(dir.filePath(QStringLiteral("list.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // One line per row plus one: 1000 rows give 1001 line ends.
    QCOMPARE(f.readAll().count('\n'), 1001);
    // Find walks the pages too.
    grid->setCurrentRow(0);
    QVERIFY(grid->findNext(QStringLiteral("0003")));
    // In the reversed order 0003 sits at row 999 − 3 = 996, which is past the first page.
    QCOMPARE(grid->currentRow(), 996);
}

void BrowserTest::exportNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("written");
    QTest::newRow("xls kept") << "a.xls" << 0 << "a.xls";
    // Filter 0 adds .xls only when the name lacks it. Any case, and even myxls without a dot,
    // counts as having it.
    QTest::newRow("no extension") << "a" << 0 << "a.xls";
    QTest::newRow("upper case kept") << "a.XLS" << 0 << "a.XLS";
    QTest::newRow("myxls kept") << "myxls" << 0 << "myxls";
    QTest::newRow("htm") << "a" << 1 << "a.htm";
    // The text filter appends .txt even after an .xls ending.
    QTest::newRow("txt after xls") << "a.xls" << 2 << "a.xls.txt";
    QTest::newRow("rtf") << "b" << 3 << "b.rtf";
    QTest::newRow("xlsx") << "b" << 4 << "b.xlsx";
    QTest::newRow("myxlsx kept") << "myxlsx" << 4 << "myxlsx";
}

void BrowserTest::exportNames()
{
    QFETCH(QString, chosen);
    QFETCH(int, type);
    QFETCH(QString, written);
    testing::addMember(data->store(), "E1", "401");
    // Only one member and no journal rows, so the recharge list is empty, yet the export still
    // writes its file.
    screen->runQuery(Tab::Recharges);
    screen->tabs()->setCurrentIndex(Tab::Recharges);
    QTemporaryDir dir;
    script->saveAs(dir.filePath(chosen), type);
    screen->exportList();
    QVERIFY2(QFile::exists(dir.filePath(written)), qPrintable(written));
    QCOMPARE(script->entries().last().kind, kit::MessageKind::SaveDialog);
    // The proposed name is the list name followed by the date text.
    QCOMPARE(script->entries().last().text, QStringLiteral("充值明细") + store::fileDateText());
    // Focus goes back to the list's view, which can only be checked while the window is active.
    QVERIFY(screen->grid(Tab::Recharges)->view()->hasFocus() || !screen->isActiveWindow());
}

void BrowserTest::fundRecord()
{
    store::Store &s = data->store();
    testing::addMember(s, "F1", "501", {{"姓名", "赵六"}});
    testing::addMember(s, "F2", "502");
    // F3 has journal row 14 but no own number, and its fund record is expected to stay empty.
    testing::addMember(s, "F3", "");
    testing::addJournal(s, 11, "F1", "充值", "2026-03-01 09:00:00", {{"充值金额", 100}, {"赠送金额", 0.1}, {"付款方式", "现金"}});
    testing::addJournal(s, 12, "F1", "消费", "2026-03-01 10:00:00", {{"消费额", -30}});
    testing::addJournal(s, 13, "F1", "误收", "2026-03-01 11:00:00", {{"误收额", 5}});
    testing::addJournal(s, 14, "F3", "充值", "2026-03-01 11:00:00", {{"充值金额", 9}, {"付款方式", "现金"}});
    TFhyzj *fund = screen->fundRecord();

    // Nothing before the member list has been run.
    screen->openFundRecord();
    // Before the member list has been run there is no current member, so the fund record stays
    // hidden.
    QVERIFY(!fund->isVisible());

    screen->runQuery(Tab::Members);
    kit::DataGrid *members = screen->grid(Tab::Members);
    auto select = [&](const QString &own) {
        for (int r = 0; r < members->rowCount(); ++r)
            if (members->row(r).text("自编号") == own)
                members->setCurrentRow(r);
    };
    select(QStringLiteral("501"));
    // Emitting rowActivated stands in for a double click.
    emit members->rowActivated(members->currentRow()); // a double click
    QCOMPARE(fund->ownNumberLabel()->text(), QStringLiteral("会员卡自编号—501"));
    QCOMPARE(fund->nameLabel()->text(), QStringLiteral("姓名—赵六"));
    kit::DataGrid *grid = fund->grid();
    QCOMPARE(grid->rowCount(), 3);
    // For F1 the footers are count 3, 充值金额 100, 消费额 −30, 赠送金额 0.1 and 误收额 5.
    QCOMPARE(grid->footerText(0), QStringLiteral("合计"));
    QCOMPARE(grid->footerText(1), QStringLiteral("3"));
    QCOMPARE(grid->footerText(3), QStringLiteral("100"));
    QCOMPARE(grid->footerText(4), QStringLiteral("-30"));
    QCOMPARE(grid->footerText(5), QStringLiteral("0.1"));
    QCOMPARE(grid->footerText(6), QStringLiteral("5"));
    fund->close();

    // A member without journal rows: empty list, footers 0.
    select(QStringLiteral("502"));
    screen->openFundRecord();
    QCOMPARE(grid->rowCount(), 0);
    // With no rows the footers read 0, not empty.
    QCOMPARE(grid->footerText(1), QStringLiteral("0"));
    QCOMPARE(grid->footerText(3), QStringLiteral("0"));
    fund->close();

    // A member without own number: nothing after the caption, empty list.
    select(QString());
    screen->openFundRecord();
    QCOMPARE(fund->ownNumberLabel()->text(), QStringLiteral("会员卡自编号—"));
    QCOMPARE(grid->rowCount(), 0);
    fund->close();

    // Its export proposes the member's name for the file.
    select(QStringLiteral("501"));
    screen->openFundRecord();
    QTemporaryDir dir;
    // Filter 1 writes an .htm file.
    script->saveAs(dir.filePath(QStringLiteral("f")), 1);
    QTest::mouseClick(fund->exportButton(), Qt::LeftButton);
    // For own number 501 the proposed name is 会员501的详细资金记录.
    QCOMPARE(script->entries().last().text, QStringLiteral("会员501的详细资金记录"));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("f.htm"))));
}

void BrowserTest::showingAgain()
{
    addMembers();
    screen->hide();
    screen->show();
    QCOMPARE(screen->filters(Tab::Members).type->itemText(screen->filters(Tab::Members).type->count() - 1),
             QStringLiteral("所有"));
    // Two card types plus 所有 make 3 entries, and 所有 is last.
    QCOMPARE(screen->filters(Tab::Members).type->count(), 3);
    screen->runQuery(Tab::Members);
    screen->fieldList()->setCurrentText(QStringLiteral("电话"));
    screen->searchText()->setText(QStringLiteral("x"));
    screen->lost()->setChecked(true);
    // Index 0 is the first card type, not 所有.
    screen->filters(Tab::Members).type->setCurrentIndex(0);
    screen->filters(Tab::Members).fromDate->setDate(QDate(2020, 1, 1));
    screen->filters(Tab::Members).fromTime->setTime(QTime(9, 30));
    screen->cutoff()->setDate(QDate(2025, 1, 1));
    screen->hide();
    screen->show();
    // The list run earlier stays; the filters are reset.
    QVERIFY(!screen->statement(Tab::Members).sql.isEmpty());
    QCOMPARE(screen->grid(Tab::Members)->rowCount(), 4);
    QCOMPARE(screen->fieldList()->currentText(), QStringLiteral("自编号"));
    QVERIFY(screen->searchText()->text().isEmpty());
    QVERIFY(!screen->lost()->isChecked());
    QCOMPARE(screen->filters(Tab::Members).type->currentText(), QStringLiteral("所有"));
    QCOMPARE(screen->filters(Tab::Members).fromDate->date(), QDate(2000, 1, 1));
    QCOMPARE(screen->filters(Tab::Members).fromTime->time(), QTime(9, 30));
    QCOMPARE(screen->filters(Tab::Members).toDate->date(), QDate::currentDate());
    QCOMPARE(screen->cutoff()->date(), QDate(2025, 1, 1));
    // A screenshot is saved only when MC_SHOTS names a folder.
    const QString shots = qEnvironmentVariable("MC_SHOTS");
    if (!shots.isEmpty()) {
        screen->resize(1200, 600);
        screen->lost()->setChecked(false);
        screen->runQuery(Tab::Members);
        QTest::qWait(50);
        screen->grab().save(QDir(shots).filePath(QStringLiteral("browser.png")));
    }
}

QTEST_MAIN(BrowserTest)
#include "tst_browser.moc"
