// The back office's operations without a window: the member browser's list
// statements run against a small data set whose answers are known, the
// totals per card type, the audit mark, the collection totals and the name
// lists of the drop-downs.
#include "listdata.h"
#include "records/nameops.h"

#include "browser/browserops.h"
#include "log/logops.h"
#include "statistics/statisticsops.h"

#include "records/memberrecord.h"
#include "store/query.h"
#include "store/store.h"

#include <QTest>

#include <functional>

using namespace backdesk;
using namespace backdesk::browser;

namespace {

// The default one-day range, both ends inclusive to the second. K1 to K3 were created on
// 2026-03-01 and fall inside it, K4 (February) and K5 (2026-03-02) fall outside.
const QString dayFrom = QStringLiteral("2026-03-01 00:00:00");
const QString dayTo = QStringLiteral("2026-03-01 23:59:59");

// Runs a list statement as the grid would and gives the own numbers of its
// rows (the keys where it shows none), sorted; checks on the way that the key column is unique per row.
QStringList ownNumbers(store::Store &s, const PagedStatement &st)
{
    store::Query q(s, st.sql);
    for (const auto &[name, value] : st.binds)
        q.bind(name, value);
    q.exec();
    QStringList out, keys;
    for (int i = 0; i < q.size(); ++i) {
        // A row that carries 自编号 gives its own number. Otherwise the text of the statement's key
        // column stands in, as for the fund record, whose expected values are K1's journal serials
        // "1" and "2".
        out << (q.row(i).contains(QStringLiteral("自编号")) ? q.text(QStringLiteral("自编号"), i)
                                                             : q.text(st.key, i));
        keys << q.row(i).value(st.key).toString();
    }
    // Only the key column has to be unique. Own numbers may repeat: two recharge rows of K3 both
    // give "AX2".
    keys.removeDuplicates();
    if (keys.size() != q.size())
        qWarning("key column %s is not unique", qPrintable(st.key));
    // Sorting makes the comparison independent of the statement's ORDER BY; the caller sorts the
    // expected list as well.
    out.sort();
    // On duplicate keys, a single marker entry is returned instead of the numbers, so the case
    // fails and its message names the problem.
    return keys.size() == q.size() ? out : QStringList{QStringLiteral("duplicate keys")};
}

// The day range plus one search pair. Callers set the status, type or any-time flags on the copy
// afterwards.
MemberFilter members(const QString &field, const QString &text)
{
    MemberFilter f;
    f.from = dayFrom;
    f.to = dayTo;
    f.search = qMakePair(field, text);
    return f;
}

// membersStatement yields no statement for a rejected search column. qFatal stops the whole run
// here, because a case without a statement has nothing to execute.
PagedStatement must(const std::optional<PagedStatement> &st)
{
    if (!st)
        qFatal("no statement");
    return *st;
}

// The statement must use :k. The result is the first column of the first row, or an empty QString
// when no row matches.
QString value(store::Store &s, const QString &sql, const QString &key)
{
    store::Query q(s, sql);
    q.bind(QStringLiteral(":k"), key).exec();
    return q.empty() ? QString() : q.row().value(0).toString();
}

} // namespace

class OpsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void browserLists();
    void searchFieldOutsideTheList();
    void totalsPerTypeBeforeTheCutoff();
    void audit_data();
    void audit();
    void collectionTotals_data();
    void collectionTotals();
    void namesInTheOrderSetUp();
    void operationLogListsEveryRow();

private:
    // Built afresh in init and dropped in cleanup, so the writes of one test never reach the next.
    std::unique_ptr<testing::DataSet> data;
};

void OpsTest::init()
{
    // The own numbers hold "_" and "\" on purpose, so that LIKE wildcards and escapes in the
    // search text are exercised.
    data = std::make_unique<testing::DataSet>();
    store::Store &s = data->store();
    testing::addMember(s, "K1", "A01", {{"生日月份", "03"}, {"生日日期", "05"}, {"创建时间", "2026-03-01 10:00:00"}});
    testing::addMember(s, "K2", "A_2",
                       {{"状态", "已挂失"}, {"生日月份", "12"}, {"生日日期", "20"}, {"创建时间", "2026-03-01 11:00:00"}});
    // K3 is the only counted card and the only audited member, since -1 is stored as the flag. It
    // is also expired, with a birthday on 03-25.
    testing::addMember(s, "K3", "AX2",
                       {{"协议名称", "普通记次卡"}, {"状态", "已过期"}, {"已稽核", -1}, {"生日月份", "03"},
                        {"生日日期", "25"}, {"创建时间", "2026-03-01 12:00:00"}});
    // K4's own number has a backslash and lies outside the day range, so only an any-time search
    // can find it. It is the only member given an amount.
    testing::addMember(s, "K4", "B\\1", {{"创建时间", "2026-02-01 10:00:00"}, {"金额", 7.5}});
    testing::addMember(s, "K5", "C01", {{"创建时间", "2026-03-02 09:00:00"}});
    testing::addJournal(s, 1, "K1", "充值", "2026-03-01 10:00:00");
    testing::addJournal(s, 2, "K1", "消费", "2026-03-01 10:30:00");
    // Journal 3 is the only audited row, and journal 5 lies in the year 2000. Wide ranges see K3's
    // recharges twice.
    testing::addJournal(s, 3, "K3", "充值", "2026-03-01 12:00:00", {{"已稽核", -1}});
    testing::addJournal(s, 4, "K4", "充值", "2026-02-01 10:00:00");
    testing::addJournal(s, 5, "K3", "充值", "2000-06-01 10:00:00");
    // Only D1's deletion time falls in the day range; D2 was deleted the next day.
    testing::insertRow(s, "会员历史表", {{"卡号", "D1"}, {"自编号", "D01"}, {"删除时间", "2026-03-01 09:00:00"}});
    testing::insertRow(s, "会员历史表", {{"卡号", "D2"}, {"自编号", "D02"}, {"删除时间", "2026-03-02 09:00:00"}});
}

void OpsTest::cleanup()
{
    data.reset();
}

void OpsTest::browserLists()
{
    const QString all = allTypes;
    const QString counted = QStringLiteral("普通记次卡");
    // With the time filter off, "\" must match literally. K4's B\1 is then the only hit.
    MemberFilter anyTime = members("自编号", "\\");
    anyTime.anyTime = true;
    // Each copy shares the empty search and the day range and gets exactly one extra condition
    // below.
    MemberFilter lost = members("自编号", ""), expired = lost, unaudited = lost, typed = lost, shift = lost;
    lost.lost = true;
    expired.expired = true;
    unaudited.unaudited = true;
    typed.type = counted;
    shift.type = counted; // the shift query looks at no type and no text
    shift.search.reset();

    // Each case builds its statement lazily against the current store, and the expected own
    // numbers are compared after sorting. For example, "not audited" drops K3 because of its -1
    // flag and keeps A01 and A_2. "underscore" would match every member if "_" stayed a wildcard.
    const struct {
        const char *name;
        std::function<PagedStatement()> statement;
        QStringList expected;
    } cases[] = {
        {"members created in the range", [&] { return must(membersStatement(data->store().dialect(), members("自编号", ""))); },
         {"AX2", "A01", "A_2"}},
        {"underscore matches only itself", [&] { return must(membersStatement(data->store().dialect(), members("自编号", "_"))); },
         {"A_2"}},
        {"backslash matches only itself, any time", [&] { return must(membersStatement(data->store().dialect(), anyTime)); }, {"B\\1"}},
        {"lost cards", [&] { return must(membersStatement(data->store().dialect(), lost)); }, {"A_2"}},
        {"expired cards", [&] { return must(membersStatement(data->store().dialect(), expired)); }, {"AX2"}},
        {"not audited", [&] { return must(membersStatement(data->store().dialect(), unaudited)); }, {"A01", "A_2"}},
        {"card type", [&] { return must(membersStatement(data->store().dialect(), typed)); }, {"AX2"}},
        {"shift query ignores the type", [&] { return must(membersStatement(data->store().dialect(), shift)); }, {"AX2", "A01", "A_2"}},
        {"birthday search by name column", [&] { return must(membersStatement(data->store().dialect(), members("生日月份", "12"))); },
         {"A_2"}},
        {"new cards: only members with journal rows", [&] { return newCardsStatement(data->store().dialect(), dayFrom, dayTo, all, {}); },
         {"AX2", "A01"}},
        {"new cards: own number and type", [&] { return newCardsStatement(data->store().dialect(), dayFrom, dayTo, counted, "X"); },
         {"AX2"}},
        {"recharges of a day",
         [&] { return journalStatement(data->store().dialect(), Journal::Recharges, dayFrom, dayTo, all, {}, false); }, {"AX2", "A01"}},
        {"recharges not audited",
         [&] { return journalStatement(data->store().dialect(), Journal::Recharges, dayFrom, dayTo, all, {}, true); }, {"A01"}},
        {"consumptions of a day",
         [&] { return journalStatement(data->store().dialect(), Journal::Consumptions, dayFrom, dayTo, all, {}, false); }, {"A01"}},
        {"recharges over years read without the time index",
         [&] {
             // From 2000, journals 1, 3, 4 and 5 are all recharges in range. K3 owns 3 and 5,
             // hence AX2 twice, with A01 and B\1.
             return journalStatement(data->store().dialect(), Journal::Recharges, "2000-01-01 00:00:00", dayTo, all, {}, false);
         },
         {"AX2", "AX2", "A01", "B\\1"}},
        {"recharges over six weeks",
         [&] {
             // Starting on 2026-01-20 drops journal 5 from 2000 but keeps K4's February recharge.
             return journalStatement(data->store().dialect(), Journal::Recharges, "2026-01-20 00:00:00", dayTo, all, {}, false);
         },
         {"AX2", "A01", "B\\1"}},
        {"recharges by own number with a wildcard",
         [&] { return journalStatement(data->store().dialect(), Journal::Recharges, "2000-01-01 00:00:00", dayTo, all, "%", false); },
         {}},
        {"birthdays in March", [&] { return birthdaysStatement(data->store().dialect(), "03", {}, {}, all); }, {"AX2", "A01"}},
        {"birthdays in March, days 01 to 10", [&] { return birthdaysStatement(data->store().dialect(), "03", "01", "10", all); }, {"A01"}},
        {"birthdays, one day bound only is no range", [&] { return birthdaysStatement(data->store().dialect(), "03", "01", {}, all); },
         {"AX2", "A01"}},
        {"birthdays of a type", [&] { return birthdaysStatement(data->store().dialect(), "03", {}, {}, counted); }, {"AX2"}},
        {"deleted in the range", [&] { return deletedStatement(dayFrom, dayTo); }, {"D01"}},
        {"fund record of one member", [&] { return fundRecordStatement("A01"); }, {"1", "2"}},
    };
    for (const auto &c : cases) {
        QStringList expected = c.expected;
        expected.sort();
        // The case name and the numbers actually returned go into the failure message, so a
        // failing case shows what came back.
        const QStringList got = ownNumbers(data->store(), c.statement());
        QVERIFY2(got == expected, qPrintable(QString::fromUtf8(c.name) + QStringLiteral(": ") + got.join(',')));
    }
}

void OpsTest::searchFieldOutsideTheList()
{
    // The search column is spliced into the statement: only the list's names
    // are taken.
    QVERIFY(!membersStatement(data->store().dialect(), members("id=1 or 1", "")));
    // A plausible column name that is not in the list is refused just like injected text.
    QVERIFY(!membersStatement(data->store().dialect(), members("口令", "")));
    // Every offered search field must yield a statement.
    for (const QString &field : searchFields())
        QVERIFY(membersStatement(data->store().dialect(), members(field, "")));
}

void OpsTest::totalsPerTypeBeforeTheCutoff()
{
    // Before 2026-03-02 (K5 of that morning is not counted): three stored-value
    // cards, two of them in use; one counted card, expired.
    const Totals t = totalsPerType(data->store(), QStringLiteral("2026-03-02"));
    // Columns are found by name, so their order in the result does not matter. The next check
    // catches a missing one.
    const int type = int(t.columns.indexOf(QStringLiteral("协议名称")));
    const int count = int(t.columns.indexOf(QStringLiteral("总张数")));
    const int valid = int(t.columns.indexOf(QStringLiteral("有效张数")));
    const int balance = int(t.columns.indexOf(QStringLiteral("有效金额")));
    QVERIFY(type >= 0 && count >= 0 && valid >= 0 && balance >= 0);
    QCOMPARE(t.rows.size(), 2);
    QCOMPARE(t.rows[0][type].toString(), QStringLiteral("普通储值卡"));
    // Stored-value cards before the cutoff: K1, K2 and K4, which makes 3. Valid: K1 and K4, which
    // makes 2, since K2 is lost.
    QCOMPARE(t.rows[0][count].toInt(), 3);
    QCOMPARE(t.rows[0][valid].toInt(), 2);
    // Only K4 was given an amount, so the balance of the valid cards is 7.5.
    QCOMPARE(t.rows[0][balance].toDouble(), 7.5);
    QCOMPARE(t.rows[1][type].toString(), QStringLiteral("普通记次卡"));
    QCOMPARE(t.rows[1][count].toInt(), 1);
    QVERIFY(t.rows[1][valid].isNull()); // no card of the type in use
    // A cutoff before every creation time yields no type rows at all.
    QVERIFY(totalsPerType(data->store(), QStringLiteral("2026-01-01")).rows.isEmpty());
}

void OpsTest::audit_data()
{
    // One row per case: member or journal row, its key, whether to set or clear the mark, what the
    // list showed, the expected return of setAudit, and the stored flag afterwards.
    QTest::addColumn<bool>("member");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<bool>("shownAudited");
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("auditedAfter");
    QTest::newRow("mark a member") << true << "K1" << true << false << true << true;
    // K3 starts audited (-1), so clearing it while the list shows it audited succeeds.
    QTest::newRow("clear a member shown audited") << true << "K3" << false << true << true << false;
    // Audited at another desk after the list was read: the row shown
    // unaudited keeps its mark.
    QTest::newRow("clear a member shown unaudited") << true << "K3" << false << false << false << true;
    // Journal 1 starts unaudited and journal 3 audited, mirroring the member cases.
    QTest::newRow("mark a journal row") << false << "1" << true << false << true << true;
    QTest::newRow("clear a journal row shown audited") << false << "3" << false << true << true << false;
    QTest::newRow("clear a journal row shown unaudited") << false << "3" << false << false << false << true;
}

void OpsTest::audit()
{
    QFETCH(bool, member);
    QFETCH(QString, key);
    QFETCH(bool, mark);
    QFETCH(bool, shownAudited);
    QFETCH(bool, done);
    QFETCH(bool, auditedAfter);
    store::Store &s = data->store();
    // The shownAudited argument is what the grid displayed. The result tells whether the row was
    // changed.
    QCOMPARE(setAudit(s, member ? AuditRow::Member : AuditRow::Journal, key, mark, shownAudited, "审核员"), done);
    // The table and key column follow the row kind; the key is bound as :k by value().
    const QString where = member ? QStringLiteral(" from 会员表 where 卡号=:k") : QStringLiteral(" from 储值流水表 where 流水号=:k");
    // Flags are stored as -1 as well as 1, so the comparison goes through store::isTrue rather
    // than a fixed number.
    QCOMPARE(store::isTrue(value(s, "select 已稽核" + where, key)), auditedAfter);
    // The auditor's name is checked only when a mark was actually written.
    if (done && mark)
        QCOMPARE(value(s, "select 稽核人" + where, key), QStringLiteral("审核员"));
}

void OpsTest::collectionTotals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cashier");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected"); // method=cents, ordered by method
    // A shift from 08:00 to 08:00 the next day, with both boundary seconds included.
    const QString from = QStringLiteral("2026-04-01 08:00:00"), to = QStringLiteral("2026-04-02 08:00:00");
    // Cash: rows 11 (10.1, at the start), 12 (0.2, at the end) and 17 (0.1) give 10.4, i.e. 1040
    // cents. Row 15 at 07:59:59 is outside. Bank card: row 13, 500; row 18 at 08:00:01 is outside.
    // Alipay: row 19, 30. Consumption row 14 and row 16 with its empty method add nothing.
    QTest::newRow("whole shift, both bounds counted")
        << from << to << "" << "" << QStringList{"支付宝=30", "现金=1040", "银行卡=500"};
    // 张三's rows in range are 12 (cash, 20 cents) and 13 (bank card, 500); row 18 lies past the
    // end.
    QTest::newRow("one cashier") << from << to << "张三" << "" << QStringList{"现金=20", "银行卡=500"};
    // Only row 12 has the 新开卡 flag: 20 cents in cash.
    QTest::newRow("one bill type") << from << to << "" << "新开卡" << QStringList{"现金=20"};
    // An empty period yields an empty list, not zero rows per method.
    QTest::newRow("nothing in the period") << "2026-05-01 00:00:00" << "2026-05-02 00:00:00" << "" << ""
                                           << QStringList{};
}

void OpsTest::collectionTotals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, cashier);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    store::Store &s = data->store();
    // Every row belongs to card K1. The cashier is added to the extra columns given for each row.
    auto row = [&](int serial, const char *flag, const char *at, const char *cashierName, const QVariantMap &more) {
        QVariantMap m = more;
        m.insert(QStringLiteral("收银员"), QString::fromUtf8(cashierName));
        testing::addJournal(s, serial, "K1", QString::fromUtf8(flag), QString::fromUtf8(at), m);
    };
    row(11, "充值", "2026-04-01 08:00:00", "管理员", {{"付款方式", "现金"}, {"充值金额", 10.1}});
    row(12, "新开卡", "2026-04-02 08:00:00", "张三", {{"付款方式", "现金"}, {"充值金额", 0.2}});
    row(13, "充值", "2026-04-01 12:00:00", "张三", {{"付款方式", "银行卡"}, {"充值金额", 5}});
    row(14, "消费", "2026-04-01 12:30:00", "张三", {{"消费额", -3}});
    row(15, "充值", "2026-04-01 07:59:59", "管理员", {{"付款方式", "现金"}, {"充值金额", 100}});
    row(16, "误收", "2026-04-01 13:00:00", "管理员", {{"付款方式", ""}, {"充值金额", 50}});
    row(17, "充值", "2026-04-01 13:00:00", "管理员", {{"付款方式", "现金"}, {"充值金额", 0.1}});
    row(18, "充值", "2026-04-02 08:00:01", "张三", {{"付款方式", "银行卡"}, {"充值金额", 7}});
    row(19, "充值", "2026-04-01 14:00:00", "管理员", {{"付款方式", "支付宝"}, {"充值金额", 0.3}});
    QStringList got;
    // Totals come back as whole cents. The fractions 10.1, 0.2 and 0.1 must sum to exactly 1040.
    for (const MethodTotal &t : backdesk::collectionTotals(s, from, to, cashier, type))
        got << QStringLiteral("%1=%2").arg(t.method).arg(t.cents);
    QCOMPARE(got, expected);
}

void OpsTest::namesInTheOrderSetUp()
{
    store::Store &s = data->store();
    const QStringList types = records::cardTypeNames(s);
    QVERIFY(types.contains(QStringLiteral("普通储值卡")));
    testing::insertRow(s, "会员类型表", {{"卡名称", "A卡"}});
    // A newly added type is appended last and the earlier names keep their order.
    QCOMPARE(records::cardTypeNames(s), types + QStringList{QStringLiteral("A卡")});

    const QStringList cashiers = cashierNames(s);
    QVERIFY(!cashiers.isEmpty());
    data->addOperator(QStringLiteral("a1"), QStringLiteral("p"), QStringLiteral("阿一"));
    // The new operator's name, 阿一, appears after the existing cashiers.
    QCOMPARE(cashierNames(s), cashiers + QStringList{QStringLiteral("阿一")});
}

void OpsTest::operationLogListsEveryRow()
{
    store::Store &s = data->store();
    const PagedStatement st = operationLogStatement();
    // The count is taken before the insert, so the check does not depend on how many log rows the
    // data set starts with.
    store::Query before(s, QStringLiteral("select count(*) from 操作日志表"));
    before.exec();
    testing::insertRow(s, "操作日志表", {{"事件描述", "测试"}});
    store::Query q(s, st.sql);
    q.exec();
    // The statement is run without paging binds and must return every row, the new one included.
    QCOMPARE(q.size(), before.row().value(0).toInt() + 1);
    // The last row must carry the statement's key column.
    QVERIFY(q.row(q.size() - 1).contains(st.key));
}

QTEST_MAIN(OpsTest)
#include "tst_ops.moc"
