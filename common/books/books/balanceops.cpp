#include "books/balanceops.h"

#include "store/query.h"
#include "store/store.h"

#include <QHash>
#include <QMap>

#include <cmath>

namespace books {

void TypeBalance::add(const TypeBalance &o)
{
    opening += o.opening;
    openingPaid += o.openingPaid;
    openingGift += o.openingGift;
    paidIn += o.paidIn;
    giftIn += o.giftIn;
    spent += o.spent;
    refunds += o.refunds;
    closing += o.closing;
    closingPaid += o.closingPaid;
    closingGift += o.closingGift;
    countPaidIn += o.countPaidIn;
    usesOpening += o.usesOpening;
    usesBought += o.usesBought;
    usesUsed += o.usesUsed;
    usesRefunded += o.usesRefunded;
    usesClosing += o.usesClosing;
    cardsWithBalance += o.cardsWithBalance;
    deletedCards += o.deletedCards;
    deletedBalance += o.deletedBalance;
}

QString balanceStatement()
{
    // One pass over the journal up to the end of the period, one row per
    // card, read from the covering index in card order. 前 is 1 on rows
    // before the period: the sums over them make the opening figures, the
    // whole sums less those the period's. A use count above zero is bought
    // (issue, recharge), below zero used, and on a correction row given back.
    return QStringLiteral(
        "select 会员卡号, max(是记次卡), sum(前*充值金额), sum(充值金额), sum(前*赠送金额), sum(赠送金额),"
        " sum(前*消费额), sum(消费额), sum(前*误收额), sum(误收额), sum(前*有效次数),"
        " sum(case when 有效次数>0 and 标志<>'误收' and 前=0 then 有效次数 else 0 end),"
        " sum(case when 有效次数<0 and 前=0 then -有效次数 else 0 end),"
        " sum(case when 有效次数>0 and 标志='误收' and 前=0 then 有效次数 else 0 end)"
        " from (select 会员卡号, 是记次卡, 标志, 充值金额, 赠送金额, 消费额, 误收额, 有效次数,"
        " case when 收银时间<:sj1 then 1 else 0 end as 前 from 储值流水表 where 收银时间<=:sj2) as t"
        " group by 会员卡号");
}

namespace {

// The paid part of a balance, in proportion to what was paid and given.
Cents paidPart(Cents balance, Cents paid, Cents gift)
{
    const Cents loaded = paid + gift;
    if (loaded <= 0 || gift <= 0)
        return balance;
    if (paid <= 0)
        return 0;
    return Cents(std::llround(double(balance) * double(paid) / double(loaded)));
}

struct CardKind {
    QString type;
    bool countCard = false;
};

} // namespace

BalanceReport balancesOwed(store::Store &store, const QString &from, const QString &to)
{
    BalanceReport report;
    report.from = from;
    report.to = to;

    // The card type of every card: the member row, else the deletion
    // history (rows left by a card deleted before its rows went with it).
    QHash<QString, CardKind> kinds;
    {
        store::Query q(store, QStringLiteral("select 卡号,协议名称,是记次卡 from 会员历史表"));
        for (const QVariantList &r : q.execValues().values())
            kinds.insert(r.value(0).toString().trimmed(),
                         {r.value(1).toString().trimmed(), store::isTrue(r.value(2))});
        store::Query m(store, QStringLiteral("select 卡号,协议名称,是记次卡 from 会员表"));
        for (const QVariantList &r : m.execValues().values())
            kinds.insert(r.value(0).toString().trimmed(),
                         {r.value(1).toString().trimmed(), store::isTrue(r.value(2))});
    }

    QMap<QPair<bool, QString>, TypeBalance> byType;
    auto typeOf = [&](const QString &name, bool countCard) -> TypeBalance & {
        TypeBalance &t = byType[{countCard, name}];
        t.cardType = name;
        t.countCard = countCard;
        return t;
    };

    store::Query q(store, balanceStatement());
    q.bind(QStringLiteral(":sj1"), from).bind(QStringLiteral(":sj2"), to).execValues();
    for (const QVariantList &r : q.values()) {
        const QString card = r.value(0).toString().trimmed();
        const auto known = kinds.constFind(card);
        const bool countCard = known != kinds.cend() ? known->countCard : store::isTrue(r.value(1));
        const QString name = known != kinds.cend() ? known->type : QStringLiteral("（无会员记录）");
        TypeBalance &t = typeOf(name.isEmpty() ? QStringLiteral("（未设卡类型）") : name, countCard);

        // Sums of amounts with at most two decimals: whole cents once rounded.
        auto cents = [&](int i) { return store::toCents(r.value(i).toDouble()); };
        const Cents paid0 = cents(2), paid1 = cents(3) - paid0;
        const Cents gift0 = cents(4), gift1 = cents(5) - gift0;
        const Cents consumed0 = cents(6), spent1 = -(cents(7) - consumed0);
        const Cents corrected0 = cents(8), refund1 = cents(9) - corrected0;
        const Cents out0 = consumed0 + corrected0;
        const qint64 uses0 = r.value(10).toLongLong();
        const qint64 bought = r.value(11).toLongLong(), used = r.value(12).toLongLong(),
                     returned = r.value(13).toLongLong();

        if (countCard) {
            t.countPaidIn += paid1;
            t.usesOpening += uses0;
            t.usesBought += bought;
            t.usesUsed += used;
            t.usesRefunded += returned;
            const qint64 left = uses0 + bought - used + returned;
            t.usesClosing += left;
            if (left > 0)
                ++t.cardsWithBalance;
            continue;
        }
        const Cents opening = paid0 + gift0 + out0;
        const Cents closing = opening + paid1 + gift1 - spent1 + refund1;
        const Cents openingPaid = paidPart(opening, paid0, gift0);
        const Cents closingPaid = paidPart(closing, paid0 + paid1, gift0 + gift1);
        t.opening += opening;
        t.openingPaid += openingPaid;
        t.openingGift += opening - openingPaid;
        t.paidIn += paid1;
        t.giftIn += gift1;
        t.spent += spent1;
        t.refunds += refund1;
        t.closing += closing;
        t.closingPaid += closingPaid;
        t.closingGift += closing - closingPaid;
        if (closing > 0)
            ++t.cardsWithBalance;
    }

    store::Query d(store, QStringLiteral("select 协议名称,是记次卡,count(*),sum(round(金额*100)) from 会员历史表 "
                                         "where 删除时间 between :sj1 and :sj2 group by 协议名称,是记次卡"));
    d.bind(QStringLiteral(":sj1"), from).bind(QStringLiteral(":sj2"), to).execValues();
    for (const QVariantList &r : d.values()) {
        const QString name = r.value(0).toString().trimmed();
        TypeBalance &t = typeOf(name.isEmpty() ? QStringLiteral("（未设卡类型）") : name, store::isTrue(r.value(1)));
        t.deletedCards += r.value(2).toInt();
        t.deletedBalance += Cents(std::llround(r.value(3).toDouble()));
    }

    report.total.cardType = QStringLiteral("合计");
    for (const TypeBalance &t : byType) {
        report.types.append(t);
        report.total.add(t);
    }
    return report;
}

QString splitRuleText()
{
    return QStringLiteral("余额中的实收与赠送部分：每张卡的消费按该卡截至当时的实收充值与赠送金额的比例同时扣减。"
                          "记次卡以次数计余额，其实收金额单列。已删除的卡连同流水一并删除，不计入任何期间的余额，"
                          "期内删除的卡数及删除时余额单列。");
}

QStringList balanceFields()
{
    static const QStringList fields = {
        QStringLiteral("卡类型"),   QStringLiteral("类别"),     QStringLiteral("期初余额"), QStringLiteral("期初实收"),
        QStringLiteral("期初赠送"), QStringLiteral("充值实收"), QStringLiteral("充值赠送"), QStringLiteral("消费金额"),
        QStringLiteral("误收退回"), QStringLiteral("期末余额"), QStringLiteral("期末实收"), QStringLiteral("期末赠送"),
        QStringLiteral("记次实收"), QStringLiteral("期初次数"), QStringLiteral("购买次数"), QStringLiteral("使用次数"),
        QStringLiteral("退回次数"), QStringLiteral("剩余次数"), QStringLiteral("有余额卡数"),
        QStringLiteral("删除卡数"), QStringLiteral("删除时余额"),
    };
    return fields;
}

QList<QVariantList> balanceRows(const BalanceReport &report)
{
    QList<QVariantList> rows;
    auto y = [](Cents c) { return QVariant(store::toYuan(c)); };
    for (const TypeBalance &t : report.types)
        rows.append({t.cardType, t.countCard ? QStringLiteral("记次卡") : QStringLiteral("储值卡"), y(t.opening),
                     y(t.openingPaid), y(t.openingGift), y(t.paidIn), y(t.giftIn), y(t.spent), y(t.refunds),
                     y(t.closing), y(t.closingPaid), y(t.closingGift), y(t.countPaidIn), t.usesOpening, t.usesBought,
                     t.usesUsed, t.usesRefunded, t.usesClosing, t.cardsWithBalance, t.deletedCards,
                     y(t.deletedBalance)});
    return rows;
}

} // namespace books
