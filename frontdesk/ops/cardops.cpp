/*
 * Carries out the front desk's card operations against the member table and the stored-value
 * journal. Each operation goes through run(), which opens a transaction and runs the whole body
 * again when the server gives the transaction up. Inside the body, readMember locks the member
 * row, checks it and turns its totals into numbers. writeJournal then draws a serial number and
 * inserts one journal row, an update writes the new totals computed from the locked values, and
 * the row is read again for the result. Refusals are thrown as Refused before anything is written,
 * and the transaction is left uncommitted. issueCard checks that the card number and own number
 * are free, then inserts the member row ahead of its journal row.
 */
#include "cardops.h"

#include "store/dialect.h"
#include "store/query.h"
#include "store/serial.h"
#include "store/store.h"
#include "store/textforms.h"

using store::Query;

namespace frontdesk {

// These are the texts carried by the refusals. textNoMoney and textNoUses are thrown by deduct and
// deductUses, and textNewCard by standingRefusal.
QString textNoMoney() { return QStringLiteral("卡上金额不足，请充值后再操作"); }
QString textNoUses() { return QStringLiteral("卡上余额不足，请充值后再操作"); }
QString textDuplicateOwnNumber() { return QStringLiteral("自编号重复，请重新输入！"); }
QString textNewCard() { return QStringLiteral("此卡为新卡，请发行后再操作"); }
QString textLost() { return QStringLiteral("此会员卡已挂失，请恢复后再操作！"); }
QString textExpired() { return QStringLiteral("此会员卡已过期，请联系财务！"); }
QString textCardIssued(const QString &card) { return QStringLiteral("卡号%1已经发行，请重新输入卡号！").arg(card); }

// An empty record means no member row exists and gives NoCard. Existing only asks that the row
// exist. The other uses are refused a lost card first, then an expired one, and then a card of the
// wrong kind.
std::optional<Refused> standingRefusal(const QSqlRecord &member, CardUse use)
{
    if (member.isEmpty())
        return Refused(Refused::Reason::NoCard, textNewCard());
    if (use == CardUse::Existing)
        return std::nullopt;
    const QString state = store::fieldText(member, QStringLiteral("状态"));
    if (state == QStringLiteral("已挂失"))
        return Refused(Refused::Reason::Standing, textLost());
    if (state == QStringLiteral("已过期"))
        return Refused(Refused::Reason::Standing, textExpired());
    // The screen was chosen by the card's kind when it opened; a card whose
    // kind changed since must be looked up again, so that the gate opens the
    // screen of its kind.
    const bool count = store::fieldTrue(member, QStringLiteral("是记次卡"));
    if (use == CardUse::StoredValue && count)
        return Refused(Refused::Reason::WrongKind, QStringLiteral("此卡现为记次卡，请重新查询后再操作！"));
    if (use == CardUse::Count && !count)
        return Refused(Refused::Reason::WrongKind, QStringLiteral("此卡现为储值卡，请重新查询后再操作！"));
    return std::nullopt;
}

QSqlRecord memberRow(store::Store &s, const QString &card)
{
    Query q(s, QStringLiteral("select * from 会员表 where 卡号=:kh"));
    q.bind(QStringLiteral(":kh"), card).exec();
    // A missing card gives an empty record, which standingRefusal turns into NoCard.
    return q.empty() ? QSqlRecord() : q.row();
}

QSqlRecord lockedMemberRow(store::Store &s, const QString &card)
{
    // The dialect's row-lock clause holds the row until the enclosing transaction commits.
    Query q(s, QStringLiteral("select * from 会员表 where 卡号=:kh") + s.dialect().forUpdate());
    q.bind(QStringLiteral(":kh"), card).exec();
    return q.empty() ? QSqlRecord() : q.row();
}

namespace {

// The member row read inside the transaction, with the totals as numbers.
struct Stored {
    QSqlRecord row;
    // Money is held as Cents and counts as qint64, so the updates compute in these units and
    // convert back with toYuan.
    Cents balance = 0, rechargeTotal = 0, giftTotal = 0, consumeTotal = 0, mischargeTotal = 0;
    qint64 uses = 0, useCount = 0;
};

// Reads the card inside the operation's transaction and refuses it when it
// no longer allows `use`, before anything is written. The row stays locked
// until the commit, so a loss reported or a deduction made at another till
// meanwhile waits for this operation, or this one reads its outcome.
Stored readMember(store::Store &s, const QString &card, CardUse use)
{
    Stored m;
    m.row = lockedMemberRow(s, card);
    if (const auto refusal = standingRefusal(m.row, use))
        throw *refusal;
    // storedMoney and storedCount turn the column text into Cents and counts.
    auto money = [&](const char *col) { return store::storedMoney(store::fieldText(m.row, QString::fromUtf8(col))); };
    auto count = [&](const char *col) { return store::storedCount(store::fieldText(m.row, QString::fromUtf8(col))); };
    m.balance = money("金额");
    m.rechargeTotal = money("充值总额");
    m.giftTotal = money("赠送总额");
    m.consumeTotal = money("消费总额");
    m.mischargeTotal = money("误收总额");
    m.uses = count("有效次数");
    m.useCount = count("使用次数");
    return m;
}

// One journal row; the columns not named keep their defaults.
struct Journal {
    QString flag;
    QString remark;
    // Only the fields that are set become columns of the insert; the rest keep the table's
    // defaults.
    std::optional<Cents> recharge, gift, consume, mischarge;
    std::optional<qint64> uses;
    std::optional<QString> method;
    std::optional<int> countCard;
};

qint64 writeJournal(const OpContext &ctx, const QString &card, const Journal &j)
{
    // Drawn after readMember has locked the member row, keeping the lock order described at run().
    const qint64 serial = store::drawSerial(ctx.store);
    QStringList cols{QStringLiteral("会员卡号"), QStringLiteral("收银员"), QStringLiteral("收银点名称"),
                     QStringLiteral("流水号"), QStringLiteral("说明"), QStringLiteral("标志")};
    QVariantList vals{card, ctx.cashier, ctx.cashPoint, serial, j.remark, j.flag};
    auto add = [&](const char *col, const QVariant &v) {
        cols << QString::fromUtf8(col);
        vals << v;
    };
    if (j.recharge) add("充值金额", store::toYuan(*j.recharge));
    if (j.method) add("付款方式", *j.method);
    if (j.gift) add("赠送金额", store::toYuan(*j.gift));
    if (j.consume) add("消费额", store::toYuan(*j.consume));
    if (j.mischarge) add("误收额", store::toYuan(*j.mischarge));
    if (j.uses) add("有效次数", *j.uses);
    if (j.countCard) add("是记次卡", *j.countCard);
    QStringList params;
    // Placeholders are numbered by position, so each value binds to its own column. Example: a
    // recharge with a method adds 充值金额, 付款方式 and 赠送金额 to the six fixed columns, giving :p0 to :p8.
    for (int i = 0; i < cols.size(); ++i)
        params << QStringLiteral(":p%1").arg(i);
    Query q(ctx.store, QStringLiteral("insert into 储值流水表 (%1) values(%2)").arg(cols.join(QLatin1Char(',')),
                                                                                 params.join(QLatin1Char(','))));
    for (int i = 0; i < cols.size(); ++i)
        q.bind(params.at(i), vals.at(i));
    q.exec();
    // The hook runs after the journal insert but before the member update, still inside the
    // transaction.
    if (ctx.afterJournal)
        ctx.afterJournal();
    return serial;
}

// Runs body inside one transaction and returns the serial number with the
// member row as it was written. A transaction the server gave up to let
// another till go on (a deadlock, a serialization failure) is run again from
// the start. body reads the member row before it draws the serial number, so
// every till takes the two locks in the same order.
OpResult run(const OpContext &ctx, const QString &card, const std::function<qint64()> &body)
{
    // A retry runs the lambda from the start, so the body reads the member row and draws a serial
    // number afresh each time.
    return store::retrying(ctx.store, [&] {
        store::Transaction tx(ctx.store);
        OpResult r;
        r.serial = body();
        // Read before the commit, inside the same transaction, so it shows the row as the body
        // wrote it.
        r.member = memberRow(ctx.store, card);
        tx.commit();
        return r;
    });
}

} // namespace

// The gift counts toward both the balance and the recharge total. Example: balance 100.00, amount
// 50.00 and gift 10.00 give balance 160.00, recharge total up by 60.00 and gift total up by 10.00.
OpResult recharge(const OpContext &ctx, const QString &card, Cents amount, Cents gift,
                  const QString &method, const QString &remark)
{
    return run(ctx, card, [&] {
        const Stored m = readMember(ctx.store, card, CardUse::StoredValue);
        const qint64 serial = writeJournal(ctx, card, {.flag = QStringLiteral("充值"), .remark = remark,
                                                       .recharge = amount, .gift = gift, .method = method});
        Query(ctx.store, QStringLiteral("update 会员表 set 充值总额=:czze,金额=:je,赠送总额=:zsze where 卡号=:kh"))
            .bind(QStringLiteral(":czze"), store::toYuan(m.rechargeTotal + amount + gift))
            .bind(QStringLiteral(":je"), store::toYuan(m.balance + amount + gift))
            .bind(QStringLiteral(":zsze"), store::toYuan(m.giftTotal + gift))
            .bind(QStringLiteral(":kh"), card)
            .exec();
        return serial;
    });
}

OpResult deduct(const OpContext &ctx, const QString &card, Cents amount, const QString &remark)
{
    return run(ctx, card, [&] {
        const Stored m = readMember(ctx.store, card, CardUse::StoredValue);
        // An amount equal to the balance passes and leaves zero. Example: a balance of 30.00
        // allows 30.00 but refuses 30.01.
        if (amount > m.balance)
            throw Refused(Refused::Reason::Insufficient, textNoMoney());
        // The journal stores the consumption as a negative amount, while the consume total below
        // grows by the positive amount.
        const qint64 serial = writeJournal(ctx, card, {.flag = QStringLiteral("消费"), .remark = remark,
                                                       .consume = -amount});
        Query(ctx.store, QStringLiteral("update 会员表 set 使用次数=:sycs,消费总额=:xfze,金额=:je,"
                                        "最后一次消费时间=:sj where 卡号=:kh"))
            .bind(QStringLiteral(":sycs"), m.useCount + 1)
            .bind(QStringLiteral(":xfze"), store::toYuan(m.consumeTotal + amount))
            .bind(QStringLiteral(":je"), store::toYuan(m.balance - amount))
            .bind(QStringLiteral(":sj"), store::nowText())
            .bind(QStringLiteral(":kh"), card)
            .exec();
        return serial;
    });
}

// Moves the amount back onto the balance, off the consume total and onto the mischarge total.
// Example: balance 20.00, consume total 80.00 and amount 5.00 give 25.00, 75.00 and mischarge
// total up by 5.00.
OpResult correctMischarge(const OpContext &ctx, const QString &card, Cents amount,
                          const QString &originalSerial)
{
    return run(ctx, card, [&] {
        const Stored m = readMember(ctx.store, card, CardUse::StoredValue);
        const qint64 serial = writeJournal(ctx, card, {.flag = QStringLiteral("误收"),
                                                       .remark = QStringLiteral("原账单流水号为") + originalSerial,
                                                       .mischarge = amount});
        Query(ctx.store, QStringLiteral("update 会员表 set 金额=:je,消费总额=:xfze,误收总额=:wsze where 卡号=:kh"))
            .bind(QStringLiteral(":je"), store::toYuan(m.balance + amount))
            .bind(QStringLiteral(":xfze"), store::toYuan(m.consumeTotal - amount))
            .bind(QStringLiteral(":wsze"), store::toYuan(m.mischargeTotal + amount))
            .bind(QStringLiteral(":kh"), card)
            .exec();
        return serial;
    });
}

OpResult deductUses(const OpContext &ctx, const QString &card, qint64 uses, const QString &remark)
{
    return run(ctx, card, [&] {
        const Stored m = readMember(ctx.store, card, CardUse::Count);
        // Using every remaining use is allowed. Example: 10 valid uses with a deduction of 3 leave
        // 7, and the use count rises by one per operation, whatever the number of uses taken.
        if (uses > m.uses)
            throw Refused(Refused::Reason::Insufficient, textNoUses());
        const qint64 serial = writeJournal(ctx, card, {.flag = QStringLiteral("消费"), .remark = remark,
                                                       .uses = -uses, .countCard = 1});
        Query(ctx.store, QStringLiteral("update 会员表 set 使用次数=:sycs,有效次数=:yxcs,最后一次消费时间=:sj "
                                        "where 卡号=:kh"))
            .bind(QStringLiteral(":sycs"), m.useCount + 1)
            .bind(QStringLiteral(":yxcs"), m.uses - uses)
            .bind(QStringLiteral(":sj"), store::nowText())
            .bind(QStringLiteral(":kh"), card)
            .exec();
        return serial;
    });
}

// The balance is untouched: the recharge total grows by the amount paid and the valid uses by
// uses. No lower bound is checked here.
OpResult rechargeUses(const OpContext &ctx, const QString &card, qint64 uses, Cents amount,
                      const QString &method, const QString &remark)
{
    return run(ctx, card, [&] {
        const Stored m = readMember(ctx.store, card, CardUse::Count);
        const qint64 serial = writeJournal(ctx, card, {.flag = QStringLiteral("充值"), .remark = remark,
                                                       .recharge = amount, .uses = uses, .method = method,
                                                       .countCard = 1});
        Query(ctx.store, QStringLiteral("update 会员表 set 充值总额=:czze,有效次数=:yxcs where 卡号=:kh"))
            .bind(QStringLiteral(":czze"), store::toYuan(m.rechargeTotal + amount))
            .bind(QStringLiteral(":yxcs"), m.uses + uses)
            .bind(QStringLiteral(":kh"), card)
            .exec();
        return serial;
    });
}

// Adds the uses back onto the valid uses; the use count and the totals stay as they are.
OpResult correctUses(const OpContext &ctx, const QString &card, qint64 uses, const QString &originalSerial)
{
    return run(ctx, card, [&] {
        const Stored m = readMember(ctx.store, card, CardUse::Count);
        const qint64 serial = writeJournal(ctx, card, {.flag = QStringLiteral("误收"),
                                                       .remark = QStringLiteral("原账单流水号为") + originalSerial,
                                                       .uses = uses, .countCard = 1});
        Query(ctx.store, QStringLiteral("update 会员表 set 有效次数=:yxcs where 卡号=:kh"))
            .bind(QStringLiteral(":yxcs"), m.uses + uses)
            .bind(QStringLiteral(":kh"), card)
            .exec();
        return serial;
    });
}

OpResult issueCard(const OpContext &ctx, const NewCard &c)
{
    // The number may have been issued at another workstation since the
    // screen opened; that is told first, whatever own number was typed.
    const auto refuseTaken = [&] {
        // The card number is checked before the own number, so a taken card is reported even when
        // the own number is also taken.
        if (!memberRow(ctx.store, c.card).isEmpty())
            throw Refused(Refused::Reason::DuplicateCard, textCardIssued(c.card));
        Query dup(ctx.store, QStringLiteral("select 自编号 from 会员表 where 自编号=:zbh1"));
        if (!dup.bind(QStringLiteral(":zbh1"), c.ownNumber.trimmed()).exec().empty())
            throw Refused(Refused::Reason::DuplicateOwnNumber, textDuplicateOwnNumber());
    };
    try {
        return run(ctx, c.card, [&] {
            // Runs inside the transaction, and again on each retry.
            refuseTaken();

            // A stored-value card carries amount + gift as balance, opening amount
            // and recharge total; a count card carries the amount paid as opening
            // amount and recharge total, and its balance is in uses.
            const Cents cardAmount = c.amount + c.gift;
            // Example: amount 100.00 and gift 20.00 on a stored-value card give balance 120.00,
            // gift total 20.00, and recharge total and opening amount 120.00. On a count card they
            // give balance 0, gift total 0, and recharge total and opening amount 100.00, while
            // its journal row still records the gift.
            const Cents loaded = c.countCard ? c.amount : cardAmount;
            Query(ctx.store, QStringLiteral(
                                 "insert into 会员表 (卡号,金额,赠送总额,充值总额,开卡人,创建收银点名称,协议名称,开卡额,姓名,"
                                 "失效时间,身份证号,性别,住址,电话,手机,公司,自编号,生日月份,生日日期,说明,订阅短信,是记次卡,"
                                 "验证方式,有效次数) values(:kh,:je,:zsze,:czze,:kkr,:cjsydmc,:xymc,:kke,:xm,:sxsj,:sfzh,:xb,"
                                 ":zz,:dh,:sj,:gs,:zbh,:sryf,:srrq,:sm,:dydx,:sjck,:yzfs,:yxcs)"))
                .bind(QStringLiteral(":kh"), c.card)
                .bind(QStringLiteral(":je"), store::toYuan(c.countCard ? 0 : cardAmount))
                .bind(QStringLiteral(":zsze"), store::toYuan(c.countCard ? 0 : c.gift))
                .bind(QStringLiteral(":czze"), store::toYuan(loaded))
                .bind(QStringLiteral(":kkr"), ctx.cashier)
                .bind(QStringLiteral(":cjsydmc"), ctx.cashPoint)
                .bind(QStringLiteral(":xymc"), c.cardType)
                .bind(QStringLiteral(":kke"), store::toYuan(loaded))
                .bind(QStringLiteral(":xm"), c.name)
                .bind(QStringLiteral(":sxsj"), c.expiry)
                .bind(QStringLiteral(":sfzh"), c.idNumber)
                .bind(QStringLiteral(":xb"), c.sex)
                .bind(QStringLiteral(":zz"), c.address)
                .bind(QStringLiteral(":dh"), c.phone)
                .bind(QStringLiteral(":sj"), c.mobile)
                .bind(QStringLiteral(":gs"), c.company)
                .bind(QStringLiteral(":zbh"), c.ownNumber)
                .bind(QStringLiteral(":sryf"), c.birthMonth)
                .bind(QStringLiteral(":srrq"), c.birthDay)
                .bind(QStringLiteral(":sm"), c.remark)
                .bind(QStringLiteral(":dydx"), c.sms ? 1 : 0)
                .bind(QStringLiteral(":sjck"), c.countCard ? 1 : 0)
                .bind(QStringLiteral(":yzfs"), c.verification)
                .bind(QStringLiteral(":yxcs"), c.uses)
                .exec();
            // The serial number of the "新开卡" journal row is the operation's result.
            return writeJournal(ctx, c.card, {.flag = QStringLiteral("新开卡"), .remark = c.remark, .recharge = c.amount,
                                              .gift = c.gift, .uses = c.uses, .method = c.method,
                                              .countCard = c.countCard ? 1 : 0});
        });
    } catch (const store::DbError &) {
        // Another till issued the same card or own number between the check
        // and the insert, and the unique index refused the insert: told as
        // the check tells it.
        refuseIfTaken(refuseTaken);
        // Reached when the second check finds nothing taken or cannot run, so the database error
        // goes on to the caller.
        throw;
    }
}

// A Refused from the check is rethrown. A store::Error is swallowed, so the function returns
// normally and the caller rethrows its own error. Other exceptions pass through.
void refuseIfTaken(const std::function<void()> &check)
{
    try {
        check();
    } catch (const Refused &) {
        throw;
    } catch (const store::Error &) {
        // The check itself could not run (the server away): the database's
        // own error stands.
    }
}

} // namespace frontdesk
