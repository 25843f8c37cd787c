// The counted shift close: its expected sums are the collection totals of
// the cashier's shift, a short count is stored as a negative difference, a
// second close of the shift is refused, and the back office sees the close
// in its list and in the received totals.
#include "bookfixture.h"

#include "books/shiftcloseops.h"
#include "statistics/tfskbb.h"
#include "store/schema.h"
#include "store/textforms.h"

#include <QtTest>

using books::MethodSum;
using testing::yuan;

// Exercises the books layer for shift closes directly, without screens. Most slots start from
// fillShift, so their figures agree.
class ShiftCloseTest : public QObject {
    Q_OBJECT
private slots:
    void expectedSumsAreTheCollectionTotals();
    void shortCountIsStoredAndShownOnce();
    void changedTakingsAreNotSaved();
    void olderDataSetGetsTablesAndRights();
    void version2DataSetGetsTheCashPointInTheTotalsIndex();
    void longListOfUnclosedShiftsIsCut();
    void shiftsOfAPeriod_data();
    void shiftsOfAPeriod();
};

namespace {

// The fixture's desk() context acts as this cashier at this cash point, so together they name the
// shift every test closes.
const QString cashier = QStringLiteral("管理员");
const QString desk = QStringLiteral("前台收银");

// Today's shift of 管理员 at the front desk: an issue and a recharge in
// cash, a recharge by card; outside it a row from yesterday evening, one of
// another cashier and one of another cash point.
QString fillShift(testing::Books &d)
{
    // The start is computed from 00:00, the same hour that is written into the parameter next. It
    // is therefore today at 00:00, and every row written now lies inside the shift.
    const QString start = store::shiftStart(QStringLiteral("00:00"));
    store::Query(d.store(), QStringLiteral("update 系统参数表 set 营业时间='00:00'")).exec();
    const auto ctx = d.desk();
    // The issue pays 100 in cash, the default method, and gives 10. Gifts are not takings, so
    // expected cash is 100 + 50.5 = 150.5 and expected card is 30.
    d.issue(QStringLiteral("S1"), QStringLiteral("1"), yuan(100), yuan(10));
    frontdesk::recharge(ctx, QStringLiteral("S1"), yuan(50.5), 0, QStringLiteral("现金"), {});
    frontdesk::recharge(ctx, QStringLiteral("S1"), yuan(30), yuan(3), QStringLiteral("银行卡"), {});
    // A deduction brings in no money, so it adds nothing to any method's sum.
    frontdesk::deduct(ctx, QStringLiteral("S1"), yuan(20), {});
    // Moved to 21:00 yesterday, before today's 00:00 start, this 7 falls outside the shift.
    d.at(frontdesk::recharge(ctx, QStringLiteral("S1"), yuan(7), 0, QStringLiteral("现金"), {}).serial,
         QDate::currentDate().addDays(-1).toString(Qt::ISODate) + QStringLiteral(" 21:00:00"));
    // Another cashier's 11, and this cashier's 13 at another cash point, are both outside this
    // shift's sums. They later appear as unclosed shifts.
    const auto other = d.as(QStringLiteral("王五"));
    frontdesk::recharge(other, QStringLiteral("S1"), yuan(11), 0, QStringLiteral("现金"), {});
    const auto counter2 = d.as(cashier, QStringLiteral("二号台"));
    frontdesk::recharge(counter2, QStringLiteral("S1"), yuan(13), 0, QStringLiteral("现金"), {});
    return start;
}

// Returns -1 for a missing method, so an absent method fails the comparison instead of reading as
// zero.
store::Cents of(const QList<MethodSum> &sums, const QString &method)
{
    for (const MethodSum &m : sums)
        if (m.method == method)
            return m.expected;
    return -1;
}

} // namespace

void ShiftCloseTest::expectedSumsAreTheCollectionTotals()
{
    testing::Books d;
    const QString start = fillShift(d);
    const QString now = store::nowText();
    // The sums cover this cashier and cash point from the shift start to now.
    const QList<MethodSum> sums = books::shiftTakings(d.store(), cashier, desk, start, now);
    QCOMPARE(of(sums, QStringLiteral("现金")), yuan(150.5));
    QCOMPARE(of(sums, QStringLiteral("银行卡")), yuan(30));
    // The collection totals of the same cashier and shift (its cash points
    // other than this one left out of the journal for the comparison).
    store::Query(d.store(), QStringLiteral("delete from 储值流水表 where 收银点名称<>'前台收银'")).exec();
    // collectionTotals filters by cashier but not by cash point, so the other cash point's rows
    // are deleted first. Every method it reports must then match the close's sum.
    for (const backdesk::MethodTotal &t : backdesk::collectionTotals(d.store(), start, now, cashier))
        QCOMPARE(of(sums, t.method), t.cents);
}

void ShiftCloseTest::shortCountIsStoredAndShownOnce()
{
    testing::Books d;
    const QString start = fillShift(d);
    // The close carries freshly computed expected sums. Each counted figure is then set: cash 5
    // below expected, card exact.
    books::ShiftClose close{cashier, desk, start, books::shiftTakings(d.store(), cashier, desk, start, store::nowText()),
                            QStringLiteral("零钱不足")};
    for (MethodSum &m : close.methods)
        m.counted = m.method == QStringLiteral("现金") ? m.expected - yuan(5) : m.expected;
    QVERIFY(!books::shiftClosed(d.store(), cashier, desk, start));
    // The returned close time must reappear in the list's time column.
    const QString closedAt = books::saveShiftClose(d.store(), close, desk);
    QVERIFY(books::shiftClosed(d.store(), cashier, desk, start));

    // The back office's list: one row per method, cash 5 short.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QStringList fields = books::closeListFields();
    // Columns are looked up by caption, so the test does not depend on the order closeListFields
    // uses.
    const int method = int(fields.indexOf(QStringLiteral("付款方式")));
    const int diff = int(fields.indexOf(QStringLiteral("差额")));
    const QList<QVariantList> rows =
        books::closeList(d.store(), today + QStringLiteral(" 00:00:00"), today + QStringLiteral(" 23:59:59"), cashier, desk);
    QCOMPARE(rows.size(), close.methods.size());
    for (const QVariantList &r : rows)
        QCOMPARE(r.value(diff).toDouble(), r.value(method).toString() == QStringLiteral("现金") ? -5.0 : 0.0);
    QCOMPARE(rows.first().value(int(fields.indexOf(QStringLiteral("结算时间")))).toString(), closedAt);
    // Filters: another cashier or cash point has no close.
    QVERIFY(books::closeList(d.store(), today, today + QStringLiteral(" 23:59:59"), QStringLiteral("王五")).isEmpty());
    QVERIFY(books::closeList(d.store(), today, today + QStringLiteral(" 23:59:59"), {}, QStringLiteral("二号台")).isEmpty());
    // Its operation-log row was written with it.
    QVERIFY(d.log().last().contains(QStringLiteral("差额-5")));

    // A second close of the same shift is refused, with its message, and
    // nothing more is written; the unique index refuses it as well.
    try {
        // Saving the identical close again must throw CloseRefused with AlreadyClosed and the
        // shared refusal text. Reaching QFAIL means the second save was accepted.
        books::saveShiftClose(d.store(), close, desk);
        QFAIL("saved twice");
    } catch (const books::CloseRefused &e) {
        QCOMPARE(e.reason(), books::CloseRefused::Reason::AlreadyClosed);
        QCOMPARE(e.message(), books::textAlreadyClosed());
    }
    // The refusal leaves exactly the first close row.
    QCOMPARE(d.scalar(QStringLiteral("select count(*) from 交班结算表")).toInt(), 1);
    // A raw insert with the same cashier, cash point and shift start hits the unique index and
    // throws DbError, so the rule holds even without saveShiftClose.
    QVERIFY_THROWS_EXCEPTION(store::DbError,
                             store::Query(d.store(), QStringLiteral("insert into 交班结算表 (操作员,收银点名称,班次开始) "
                                                                    "values(:a,:b,:c)"))
                                 .bind(QStringLiteral(":a"), cashier)
                                 .bind(QStringLiteral(":b"), desk)
                                 .bind(QStringLiteral(":c"), start)
                                 .exec());

    // The received totals: cash 5 short where the shift was closed; the
    // other cashier's and the other cash point's shifts named as not closed.
    const QString from = start, to = store::nowText();
    // Receivable per method comes from collectionTotals over all cashiers and cash points,
    // including the two unclosed shifts.
    QList<QPair<QString, store::Cents>> receivable;
    for (const backdesk::MethodTotal &t : backdesk::collectionTotals(d.store(), from, to))
        receivable.append({t.method, t.cents});
    // Closed shifts count at their counted figures and the rest at receivable. Received minus
    // receivable is therefore -5 in cash and 0 for the other methods.
    const books::CountedTotals counted = books::countedTotals(d.store(), from, to, receivable);
    for (const books::MethodTotals &m : counted.methods)
        QCOMPARE(m.received - m.receivable, m.method == QStringLiteral("现金") ? -yuan(5) : 0);
    // The two unclosed shifts are 王五's and the one at 二号台, and the joined entries name both.
    QCOMPARE(counted.unclosed.size(), 2);
    QVERIFY(counted.unclosed.join(QLatin1Char(' ')).contains(QStringLiteral("王五")));
    QVERIFY(counted.unclosed.join(QLatin1Char(' ')).contains(QStringLiteral("二号台")));
    // With a bill type chosen the received totals repeat the receivable.
    const books::CountedTotals typed = books::countedTotals(d.store(), from, to, receivable, {}, QStringLiteral("充值"));
    for (const books::MethodTotals &m : typed.methods)
        QCOMPARE(m.received, m.receivable);
}

void ShiftCloseTest::changedTakingsAreNotSaved()
{
    testing::Books d;
    const QString start = fillShift(d);
    // The expected sums are captured here, the way a screen would have shown them.
    books::ShiftClose close{cashier, desk, start, books::shiftTakings(d.store(), cashier, desk, start, store::nowText()), {}};
    // A recharge after the sums were shown.
    frontdesk::recharge(d.desk(), QStringLiteral("S1"), yuan(1), 0, QStringLiteral("现金"), {});
    try {
        // The save finds the takings changed and throws with reason Changed. Neither a close row
        // nor a detail row is written.
        books::saveShiftClose(d.store(), close, desk);
        QFAIL("saved with stale sums");
    } catch (const books::CloseRefused &e) {
        QCOMPARE(e.reason(), books::CloseRefused::Reason::Changed);
    }
    QVERIFY(!books::shiftClosed(d.store(), cashier, desk, start));
    QCOMPARE(d.scalar(QStringLiteral("select count(*) from 交班结算明细表")).toInt(), 0);

    // Before the business hour today's shift has not begun: no close.
    const QString later = QDate::currentDate().addDays(1).toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    try {
        // Even with no methods, a start later than now is refused as NotStarted, with a message
        // naming that start.
        books::saveShiftClose(d.store(), {cashier, desk, later, {}, {}}, desk);
        QFAIL("closed a shift not begun");
    } catch (const books::CloseRefused &e) {
        QCOMPARE(e.reason(), books::CloseRefused::Reason::NotStarted);
        QCOMPARE(e.message(), books::textNotStarted(later));
    }
    QCOMPARE(d.scalar(QStringLiteral("select count(*) from 交班结算表")).toInt(), 0);
}

void ShiftCloseTest::olderDataSetGetsTablesAndRights()
{
    // Only data folders can be copied and reopened here, so the test skips on a server.
    if (testing::onServer())
        QSKIP("data sets on a server start at a later data version: only data folders were written by versions 1 and 2");
    // The lambda builds a data set, strips what later versions added, copies its files into a kept
    // temporary folder and returns that path. The Books object is destroyed before the copy is
    // reopened.
    const QString folder = [] {
        testing::Books d;
        // As written before the shift close and the two rights existed.
        for (const char *sql : {"drop table 数据版本表", "drop table 交班结算明细表", "drop table 交班结算表", "drop index 储值流水表_余额",
                                "alter table 用户表 drop column 交班结算", "alter table 用户表 drop column 预收款余额"})
            store::Query(d.store(), QString::fromUtf8(sql)).exec();
        QTemporaryDir keep;
        // The folder must outlive its QTemporaryDir, so it is removed by hand at the end.
        keep.setAutoRemove(false);
        for (const store::DataFile &f : store::dataFiles()) {
            const QString to = QDir(keep.path()).filePath(QString::fromUtf8(f.path));
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(QDir(d.folder()).filePath(QString::fromUtf8(f.path)), to);
        }
        return keep.path();
    }();
    {
        // Opening the copy brings it up to date. The system-defined user's two new right columns
        // read -1, and shiftClosed runs against the close tables and finds nothing.
        store::Store s(folder);
        store::Query q(s, QStringLiteral("select 交班结算, 预收款余额 from 用户表 where 系统内定<>0"));
        q.exec();
        QCOMPARE(q.text(QStringLiteral("交班结算")), QStringLiteral("-1"));
        QCOMPARE(q.text(QStringLiteral("预收款余额")), QStringLiteral("-1"));
        QVERIFY(!books::shiftClosed(s, cashier, desk, QStringLiteral("2026-01-01 08:00:00")));
    }
    QDir(folder).removeRecursively();
}

void ShiftCloseTest::version2DataSetGetsTheCashPointInTheTotalsIndex()
{
    if (testing::onServer())
        QSKIP("data sets on a server start at a later data version: only data folders were written by versions 1 and 2");
    const auto indexColumns = [](store::Store &s) {
        QStringList cols;
        store::Query q(s, QStringLiteral("select name from pragma_index_info('储值流水表_收款')"));
        for (const QVariantList &r : q.execValues().values())
            cols << r.value(0).toString();
        return cols.join(u',');
    };
    const QString folder = [&] {
        // The version table is set to 2, and the index is recreated with only the five older
        // columns.
        testing::Books d;
        // As written by data version 2: the index without the cash point.
        for (const char *sql : {"delete from 数据版本表", "insert into 数据版本表 (数据版本,程序版本) values(2,'2')",
                                "drop index 储值流水表_收款",
                                "create index 储值流水表_收款 on 储值流水表(收银时间, 付款方式, 充值金额, 收银员, 标志)"})
            store::Query(d.store(), QString::fromUtf8(sql)).exec();
        QTemporaryDir keep;
        keep.setAutoRemove(false);
        for (const store::DataFile &f : store::dataFiles()) {
            const QString to = QDir(keep.path()).filePath(QString::fromUtf8(f.path));
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(QDir(d.folder()).filePath(QString::fromUtf8(f.path)), to);
        }
        return keep.path();
    }();
    {
        // Reopening adds the cash point as the sixth index column and records the current schema
        // version.
        store::Store s(folder);
        QCOMPARE(indexColumns(s), QStringLiteral("收银时间,付款方式,充值金额,收银员,标志,收银点名称"));
        QCOMPARE(store::recordedSchemaVersion(s), store::schemaVersion);
    }
    QDir(folder).removeRecursively();
}

void ShiftCloseTest::longListOfUnclosedShiftsIsCut()
{
    // countedNote reads only the unclosed list here. The loop adds five more entries than
    // unclosedNamed, with two-digit days from the 1st.
    books::CountedTotals totals;
    for (int i = 1; i <= books::unclosedNamed + 5; ++i)
        totals.unclosed << QStringLiteral("2026-03-%1 08:00 张三（前台收银）").arg(i, 2, 10, QLatin1Char('0'));
    // The note names the first unclosedNamed entries, leaves out the rest and ends with the full
    // count.
    const QString note = books::countedNote(totals, false);
    QVERIFY2(note.contains(totals.unclosed.at(books::unclosedNamed - 1)), qPrintable(note));
    QVERIFY2(!note.contains(totals.unclosed.at(books::unclosedNamed)), qPrintable(note));
    QVERIFY2(note.endsWith(QStringLiteral("共%1个班次未交班结算。").arg(totals.unclosed.size())), qPrintable(note));
    // A short list is named whole.
    totals.unclosed = totals.unclosed.mid(0, 2);
    // With two entries, the note is the fixed lead text, then both entries joined by a full-width
    // semicolon, then a full stop.
    QCOMPARE(books::countedNote(totals, false),
             QStringLiteral("实收总额：已交班结算的班次按清点金额计，其余按应收计。未交班结算：") + totals.unclosed.join(QStringLiteral("；"))
                 + QStringLiteral("。"));
}

void ShiftCloseTest::shiftsOfAPeriod_data()
{
    // Each shift as "start|from|to".
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QTime>("hour");
    QTest::addColumn<QStringList>("spans");
    // Hour 08:00, period 03-01 07:00 to 03-02 09:00. The first span belongs to the shift started
    // 02-28 08:00 but begins at from. The middle shift is whole, and the last is cut off at to.
    QTest::newRow("begins before the hour, ends within a shift")
        << "2026-03-01 07:00:00" << "2026-03-02 09:00:00" << QTime(8, 0)
        << QStringList{"2026-02-28 08:00:00|2026-03-01 07:00:00|2026-03-01 07:59:59",
                       "2026-03-01 08:00:00|2026-03-01 08:00:00|2026-03-02 07:59:59",
                       "2026-03-02 08:00:00|2026-03-02 08:00:00|2026-03-02 09:00:00"};
    // With hour 08:30, an end of 03-02 08:30:00 falls on the next shift's first second, giving a
    // one-second span whose from and to are equal.
    QTest::newRow("ends on the next shift's first second")
        << "2026-03-01 08:30:00" << "2026-03-02 08:30:00" << QTime(8, 30)
        << QStringList{"2026-03-01 08:30:00|2026-03-01 08:30:00|2026-03-02 08:29:59",
                       "2026-03-02 08:30:00|2026-03-02 08:30:00|2026-03-02 08:30:00"};
    // With hour 00:00, a full calendar day is exactly one whole shift.
    QTest::newRow("midnight") << "2026-03-01 00:00:00" << "2026-03-01 23:59:59" << QTime(0, 0)
                              << QStringList{"2026-03-01 00:00:00|2026-03-01 00:00:00|2026-03-01 23:59:59"};
    // An end before its start gives no spans.
    QTest::newRow("end before start") << "2026-03-02 00:00:00" << "2026-03-01 00:00:00" << QTime(8, 0) << QStringList{};
}

void ShiftCloseTest::shiftsOfAPeriod()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QTime, hour);
    QFETCH(QStringList, spans);
    QStringList got;
    // Each span is flattened to start|from|to, the format used in the data rows.
    for (const books::ShiftSpan &s : books::shiftSpans(from, to, hour))
        got << s.start + u'|' + s.from + u'|' + s.to;
    QCOMPARE(got, spans);
}

QTEST_GUILESS_MAIN(ShiftCloseTest)
#include "tst_shiftclose.moc"
