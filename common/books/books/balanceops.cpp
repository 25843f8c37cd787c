#include "books/balanceops.h"

#include "store/dialect.h"
#include "store/query.h"
#include "store/store.h"

#include <QHash>
#include <QMap>

#include <cmath>
#include <vector>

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

QStringList balanceStatements(const store::Dialect &dialect)
{
    // Two passes over the covering index 储值流水表_余额 in card order, one
    // row per card each: the rows before the period (the opening figures)
    // and the rows of the period. Each pass works only on its own rows, and
    // a sum skips the rows that carry nothing for it (most rows move one
    // amount only), which keeps the work per row small. The time is hidden
    // from the planner: through the time index the rows would come in time
    // order and need sorting by card. A use count above zero is bought
    // (issue, recharge), below zero used, and on a correction row given back.
    const QString time = dialect.withoutIndex(QStringLiteral("收银时间"));
    const QString sums = QStringLiteral(
        "select 会员卡号, max(是记次卡) filter (where 是记次卡<>0),"
        " sum(充值金额) filter (where 充值金额<>0), sum(赠送金额) filter (where 赠送金额<>0),"
        " sum(消费额) filter (where 消费额<>0), sum(误收额) filter (where 误收额<>0),");
    return {
        sums + QStringLiteral(" sum(有效次数) filter (where 有效次数<>0)"
                              " from 储值流水表 where %1<:sj1 group by 会员卡号")
                   .arg(time),
        sums + QStringLiteral(" sum(有效次数) filter (where 有效次数>0 and 标志<>'误收'),"
                              " sum(有效次数) filter (where 有效次数<0),"
                              " sum(有效次数) filter (where 有效次数>0 and 标志='误收')"
                              " from 储值流水表 where %1 between :sj1 and :sj2 group by 会员卡号")
                   .arg(time),
    };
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

// One card's sums before and in the period, and its card type.
struct CardSums {
    int kind = -1;          // index of its card type, -1 when no record names it
    bool hasRows = false;   // rows before or in the period
    bool countFlag = false; // its rows say count card (for a card without record)
    Cents paid0 = 0, gift0 = 0, out0 = 0;
    qint64 uses0 = 0;
    Cents paid1 = 0, gift1 = 0, consumed1 = 0, corrected1 = 0;
    qint64 bought = 0, used = 0, returned = 0;
};

} // namespace

BalanceReport balancesOwed(store::Store &store, const QString &from, const QString &to)
{
    BalanceReport report;
    report.from = from;
    report.to = to;
    // Every statement reads the same moment while the tills go on writing.
    store::ReadTransaction read(store);

    // The card types met, each once, and their figures; a type is listed
    // when a card of it has rows or was deleted in the period.
    QList<TypeBalance> types;
    QList<bool> listed;
    QHash<QPair<bool, QString>, int> typeAt;
    auto kindOf = [&](const QString &typeName, bool countCard) {
        const QString name = typeName.isEmpty() ? QStringLiteral("（未设卡类型）") : typeName;
        const auto it = typeAt.constFind({countCard, name});
        if (it != typeAt.cend())
            return *it;
        TypeBalance t;
        t.cardType = name;
        t.countCard = countCard;
        types.append(t);
        listed.append(false);
        typeAt.insert({countCard, name}, int(types.size() - 1));
        return int(types.size() - 1);
    };

    // The card type of every card: the member row, else the deletion
    // history (rows left by a card deleted before its rows went with it).
    // The sums of both passes go to the card's entry.
    QHash<QString, qsizetype> cardAt;
    std::vector<CardSums> cards;
    auto cardOf = [&](const QVariant &card) -> CardSums & {
        const QString key = card.toString().trimmed();
        auto it = cardAt.find(key);
        if (it == cardAt.end()) {
            it = cardAt.insert(key, qsizetype(cards.size()));
            cards.emplace_back();
        }
        return cards[size_t(*it)];
    };
    {
        store::Query h(store, QStringLiteral("select 卡号,协议名称,是记次卡 from 会员历史表"));
        store::Query m(store, QStringLiteral("select 卡号,协议名称,是记次卡 from 会员表"));
        h.execValues();
        m.execValues();
        const qsizetype known = h.values().size() + m.values().size();
        cardAt.reserve(known);
        cards.reserve(size_t(known));
        for (const store::Query *q : {&h, &m})
            for (const QVariantList &r : q->values())
                cardOf(r.at(0)).kind = kindOf(r.at(1).toString().trimmed(), store::isTrue(r.at(2)));
    }

    // Sums of amounts with at most two decimals: whole cents once rounded.
    auto cents = [](const QVariant &v) { return store::toCents(v.toDouble()); };
    const QStringList statements = balanceStatements(store.dialect());
    {
        store::Query q(store, statements.at(0));
        q.bind(QStringLiteral(":sj1"), from).execValues();
        for (const QVariantList &r : q.values()) {
            CardSums &c = cardOf(r.at(0));
            c.hasRows = true;
            c.countFlag = c.countFlag || store::isTrue(r.at(1));
            c.paid0 = cents(r.at(2));
            c.gift0 = cents(r.at(3));
            c.out0 = cents(r.at(4)) + cents(r.at(5));
            c.uses0 = r.at(6).toLongLong();
        }
    }
    {
        store::Query q(store, statements.at(1));
        q.bind(QStringLiteral(":sj1"), from).bind(QStringLiteral(":sj2"), to).execValues();
        for (const QVariantList &r : q.values()) {
            CardSums &c = cardOf(r.at(0));
            c.hasRows = true;
            c.countFlag = c.countFlag || store::isTrue(r.at(1));
            c.paid1 = cents(r.at(2));
            c.gift1 = cents(r.at(3));
            c.consumed1 = cents(r.at(4));
            c.corrected1 = cents(r.at(5));
            c.bought = r.at(6).toLongLong();
            c.used = -r.at(7).toLongLong();
            c.returned = r.at(8).toLongLong();
        }
    }

    for (const CardSums &c : std::as_const(cards)) {
        if (!c.hasRows)
            continue;
        const int kind = c.kind >= 0 ? c.kind : kindOf(QStringLiteral("（无会员记录）"), c.countFlag);
        listed[kind] = true;
        TypeBalance &t = types[kind];
        if (t.countCard) {
            t.countPaidIn += c.paid1;
            t.usesOpening += c.uses0;
            t.usesBought += c.bought;
            t.usesUsed += c.used;
            t.usesRefunded += c.returned;
            const qint64 left = c.uses0 + c.bought - c.used + c.returned;
            t.usesClosing += left;
            if (left > 0)
                ++t.cardsWithBalance;
            continue;
        }
        const Cents spent1 = -c.consumed1;
        const Cents opening = c.paid0 + c.gift0 + c.out0;
        const Cents closing = opening + c.paid1 + c.gift1 - spent1 + c.corrected1;
        const Cents openingPaid = paidPart(opening, c.paid0, c.gift0);
        const Cents closingPaid = paidPart(closing, c.paid0 + c.paid1, c.gift0 + c.gift1);
        t.opening += opening;
        t.openingPaid += openingPaid;
        t.openingGift += opening - openingPaid;
        t.paidIn += c.paid1;
        t.giftIn += c.gift1;
        t.spent += spent1;
        t.refunds += c.corrected1;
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
        const int kind = kindOf(r.value(0).toString().trimmed(), store::isTrue(r.value(1)));
        listed[kind] = true;
        types[kind].deletedCards += r.value(2).toInt();
        types[kind].deletedBalance += Cents(std::llround(r.value(3).toDouble()));
    }

    // The types that had rows or deleted cards: stored-value cards first,
    // then count cards, each by name.
    QMap<QPair<bool, QString>, int> order;
    for (int k = 0; k < types.size(); ++k)
        if (listed.at(k))
            order.insert({types.at(k).countCard, types.at(k).cardType}, k);
    report.total.cardType = QStringLiteral("合计");
    for (const int k : std::as_const(order)) {
        report.types.append(types.at(k));
        report.total.add(types.at(k));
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
