// Balances owed against figures worked out by hand from the fixture's cards:
// one issued before the period, one in it, a count card, a mis-charge
// correction, a deleted card and rows after the period.
#include "bookfixture.h"

#include "books/balanceops.h"
#include "records/standing.h"

#include <QtTest>

using books::TypeBalance;
using testing::yuan;

class BalanceTest : public QObject {
    Q_OBJECT
private slots:
    void periodFiguresAgreeWithTheHandSums();
    void endBalanceOfTodayIsTheMembersBalance();
};

namespace {

const QString from = QStringLiteral("2026-02-01 00:00:00");
const QString to = QStringLiteral("2026-02-28 23:59:59");

const TypeBalance *find(const books::BalanceReport &r, const QString &type)
{
    for (const TypeBalance &t : r.types)
        if (t.cardType == type)
            return &t;
    return nullptr;
}

} // namespace

void BalanceTest::periodFiguresAgreeWithTheHandSums()
{
    testing::Books d;
    const auto ctx = d.desk();
    // A: 100 paid + 20 given in January; in the period 30 spent, 50 + 10
    // loaded, 5 given back; 10 spent in March.
    d.at(d.issue(QStringLiteral("A001"), QStringLiteral("1"), yuan(100), yuan(20)), QStringLiteral("2026-01-05 10:00:00"));
    d.at(frontdesk::deduct(ctx, QStringLiteral("A001"), yuan(30), {}).serial, QStringLiteral("2026-02-03 09:00:00"));
    d.at(frontdesk::recharge(ctx, QStringLiteral("A001"), yuan(50), yuan(10), QStringLiteral("现金"), {}).serial,
         QStringLiteral("2026-02-10 09:00:00"));
    d.at(frontdesk::correctMischarge(ctx, QStringLiteral("A001"), yuan(5), QStringLiteral("2")).serial,
         QStringLiteral("2026-02-12 09:00:00"));
    d.at(frontdesk::deduct(ctx, QStringLiteral("A001"), yuan(10), {}).serial, QStringLiteral("2026-03-05 09:00:00"));
    // B: issued in the period with 200 paid, 50 spent on its last second.
    d.at(d.issue(QStringLiteral("B001"), QStringLiteral("2"), yuan(200), 0), QStringLiteral("2026-02-01 00:00:00"));
    d.at(frontdesk::deduct(ctx, QStringLiteral("B001"), yuan(50), {}).serial, to);
    // F: 40 paid in January and nothing since: it has rows before the
    // period only, and its balance runs through to the end.
    d.at(d.issue(QStringLiteral("F001"), QStringLiteral("5"), yuan(40), 0), QStringLiteral("2026-01-08 10:00:00"));
    // C: a count card, 10 uses for 100 in January; in the period 3 used,
    // 5 bought for 40, 1 given back.
    d.at(d.issueCount(QStringLiteral("C001"), QStringLiteral("3"), yuan(100), 10), QStringLiteral("2026-01-06 10:00:00"));
    d.at(frontdesk::deductUses(ctx, QStringLiteral("C001"), 3, {}).serial, QStringLiteral("2026-02-04 10:00:00"));
    d.at(frontdesk::rechargeUses(ctx, QStringLiteral("C001"), 5, yuan(40), QStringLiteral("现金"), {}).serial,
         QStringLiteral("2026-02-05 10:00:00"));
    d.at(frontdesk::correctUses(ctx, QStringLiteral("C001"), 1, QStringLiteral("9")).serial,
         QStringLiteral("2026-02-06 10:00:00"));
    // D: 80 loaded in January, lost and deleted in the period: its rows go.
    d.at(d.issue(QStringLiteral("D001"), QStringLiteral("4"), yuan(80), 0), QStringLiteral("2026-01-07 10:00:00"));
    const records::Actor by{records::Desk::Back, QStringLiteral("管理员"), QStringLiteral("财务室")};
    QCOMPARE(records::reportLoss(d.store(), by, QStringLiteral("4"), QStringLiteral("丢失")), records::Standing::Done);
    QCOMPARE(records::deleteInvalidCard(d.store(), by, QStringLiteral("4"), QStringLiteral("D001"), QStringLiteral("作废")),
             records::Standing::Done);
    store::Query(d.store(), QStringLiteral("update 会员历史表 set 删除时间='2026-02-20 12:00:00'")).exec();

    const books::BalanceReport r = books::balancesOwed(d.store(), from, to);
    const TypeBalance *stored = find(r, QStringLiteral("普通储值卡"));
    const TypeBalance *count = find(r, QStringLiteral("普通记次卡"));
    QVERIFY(stored && count);
    QVERIFY(!stored->countCard && count->countCard);

    // Opening: A (120: 100 paid, 20 given) and F (40 paid); D's rows are
    // gone. In: 50 + 200 paid, 10 given; out: 30 + 50 spent, 5 given back.
    // Closing: A 120 - 30 + 60 + 5 = 155, of it 150/180 paid = 129.17;
    // B 150 and F 40, all paid.
    struct Case {
        const char *what;
        store::Cents got, want;
    } cases[] = {
        {"opening", stored->opening, yuan(160)},     {"openingPaid", stored->openingPaid, yuan(140)},
        {"openingGift", stored->openingGift, yuan(20)}, {"paidIn", stored->paidIn, yuan(250)},
        {"giftIn", stored->giftIn, yuan(10)},        {"spent", stored->spent, yuan(80)},
        {"refunds", stored->refunds, yuan(5)},       {"closing", stored->closing, yuan(345)},
        {"closingPaid", stored->closingPaid, yuan(319.17)}, {"closingGift", stored->closingGift, yuan(25.83)},
        {"deletedBalance", stored->deletedBalance, yuan(80)}, {"countPaidIn", count->countPaidIn, yuan(40)},
        {"count closing money", count->closing, 0},
    };
    for (const Case &c : cases)
        QVERIFY2(c.got == c.want, qPrintable(QStringLiteral("%1: %2, expected %3")
                                                 .arg(QString::fromLatin1(c.what), store::moneyText(c.got),
                                                      store::moneyText(c.want))));
    QCOMPARE(stored->cardsWithBalance, 3);
    QCOMPARE(stored->deletedCards, 1);
    QCOMPARE(count->usesOpening, qint64(10));
    QCOMPARE(count->usesBought, qint64(5));
    QCOMPARE(count->usesUsed, qint64(3));
    QCOMPARE(count->usesRefunded, qint64(1));
    QCOMPARE(count->usesClosing, qint64(13));
    QCOMPARE(count->cardsWithBalance, 1);
    // The movement adds up, and the total is the sum of the types.
    QCOMPARE(stored->opening + stored->paidIn + stored->giftIn - stored->spent + stored->refunds, stored->closing);
    QCOMPARE(r.total.closing, stored->closing + count->closing);
    QCOMPARE(r.total.cardsWithBalance, 4);

    // The list rows carry the same figures under their captions.
    const QStringList fields = books::balanceFields();
    const QList<QVariantList> rows = books::balanceRows(r);
    QCOMPARE(rows.size(), r.types.size());
    for (const QVariantList &row : rows)
        if (row.value(0).toString() == QStringLiteral("普通储值卡"))
            QCOMPARE(row.value(int(fields.indexOf(QStringLiteral("期末余额")))).toDouble(), 345.0);

    // Rows whose card no member record names: D's (the deletion history
    // gives its type) and those of a count card moved in from elsewhere,
    // listed apart as a count card by its rows.
    const QString add = QStringLiteral("insert into 储值流水表 (流水号,会员卡号,标志,收银时间,充值金额,有效次数,是记次卡) "
                                       "values(:lsh,:kh,'新开卡',:sj,:je,:cs,:jc)");
    auto addRow = [&](int serial, const char *card, const char *at, double paid, int uses, int countCard) {
        store::Query(d.store(), add)
            .bind(QStringLiteral(":lsh"), serial)
            .bind(QStringLiteral(":kh"), QString::fromUtf8(card))
            .bind(QStringLiteral(":sj"), QString::fromUtf8(at))
            .bind(QStringLiteral(":je"), paid)
            .bind(QStringLiteral(":cs"), uses)
            .bind(QStringLiteral(":jc"), countCard)
            .exec();
    };
    addRow(900, "D001", "2026-01-07 10:00:00", 25, 0, 0);
    addRow(901, "X001", "2026-02-07 10:00:00", 30, 4, 1);
    const books::BalanceReport again = books::balancesOwed(d.store(), from, to);
    QCOMPARE(find(again, QStringLiteral("普通储值卡"))->opening, yuan(160 + 25));
    const TypeBalance *moved = find(again, QStringLiteral("（无会员记录）"));
    QVERIFY(moved && moved->countCard);
    QCOMPARE(moved->usesBought, qint64(4));
    QCOMPARE(moved->countPaidIn, yuan(30));
}

void BalanceTest::endBalanceOfTodayIsTheMembersBalance()
{
    testing::Books d;
    const auto ctx = d.desk();
    for (int i = 0; i < 6; ++i) {
        const QString card = QStringLiteral("E%1").arg(i);
        d.issue(card, QStringLiteral("E%1").arg(i), yuan(100 + i * 7.35), yuan(i % 2 ? 12.5 : 0));
        frontdesk::deduct(ctx, card, yuan(3.3 * i), {});
        if (i % 3 == 0)
            frontdesk::correctMischarge(ctx, card, yuan(1.1), QStringLiteral("1"));
        if (i % 2 == 0)
            frontdesk::recharge(ctx, card, yuan(20.05), yuan(2), QStringLiteral("银行卡"), {});
    }
    d.issueCount(QStringLiteral("K1"), QStringLiteral("K1"), yuan(50), 8);
    frontdesk::deductUses(ctx, QStringLiteral("K1"), 2, {});

    const books::BalanceReport r = books::balancesOwed(d.store(), QStringLiteral("2000-01-01 00:00:00"),
                                                       QStringLiteral("2999-12-31 23:59:59"));
    const store::Cents members =
        yuan(d.scalar(QStringLiteral("select sum(金额) from 会员表 where 是记次卡=0")).toDouble());
    QCOMPARE(r.total.closing, members);
    QCOMPARE(r.total.closingPaid + r.total.closingGift, members);
    QCOMPARE(r.total.usesClosing, d.scalar(QStringLiteral("select sum(有效次数) from 会员表 where 是记次卡<>0")).toLongLong());
    QCOMPARE(r.total.opening, store::Cents(0));
}

QTEST_GUILESS_MAIN(BalanceTest)
#include "tst_balance.moc"
