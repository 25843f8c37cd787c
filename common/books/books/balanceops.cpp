#include "books/balanceops.h"

#include "store/dialect.h"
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

QStringList balanceStatements(const store::Dialect &dialect)
{
    // Two passes over the covering index 储值流水表_余额 in card order, one
    // row per card each, with the card's member record: the rows before the
    // period (the opening figures) and the rows of the period. Each pass
    // works only on its own rows. Sums of amounts most rows carry are taken
    // over every row; those few rows carry skip the rows without them. The
    // time is hidden from the planner: through the time index the rows
    // would come in time order and need sorting by card. Of the use counts,
    // the net sum, the uses taken (below zero) and those given back on a
    // correction row; the rest were bought (issue, recharge).
    const QString time = dialect.withoutIndex(QStringLiteral("收银时间"));
    const QString sums = QStringLiteral(
        "select j.会员卡号, m.卡号, m.协议名称, m.是记次卡, j.实收, j.赠送, j.消费, j.误收, j.次数%1"
        " from (select 会员卡号, sum(充值金额) as 实收, sum(赠送金额) filter (where 赠送金额<>0) as 赠送,"
        " sum(消费额) as 消费, sum(误收额) filter (where 误收额<>0) as 误收,"
        " sum(有效次数) filter (where 有效次数<>0) as 次数%2"
        " from 储值流水表 where %3 group by 会员卡号) as j left join 会员表 as m on m.卡号=j.会员卡号");
    return {
        sums.arg(QString(), QString(), time + QStringLiteral("<:sj1")),
        sums.arg(QStringLiteral(", j.用次, j.退次"),
                 QStringLiteral(", sum(有效次数) filter (where 有效次数<0) as 用次,"
                                " sum(有效次数) filter (where 有效次数>0 and 标志='误收') as 退次"),
                 time + QStringLiteral(" between :sj1 and :sj2")),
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

// One card's sums before and in the period.
struct CardSums {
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

    // The card type of a card: its member row (read with its sums), else
    // the deletion history (rows left by a card deleted before its rows went
    // with it), else its rows say whether it is a count card.
    QHash<QString, int> deletedKind;
    {
        store::Query h(store, QStringLiteral("select 卡号,协议名称,是记次卡 from 会员历史表"));
        for (const QVariantList &r : h.execValues().values())
            deletedKind.insert(r.at(0).toString().trimmed(), kindOf(r.at(1).toString().trimmed(), store::isTrue(r.at(2))));
    }
    auto kindOfRow = [&](const QVariantList &r, const QString &card) {
        if (!r.at(1).isNull())
            return kindOf(r.at(2).toString().trimmed(), store::isTrue(r.at(3)));
        if (const auto it = deletedKind.constFind(card); it != deletedKind.cend())
            return *it;
        store::Query k(store, QStringLiteral("select max(是记次卡) from 储值流水表 where 会员卡号=:kh"));
        k.bind(QStringLiteral(":kh"), r.at(0)).execValues();
        return kindOf(QStringLiteral("（无会员记录）"), !k.values().isEmpty() && store::isTrue(k.values().first().value(0)));
    };

    auto add = [&](int kind, const CardSums &c) {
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
            return;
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
    };

    // Sums of amounts with at most two decimals: whole cents once rounded.
    auto cents = [](const QVariant &v) { return store::toCents(v.toDouble()); };
    const QStringList statements = balanceStatements(store.dialect());
    // The opening sums wait for the card's rows of the period, if it has any.
    struct Opening {
        int kind = -1;
        bool met = false; // the card has rows in the period too
        Cents paid = 0, gift = 0, out = 0;
        qint64 uses = 0;
    };
    QHash<QString, Opening> opened;
    {
        store::Query q(store, statements.at(0));
        q.bind(QStringLiteral(":sj1"), from).execValues();
        opened.reserve(q.values().size());
        for (const QVariantList &r : q.values()) {
            const QString card = r.at(0).toString().trimmed();
            opened.insert(card, {kindOfRow(r, card), false, cents(r.at(4)), cents(r.at(5)),
                                 cents(r.at(6)) + cents(r.at(7)), r.at(8).toLongLong()});
        }
    }
    {
        store::Query q(store, statements.at(1));
        q.bind(QStringLiteral(":sj1"), from).bind(QStringLiteral(":sj2"), to).execValues();
        for (const QVariantList &r : q.values()) {
            const QString card = r.at(0).toString().trimmed();
            CardSums c;
            int kind = -1;
            if (!opened.isEmpty()) {
                if (const auto it = opened.find(card); it != opened.end()) {
                    it->met = true;
                    kind = it->kind;
                    c.paid0 = it->paid;
                    c.gift0 = it->gift;
                    c.out0 = it->out;
                    c.uses0 = it->uses;
                }
            }
            if (kind < 0)
                kind = kindOfRow(r, card);
            c.paid1 = cents(r.at(4));
            c.gift1 = cents(r.at(5));
            c.consumed1 = cents(r.at(6));
            c.corrected1 = cents(r.at(7));
            c.used = -r.at(9).toLongLong();
            c.returned = r.at(10).toLongLong();
            c.bought = r.at(8).toLongLong() + c.used - c.returned;
            add(kind, c);
        }
    }
    // The cards with rows before the period only.
    for (const Opening &o : std::as_const(opened))
        if (!o.met) {
            CardSums c;
            c.paid0 = o.paid;
            c.gift0 = o.gift;
            c.out0 = o.out;
            c.uses0 = o.uses;
            add(o.kind, c);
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
