// The member screen's list tabs: the member search and its column check,
// the birthday and dormant lists, the shift lists with their shift start,
// cash-point filter, refresh and export, and the entry of a search row into
// the member panel.
#include "deskfixture.h"

#include "cardops.h"
#include "listops.h"
#include "memberlist.h"
#include "shiftlist.h"

#include "kit/messages.h"
#include "store/textforms.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace frontdesk;

namespace {

// Python script run with -c and the exported file as its argument. Each tr opens a row, and the
// stripped text of every td or th becomes a cell. The rows are printed as a JSON array so the test
// compares them without parsing HTML itself.
const char *kHtmlRows = R"(
import json, sys
from html.parser import HTMLParser
class Cells(HTMLParser):
    def __init__(self):
        super().__init__(); self.rows = []; self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.rows.append([])
        if tag in ('td', 'th'): self.cell = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th'): self.rows[-1].append(self.cell.strip()); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = Cells(); p.feed(open(sys.argv[1], encoding='utf-8').read())
print(json.dumps(p.rows, ensure_ascii=False))
)";

} // namespace

class TestLists : public QObject {
    Q_OBJECT
    DeskFixture f;

    MemberList *members() { return f.screen->memberList(); }
    ShiftList *shift(ShiftKind k) { return f.screen->shiftList(int(k)); }

    // A journal row written at `time` at cash point `point`.
    void journal(qint64 serial, const QString &card, const QString &flag, const QString &time,
                 const QString &point = u("前台收银"), const QString &remark = {})
    {
        // Parameters :p0 to :p7 follow the list order, and the cashier is fixed. A 充值 row gets
        // 充值金额 10, a 消费 row gets 消费额 -10, and any other flag gets zero in both, so one helper
        // writes any kind of row.
        f.sql(u("insert into 储值流水表 (流水号,会员卡号,标志,收银时间,收银点名称,收银员,充值金额,消费额,说明) "
                "values(:p0,:p1,:p2,:p3,:p4,'收银员乙',:p5,:p6,:p7)"),
              {serial, card, flag, time, point, flag == u("充值") ? 10.0 : 0.0, flag == u("消费") ? -10.0 : 0.0,
               remark});
    }

    // The shift list of `kind` loaded at a fixed moment on 2099-09-09.
    ShiftList *loadShift(ShiftKind kind, const QString &time = u("12:00:00"))
    {
        ShiftList *list = shift(kind);
        // The instant is parsed with the store's own date-time format and handed to the list as
        // its clock. The shift start is therefore computed on 2099-09-09, the same day the journal
        // rows in these tests use, and not on the real date.
        const QDateTime now = QDateTime::fromString(u("2099-09-09 ") + time, QLatin1String(store::dateTimeFormat));
        list->setClock([now] { return now; });
        list->load();
        return list;
    }

private slots:
    // init builds a new sample folder and screen for each test, and cleanup's tearDown swaps in a
    // new empty folder, so the rows, members and parameters a test writes never reach the next
    // one.
    void init()
    {
        QVERIFY(f.tmp.isValid());
        f.setUpData();
        f.openScreen();
    }

    void cleanup() { f.tearDown(); }

    // Of the three phone values only the first two contain 88; 8-8 does not. The list therefore
    // holds E1 and E2, and the footer counts 2. The list stays unfilled until the first search.
    void searchFindsTextAnywhereInTheColumn()
    {
        f.addMember({{u("卡号"), u("5001")}, {u("自编号"), u("E1")}, {u("电话"), u("0335-88123")}});
        f.addMember({{u("卡号"), u("5002")}, {u("自编号"), u("E2")}, {u("电话"), u("1234588")}});
        f.addMember({{u("卡号"), u("5003")}, {u("自编号"), u("E3")}, {u("电话"), u("8-8")}});
        f.addMember({{u("卡号"), u("5004")}, {u("自编号"), u("E4")}, {u("姓名"), u("O'Neil 50%")}});
        kit::ScriptedMessages script;
        QVERIFY(!members()->filled());
        f.screen->tabs()->setCurrentIndex(1);
        members()->fieldBox()->setCurrentText(u("电话"));
        members()->textField()->setFocus();
        members()->textField()->setText(u("88"));
        QTest::keyClick(members()->textField(), Qt::Key_Return);
        QVERIFY(members()->filled());
        QStringList own = DeskFixture::column(members()->grid(), u("自编号"));
        own.sort();
        QCOMPARE(own, (QStringList{u("E1"), u("E2")}));
        QCOMPARE(members()->grid()->footerText(0), u("合计"));
        QCOMPARE(members()->grid()->footerText(1), u("2"));

        // A quote and the wildcard characters are searched for as typed.
        members()->fieldBox()->setCurrentText(u("姓名"));
        // l 50% matches O'Neil 50% only if % is taken literally. As a wildcard, an underscore
        // would match every non-empty name, the sample members' included, so zero rows shows it is
        // searched as a plain underscore.
        members()->textField()->setText(u("l 50%"));
        members()->search();
        QCOMPARE(DeskFixture::column(members()->grid(), u("自编号")), QStringList{u("E4")});
        members()->textField()->setText(u("'Neil"));
        members()->search();
        QCOMPARE(DeskFixture::column(members()->grid(), u("自编号")), QStringList{u("E4")});
        members()->textField()->setText(u("_"));
        members()->search();
        QCOMPARE(members()->grid()->rowCount(), 0);
        QVERIFY(script.texts().isEmpty());
    }

    // Only the drop-down's four columns are searched; any other typed text
    // is refused before a statement runs, and the list keeps its rows.
    void searchRefusesAnyOtherColumn_data()
    {
        QTest::addColumn<QString>("field");
        // 卡号 is a real column of 会员表 yet not one of the drop-down's entries, so the check goes by
        // those entries and not by the table.
        QTest::newRow("other column") << u("卡号");
        QTest::newRow("statement text") << u("1=1 or 姓名");
        QTest::newRow("empty") << QString();
    }

    void searchRefusesAnyOtherColumn()
    {
        QFETCH(QString, field);
        kit::ScriptedMessages script;
        // An empty search text on 姓名 is expected to list rows. That gives a non-zero count to
        // compare against after the refused search.
        members()->fieldBox()->setCurrentText(u("姓名"));
        members()->search();
        const int before = members()->grid()->rowCount();
        QVERIFY(before > 0);
        // setEditText puts the text into the editable box without choosing an item, as typing
        // would.
        members()->fieldBox()->setEditText(field);
        members()->textField()->setText(u("x"));
        members()->search();
        QCOMPARE(script.texts(), QStringList{textBadSearchField()});
        QCOMPARE(members()->grid()->rowCount(), before);
    }

    void birthdaysOfTheMonth_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("expected");
        // Months are stored both padded and unpadded. March matches 03 and 3 but not 13, and
        // January matches 01 and 1 but not 11, 12 or 13, so the whole month value is compared, not
        // a text fragment.
        QTest::newRow("March") << QDate(2009, 3, 31) << QStringList{u("M03"), u("M3")};
        // A January birthday stored as "1" is not a November birthday.
        QTest::newRow("November") << QDate(2009, 11, 1) << QStringList{u("M11")};
        QTest::newRow("January") << QDate(2010, 1, 15) << QStringList{u("M01"), u("M1")};
    }

    void birthdaysOfTheMonth()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, expected);
        // Card and own number are built from the month text, so month 3 gives card B3 and own
        // number M3, and each row is identified by its month.
        for (const char *month : {"03", "3", "11", "1", "01", "12", "13"})
            f.addMember({{u("卡号"), u("B") + u(month)}, {u("自编号"), u("M") + u(month)}, {u("生日月份"), u(month)}});
        members()->birthdays(today);
        QStringList own = DeskFixture::column(members()->grid(), u("自编号"));
        own.sort();
        expected.sort();
        QCOMPARE(own, expected);
    }

    void dormantLeavesOutNeverUsedCards()
    {
        // On 2009-09-20 the cutoff falls between 2009-08-31 23:59:59 and 2009-09-01 00:00:00, so
        // F1 is listed and F2 is not. F3 has an empty last-use time and is left out, while F4 from
        // 2008 is listed.
        f.addMember({{u("卡号"), u("6001")}, {u("自编号"), u("F1")}, {u("最后一次消费时间"), u("2009-08-31 23:59:59")}});
        f.addMember({{u("卡号"), u("6002")}, {u("自编号"), u("F2")}, {u("最后一次消费时间"), u("2009-09-01 00:00:00")}});
        f.addMember({{u("卡号"), u("6003")}, {u("自编号"), u("F3")}, {u("最后一次消费时间"), u("")}});
        f.addMember({{u("卡号"), u("6004")}, {u("自编号"), u("F4")}, {u("最后一次消费时间"), u("2008-12-01 10:00:00")}});
        // The sample cards were never used, except the count card (today).
        members()->dormant(QDate(2009, 9, 20));
        QStringList own = DeskFixture::column(members()->grid(), u("自编号"));
        own.sort();
        QCOMPARE(own, (QStringList{u("F1"), u("F4")}));
    }

    void shiftStartsAtTheBusinessHour()
    {
        // At a noon clock with the default business hour the shift starts at 08:00:00. 07:59 and
        // the previous evening fall outside, 08:01 is inside, and the 消费 row at 09:00 is not a
        // recharge, so only 102 remains.
        journal(101, sample::storedCard, u("充值"), u("2099-09-09 07:59:00"));
        journal(102, sample::storedCard, u("充值"), u("2099-09-09 08:01:00"), u("前台收银"), u("早班充值"));
        journal(103, sample::storedCard, u("充值"), u("2099-09-08 20:00:00"));
        journal(104, sample::storedCard, u("消费"), u("2099-09-09 09:00:00"));
        ShiftList *list = loadShift(ShiftKind::Recharges);
        QCOMPARE(list->shiftStart(), u("2099-09-09 08:00:00"));
        QCOMPARE(DeskFixture::column(list->grid(), u("流水号")), QStringList{u("102")});
        // The remark column is the journal row's, not the member's.
        QCOMPARE(list->grid()->row(0).text(u("expr1")), u("早班充值"));
        // The grid field is named expr1, while the table's last caption and last cell are 说明 and
        // the remark itself.
        QCOMPARE(list->grid()->table().captions.last(), u("说明"));
        QCOMPARE(list->grid()->table().rows.value(0).last().toString(), u("早班充值"));
        // A later business hour moves the start.
        f.sql(u("update 系统参数表 set 营业时间='09:30'"));
        // The update changes every row of 系统参数表, but only in this test's folder. With 09:30 as the
        // start, the row at 08:01 falls before it and none remain.
        list->load();
        QCOMPARE(list->shiftStart(), u("2099-09-09 09:30:00"));
        QCOMPARE(list->grid()->rowCount(), 0);
    }

    void cashPointFilterAndRefresh()
    {
        // Three deductions at two cash points. With 所有 selected, all three show.
        journal(201, sample::storedCard, u("消费"), u("2099-09-09 09:00:00"), u("前台收银"));
        journal(202, sample::storedCard, u("消费"), u("2099-09-09 10:00:00"), u("财务室"));
        journal(203, sample::storedCard, u("消费"), u("2099-09-09 11:00:00"), u("前台收银"));
        ShiftList *list = loadShift(ShiftKind::Deductions);
        QComboBox *box = list->cashPointBox();
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        // The points come in this order, with 所有 last and chosen by default.
        QCOMPARE(entries, (QStringList{u("前台收银"), u("财务室"), u("所有")}));
        QCOMPARE(box->currentText(), u("所有"));
        QCOMPARE(list->grid()->rowCount(), 3);

        // Changing the drop-down text refilters at once, with no button press.
        box->setCurrentText(u("财务室"));
        QCOMPARE(DeskFixture::column(list->grid(), u("流水号")), QStringList{u("202")});
        box->setCurrentText(u("所有"));
        QCOMPARE(list->grid()->rowCount(), 3);

        // Rows written after the drop-down changed appear on a refresh.
        box->setCurrentText(u("前台收银"));
        QCOMPARE(list->grid()->rowCount(), 2);
        journal(204, sample::storedCard, u("消费"), u("2099-09-09 12:30:00"), u("前台收银"));
        // The clock is moved past row 204's 12:30 before the refresh. The drop-down still holds
        // 前台收银, so 202 stays out.
        list->setClock([] { return QDateTime(QDate(2099, 9, 9), QTime(12, 31)); });
        list->button(u("刷新数据(&P)"))->click();
        QStringList serials = DeskFixture::column(list->grid(), u("流水号"));
        serials.sort();
        QCOMPARE(serials, (QStringList{u("201"), u("203"), u("204")}));
    }

    void choosingATabLoadsItsList()
    {
        // This test uses the real clock, because choosing a tab loads the list with it. Before
        // 08:00:01 today's shift has not started, so the test is skipped.
        const QString now = store::nowText();
        journal(301, sample::storedCard, u("误收"), now);
        // The sample cards were issued just now, in today's shift (unless the
        // test runs before the business hour).
        if (QTime::currentTime() < QTime(8, 0, 1))
            QSKIP("before the business hour the shift has not started");
        // Tab 5 holds the corrections list and tab 2 the new cards. The four sample cards were
        // issued during init, inside today's shift.
        f.screen->tabs()->setCurrentIndex(5);
        QCOMPARE(DeskFixture::column(shift(ShiftKind::Corrections)->grid(), u("流水号")).contains(u("301")), true);
        f.screen->tabs()->setCurrentIndex(2);
        QStringList own = DeskFixture::column(shift(ShiftKind::NewCards)->grid(), u("自编号"));
        own.sort();
        QCOMPARE(own, (QStringList{u("A001"), u("B001"), u("C001"), u("D001")}));
    }

    void exportAddsTheChosenExtension()
    {
        journal(401, sample::storedCard, u("充值"), u("2099-09-09 09:00:00"));
        ShiftList *list = loadShift(ShiftKind::Recharges);
        const QString base = f.tmp.filePath(u("abc"));
        kit::ScriptedMessages script;
        // The scripted save dialog returns base with filter index 1. The export must write
        // base.htm and no file under the bare name. The suggested name is the list title followed
        // by the file date.
        script.saveAs(base, 1);
        list->button(u("导出到EXECL(&E)"))->click();
        QCOMPARE(script.entries().value(0).text, u("本班充值情况") + store::fileDateText());
        QVERIFY(QFile::exists(base + u(".htm")));
        QVERIFY(!QFile::exists(base));

        // Read back by Python's own HTML parser.
        const QString python = u("/usr/bin/python3");
        if (!QFile::exists(python))
            QSKIP("/usr/bin/python3 is not installed");
        // With -c the script takes argv[0], so the file path is sys.argv[1]. Two rows are
        // expected: the header starting with 自编号, and row 401, whose first cell is the stored
        // card's own number and whose fourth cell is its serial.
        QProcess p;
        p.start(python, {u("-c"), QString::fromUtf8(kHtmlRows), base + u(".htm")});
        QVERIFY(p.waitForFinished(60000));
        const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toArray().at(0).toString(), u("自编号"));
        QCOMPARE(rows.at(1).toArray().at(0).toString(), sample::storedOwn);
        QCOMPARE(rows.at(1).toArray().at(3).toString(), u("401"));

        // A name that already ends in the extension gets no second one.
        script.saveAs(base + u(".htm"), 1);
        // The chosen name already ends in .htm, so the check is that no .htm.htm is written.
        list->exportList();
        QVERIFY(!QFile::exists(base + u(".htm.htm")));
    }

    void memberExportNeedsTheRight()
    {
        // clerk is added with no rights. The refusal must be the only message, with no save
        // dialog.
        sample::addOperator(*f.store, u("clerk"), u("无权员"), {});
        f.signIn(u("clerk"));
        kit::ScriptedMessages script;
        members()->button(u("导出EXECL(&E)"))->click();
        QCOMPARE(script.texts(), QStringList{u("对不起，您没有导出会员信息的权限，请联系管理员！！")});
        f.signIn(u("admin"));
        script.clear();
        // After clear, the first entry must be admin's save dialog, with no refusal. An empty file
        // name is scripted, so only the suggested name is checked.
        script.saveAs(QString(), 0);
        members()->exportList();
        QCOMPARE(script.entries().value(0).text, u("会员的详细记录") + store::fileDateText());
    }

    // A double-click looks the row's card up: the card-number field, the
    // panel, the journal and the function keys all follow that card.
    void doubleClickLooksTheRowsCardUp_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("journalRows");
        QTest::addColumn<QString>("f3Refusal"); // empty: F3 opens the recharge
        // The lost card has one journal row, its issue, and F3 on it is refused with the lost-card
        // text. The stored card has its five sample rows and opens the recharge.
        QTest::newRow("lost card, drawn white on red") << u("C001") << sample::lostCard << 1 << textLost();
        QTest::newRow("another stored-value card") << sample::storedOwn << sample::storedCard << 5 << QString();
    }

    void doubleClickLooksTheRowsCardUp()
    {
        QFETCH(QString, own);
        QFETCH(QString, card);
        QFETCH(int, journalRows);
        QFETCH(QString, f3Refusal);
        kit::ScriptedMessages script;
        // The panel shows the count card first, so every check below proves the double-click
        // replaced it.
        f.lookUp(sample::countCard); // the panel showed another card before
        f.screen->tabs()->setCurrentIndex(1);
        members()->fieldBox()->setCurrentText(u("自编号"));
        members()->textField()->setText(own);
        members()->search();
        QCOMPARE(members()->grid()->rowCount(), 1);
        if (card == sample::lostCard) {
            // A lost member's row is drawn on a red background in the search list.
            const QModelIndex cell = members()->grid()->model()->index(0, 0);
            QCOMPARE(members()->grid()->model()->data(cell, Qt::BackgroundRole).value<QBrush>().color(),
                     QColor(255, 0, 0));
        }
        // The double-click returns to tab 0 and looks the card up, leaving the focus in the card
        // field.
        DeskFixture::doubleClick(members()->grid(), 0);
        QCOMPARE(f.screen->tabs()->currentIndex(), 0);
        QCOMPARE(f.screen->panelField(u("卡自编号"))->text(), own);
        QCOMPARE(f.screen->cardField()->text(), card);
        QCOMPARE(QApplication::focusWidget(), f.screen->cardField());
        QCOMPARE(f.screen->journalGrid()->rowCount(), journalRows);
        for (int r = 0; r < journalRows; ++r)
            QCOMPARE(f.screen->journalGrid()->row(r).text(u("收银点名称")), u("前台收银"));
        // The journal grid must hold exactly that card's database rows, all at 前台收银.
        QCOMPARE(f.count(u("select count(*) as n from 储值流水表 where 会员卡号=:p0"), {card}), journalRows);
        QVERIFY(script.texts().isEmpty());

        // F3 acts on the card the panel shows.
        QTest::keyClick(f.screen->cardField(), Qt::Key_F3);
        auto *recharge = f.screen->screen(Screen::Recharge);
        if (!f3Refusal.isEmpty()) {
            QCOMPARE(script.texts(), QStringList{f3Refusal});
            QVERIFY(!recharge->isVisible());
            return;
        }
        QVERIFY(recharge->isVisible());
        // The balance is read before the recharge. Typing 10, declining the receipt and pressing
        // 确定 must raise it by 10 and add exactly one journal row of 10 for that card, which the
        // grid also shows.
        const QString balance = f.sql(u("select 金额 from 会员表 where 卡号=:p0"), {card}).text(u("金额"));
        recharge->findChild<QLineEdit *>(u("充值金额"))->setText(u("10"));
        script.answer(false); // no receipt
        recharge->findChild<QPushButton *>(u("确定"))->click();
        QVERIFY(!recharge->isVisible());
        QCOMPARE(f.sql(u("select 金额 from 会员表 where 卡号=:p0"), {card}).text(u("金额")).toDouble(),
                 balance.toDouble() + 10);
        QCOMPARE(f.count(u("select count(*) as n from 储值流水表 where 会员卡号=:p0 and 充值金额=10"), {card}), 1);
        QCOMPARE(f.screen->journalGrid()->rowCount(), journalRows + 1);
    }

    // A row whose member was deleted meanwhile shows nothing and leaves the
    // list; the panel and the card number keep their card.
    void doubleClickOnADeletedMember()
    {
        kit::ScriptedMessages script;
        f.lookUp(sample::countCard);
        f.screen->tabs()->setCurrentIndex(1);
        members()->fieldBox()->setCurrentText(u("自编号"));
        members()->textField()->setText(sample::storedOwn);
        members()->search();
        QCOMPARE(members()->grid()->rowCount(), 1);
        // The member is deleted after the search, so the grid still shows the row when it is
        // double-clicked.
        f.sql(u("delete from 会员表 where 卡号=:p0"), {sample::storedCard});
        DeskFixture::doubleClick(members()->grid(), 0);
        // The screen stays on tab 1 and drops the row. The panel still shows the count card, B001,
        // and no message appears.
        QCOMPARE(f.screen->tabs()->currentIndex(), 1);
        QCOMPARE(members()->grid()->rowCount(), 0);
        QCOMPARE(f.screen->cardField()->text(), sample::countCard);
        QCOMPARE(f.screen->panelField(u("卡自编号"))->text(), u("B001"));
        QVERIFY(script.texts().isEmpty());
    }

    // Whenever the member panel comes back the card number has the focus,
    // never the panel's first field.
    void panelComesBackWithTheFocusInTheCardNumber_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("tab clicked") << u("click");
        QTest::newRow("F8 round") << u("F8");
        QTest::newRow("double-click in the search list") << u("double-click");
        QTest::newRow("a screen closing") << u("screen");
    }

    void panelComesBackWithTheFocusInTheCardNumber()
    {
        QFETCH(QString, way);
        kit::ScriptedMessages script;
        f.lookUp(sample::storedCard);
        f.screen->tabs()->setCurrentIndex(1);
        members()->fieldBox()->setCurrentText(u("自编号"));
        members()->textField()->setText(sample::storedOwn);
        members()->search();
        // The focus is first put in the search grid, so each way must move it to the card field.
        members()->grid()->view()->setFocus();
        QCOMPARE(QApplication::focusWidget(), members()->grid()->view());

        if (way == u("click")) {
            QTabBar *bar = f.screen->tabs()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        } else if (way == u("F8")) {
            // From tab 1 of six, five F8 presses wrap around to tab 0. Each press goes to
            // whichever widget has the focus.
            for (int i = 1; i < f.screen->tabs()->count(); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        } else if (way == u("double-click")) {
            DeskFixture::doubleClick(members()->grid(), 0);
        } else {
            // The focus is put in 客人姓名 before F3, so closing the recharge with Esc must not return
            // it there.
            f.screen->tabs()->setCurrentIndex(0);
            f.screen->panelField(u("客人姓名"))->setFocus();
            QTest::keyClick(f.screen->panelField(u("客人姓名")), Qt::Key_F3);
            auto *recharge = f.screen->screen(Screen::Recharge);
            QVERIFY(recharge->isVisible());
            QTest::keyClick(recharge->focusWidget(), Qt::Key_Escape);
            QVERIFY(!recharge->isVisible());
        }
        QCOMPARE(f.screen->tabs()->currentIndex(), 0);
        // QTRY_COMPARE polls, because the focus may settle only after queued events run.
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->cardField());
        QVERIFY(script.texts().isEmpty());
    }
};

QTEST_MAIN(TestLists)
#include "tst_lists.moc"
