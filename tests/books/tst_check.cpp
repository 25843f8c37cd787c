// The data check: a clean data set gives nothing (and checkdata exits 0); a
// data set with one fault of each kind planted gives each, named and
// measured.
#include "bookfixture.h"

#include "books/checkops.h"
#include "records/standing.h"

#include <QProcess>
#include <QtTest>

using books::FindingKind;
using testing::yuan;

class CheckTest : public QObject {
    Q_OBJECT
private slots:
    void cleanDataSetHasNoFinding();
    void plantedFaultsAreFound();
    void deletedAndClearedRowsAreNotFaults();
    void cancelStopsTheCheck();
};

namespace {

// The usual day of a shop: cards of both kinds and every operation.
void fill(testing::Books &d)
{
    const auto ctx = d.desk();
    d.issue(QStringLiteral("A1"), QStringLiteral("1"), yuan(100), yuan(20));
    frontdesk::deduct(ctx, QStringLiteral("A1"), yuan(30.5), {});
    frontdesk::correctMischarge(ctx, QStringLiteral("A1"), yuan(5), QStringLiteral("2"));
    frontdesk::recharge(ctx, QStringLiteral("A1"), yuan(50), yuan(10), QStringLiteral("银行卡"), {});
    d.issue(QStringLiteral("B1"), QStringLiteral("2"), yuan(80), 0);
    frontdesk::deduct(ctx, QStringLiteral("B1"), yuan(80), {});
    d.issueCount(QStringLiteral("C1"), QStringLiteral("3"), yuan(100), 10);
    frontdesk::deductUses(ctx, QStringLiteral("C1"), 4, {});
    frontdesk::rechargeUses(ctx, QStringLiteral("C1"), 5, yuan(40), QStringLiteral("现金"), {});
    frontdesk::correctUses(ctx, QStringLiteral("C1"), 1, QStringLiteral("8"));
}

int runTool(const QString &folder, QString *output = nullptr)
{
    QProcess p;
    const store::Location where = testing::place(folder);
    p.start(QStringLiteral(CHECKDATA), where.isServer() ? QStringList{QStringLiteral("--server"), where.server}
                                                        : QStringList{QStringLiteral("--data"), folder});
    p.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

const books::Finding *find(const books::CheckResult &r, FindingKind kind, const QString &card,
                           const QString &item = {})
{
    for (const books::Finding &f : r.findings)
        if (f.kind == kind && (card.isEmpty() || f.card == card || f.ownNumber == card)
            && (item.isEmpty() || f.item == item))
            return &f;
    return nullptr;
}

void exec(testing::Books &d, const QString &sql)
{
    store::Query(d.store(), sql).exec();
}

} // namespace

void CheckTest::cleanDataSetHasNoFinding()
{
    testing::Books d;
    fill(d);
    const books::CheckResult r = books::checkData(d.store());
    QVERIFY2(r.findings.isEmpty(), qPrintable(books::kindText(r.findings.value(0).kind) + r.findings.value(0).item));
    QCOMPARE(r.members, 3);
    QCOMPARE(r.journalRows, qint64(10));
    QVERIFY(r.clean());
    QString out;
    QCOMPARE(runTool(d.folder(), &out), 0);
    QVERIFY(out.contains(QStringLiteral("发现0处错误")));
}

void CheckTest::plantedFaultsAreFound()
{
    testing::Books d;
    fill(d);
    const qint64 last = d.scalar(QStringLiteral("select max(流水号) from 储值流水表")).toLongLong();
    // The indexes that keep numbers unique go, as in a data set written
    // without them.
    exec(d, QStringLiteral("drop index 储值流水表_流水号"));
    exec(d, QStringLiteral("drop index 会员表_自编号"));
    exec(d, QStringLiteral("drop index 会员表_卡号"));
    // A's balance 1.25 too high; B below zero (its totals say so too);
    // C with uses below zero.
    exec(d, QStringLiteral("update 会员表 set 金额=金额+1.25 where 卡号='A1'"));
    exec(d, QStringLiteral("update 会员表 set 金额=-5 where 卡号='B1'"));
    exec(d, QStringLiteral("update 会员表 set 有效次数=-2 where 卡号='C1'"));
    // Serial last+1 missing, last+2 twice, last+3 on a card nobody has,
    // last+5 above the counter (last+4).
    auto row = [&](qint64 serial, const QString &card, double amount) {
        store::Query(d.store(), QStringLiteral("insert into 储值流水表 (流水号,会员卡号,标志,充值金额,付款方式) "
                                               "values(:lsh,:kh,'修改',:je,'现金')"))
            .bind(QStringLiteral(":lsh"), serial)
            .bind(QStringLiteral(":kh"), card)
            .bind(QStringLiteral(":je"), amount)
            .exec();
    };
    row(last + 2, QStringLiteral("C1"), 0);
    row(last + 2, QStringLiteral("C1"), 0);
    row(last + 3, QStringLiteral("NOCARD"), 12.5);
    row(last + 4, QStringLiteral("C1"), 0);
    row(last + 5, QStringLiteral("C1"), 0);
    exec(d, QStringLiteral("update 系统参数表 set 流水号='%1'").arg(last + 4));
    // B's own number given to A as well, and a second member row for A's card.
    exec(d, QStringLiteral("update 会员表 set 自编号='2' where 卡号='A1'"));
    exec(d, QStringLiteral("insert into 会员表 (卡号,自编号,金额) values('C1','9',0)"));

    const books::CheckResult r = books::checkData(d.store());
    struct Case {
        FindingKind kind;
        QString card, item, difference;
    } cases[] = {
        {FindingKind::Totals, QStringLiteral("A1"), QStringLiteral("金额"), QStringLiteral("1.25")},
        {FindingKind::Totals, QStringLiteral("B1"), QStringLiteral("金额"), QStringLiteral("-5")},
        {FindingKind::NegativeBalance, QStringLiteral("B1"), {}, QStringLiteral("-5")},
        {FindingKind::NegativeUses, QStringLiteral("C1"), {}, QStringLiteral("-2")},
        {FindingKind::SerialMissing, QString::number(last + 1), {}, QStringLiteral("1")},
        {FindingKind::SerialRepeated, QString::number(last + 2), {}, QStringLiteral("1")},
        {FindingKind::OrphanRows, QStringLiteral("NOCARD"), {}, QStringLiteral("1")},
        {FindingKind::SerialAbove, QString::number(last + 5), {}, QStringLiteral("-1")},
        {FindingKind::OwnNumberTwice, QStringLiteral("2"), {}, QStringLiteral("1")},
        {FindingKind::CardNumberTwice, QStringLiteral("C1"), {}, QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        const books::Finding *f = find(r, c.kind, c.card, c.item);
        QVERIFY2(f, qPrintable(books::kindText(c.kind) + QLatin1Char(' ') + c.card));
        QCOMPARE(f->difference, c.difference);
        QVERIFY(f->fault);
    }
    // The orphan rows are measured in money too.
    QCOMPARE(find(r, FindingKind::OrphanRows, QStringLiteral("NOCARD"))->note, QStringLiteral("金额合计12.5"));
    // Every finding reaches the list with its kind's name.
    const QList<QVariantList> rows = books::findingRows(r);
    QCOMPARE(rows.size(), r.findings.size());
    QVERIFY(std::any_of(rows.cbegin(), rows.cend(),
                        [](const QVariantList &v) { return v.value(0).toString() == QStringLiteral("流水号大于计数器"); }));
    // The check changed nothing, and the tool reports the faults.
    QCOMPARE(d.scalar(QStringLiteral("select 金额 from 会员表 where 卡号='B1'")).toDouble(), -5.0);
    QCOMPARE(runTool(d.folder()), 1);
}

void CheckTest::deletedAndClearedRowsAreNotFaults()
{
    testing::Books d;
    fill(d);
    // B deleted (its rows go, leaving a gap), then a row of B planted again
    // as an older version might have left it.
    const records::Actor by{records::Desk::Back, QStringLiteral("管理员"), QStringLiteral("财务室")};
    QCOMPARE(records::reportLoss(d.store(), by, QStringLiteral("2"), QStringLiteral("丢失")), records::Standing::Done);
    QCOMPARE(records::deleteInvalidCard(d.store(), by, QStringLiteral("2"), QStringLiteral("B1"), {}),
             records::Standing::Done);
    books::CheckResult r = books::checkData(d.store());
    QVERIFY(r.clean());
    QVERIFY(find(r, FindingKind::SerialMissing, {}));
    QVERIFY(!find(r, FindingKind::SerialMissing, {})->fault);

    // Rows cleared before tomorrow: the totals of older cards are not
    // compared, and they are counted as skipped.
    exec(d, QStringLiteral("delete from 储值流水表"));
    store::Query(d.store(), QStringLiteral("insert into 操作日志表 (事件类型,事件描述,用户,计算机) values('严重警告',:ms,'管理员','财务室')"))
        .bind(QStringLiteral(":ms"), QStringLiteral("清除了%1前的数据").arg(QDate::currentDate().addDays(1).toString(Qt::ISODate)))
        .exec();
    r = books::checkData(d.store());
    QVERIFY(r.clean());
    QCOMPARE(r.skippedCards, 2);
    QVERIFY(books::summaryText(r).contains(QStringLiteral("2张")));
}

void CheckTest::cancelStopsTheCheck()
{
    testing::Books d;
    fill(d);
    exec(d, QStringLiteral("update 会员表 set 金额=-1 where 卡号='B1'"));
    QStringList steps;
    const books::CheckResult r = books::checkData(d.store(), [&](int step, int, const QString &what) {
        steps << what;
        return step < 2;
    });
    QVERIFY(r.cancelled);
    QVERIFY(r.findings.isEmpty());
    QVERIFY(!r.clean());
    QCOMPARE(steps.size(), 3);
    // The read transaction has ended: a write goes through.
    exec(d, QStringLiteral("update 会员表 set 金额=0 where 卡号='B1'"));
}

QTEST_GUILESS_MAIN(CheckTest)
#include "tst_check.moc"
