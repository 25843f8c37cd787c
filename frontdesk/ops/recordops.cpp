#include "recordops.h"
#include "utext.h"

#include "store/oplog.h"
#include "store/dialect.h"
#include "store/query.h"
#include "store/store.h"
#include "store/money.h"
#include "store/textforms.h"

using store::Query;

namespace frontdesk {

namespace {

// A number column read back as the text a field shows ("100", "0.5").
QString numberText(const QSqlRecord &row, const char *column)
{
    const QVariant v = row.value(u(column));
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? store::numText(d) : v.toString().trimmed();
}

} // namespace

// Payment-method correction ------------------------------------------------

QString textNoMethod() { return u("付款方式不能为空，请从列表中选择！"); }
QString textUnknownMethod(const QString &method)
{
    return u("没有“%1”这种付款方式，请从列表中选择！").arg(method);
}
QString textNoJournalRow(const QString &serial) { return u("没有找到流水号为%1的记录！").arg(serial); }

QString correctPaymentMethod(const Writer &w, const QString &serial, const QString &method, const QString &remark)
{
    // A recharge without a known method would drop out of the collection
    // statistics, which count money per method of 付款方式表.
    if (method.trimmed().isEmpty())
        throw Refused(Refused::Reason::BadInput, textNoMethod());
    return store::retrying(w.store, [&] {
        store::Transaction tx(w.store);
        Query known(w.store, u("select 付款方式 from 付款方式表 where 付款方式=:fkfs"));
        if (known.bind(u(":fkfs"), method).exec().empty())
            throw Refused(Refused::Reason::BadInput, textUnknownMethod(method));
        // The row stays locked until the commit, so the remark names the
        // method this correction replaces, not one replaced meanwhile.
        Query row(w.store, u("select 付款方式 from 储值流水表 where 流水号=:lsh") + w.store.dialect().forUpdate());
        if (row.bind(u(":lsh"), serial).exec().empty())
            throw Refused(Refused::Reason::Missing, textNoJournalRow(serial));
        const QString old = row.text(u("付款方式"));
        const QString written = remark.isEmpty() ? u("把") + old + u("改为") + method : remark;
        Query(w.store, u("update 储值流水表 set 付款方式=:fkfs,说明=:sm,标志='修改' where 流水号=:lsh"))
            .bind(u(":fkfs"), method)
            .bind(u(":sm"), written)
            .bind(u(":lsh"), serial)
            .exec();
        store::writeLog(w.store, store::eventSevere, u("修改了付款方式"), w.user, w.computer);
        tx.commit();
        return written;
    });
}

// Card record modification -------------------------------------------------

QString textNoName() { return u("姓名不能为空！"); }
QString textNoOwnNumber() { return u("自编号不能为空！"); }

OpeningLoad openingLoad(store::Store &s, const QString &card)
{
    Query q(s, u("select * from  储值流水表 where 会员卡号=:kh and 标志=:bz order by 流水号"));
    q.bind(u(":kh"), card).bind(u(":bz"), u("新开卡")).exec();
    OpeningLoad o;
    if (q.empty())
        return o;
    o.method = q.text(u("付款方式"));
    o.amount = numberText(q.row(), "充值金额");
    o.gift = numberText(q.row(), "赠送金额");
    o.uses = numberText(q.row(), "有效次数");
    return o;
}

namespace {

// Writes the card record in one transaction, the member row locked.
QSqlRecord writeCardRecord(store::Store &s, const QString &card, const CardRecord &r, const QString &own,
                           const std::function<void()> &refuseTaken)
{
    store::Transaction tx(s);
    const QSqlRecord stored = lockedMemberRow(s, card);
    if (const auto refusal = standingRefusal(stored, CardUse::Existing))
        throw *refusal;
    // On a data folder the check and the update run under one write lock; on
    // a server the unique index refuses a number another till took in
    // between.
    if (own != store::fieldText(stored, u("自编号")))
        refuseTaken();
    const QString expiry = r.expiry.isEmpty() ? stored.value(u("失效时间")).toString() : r.expiry;
    Query(s, u("update 会员表 set 姓名=:xm,性别=:xb,自编号=:zbh,手机=:sj,身份证号=:sfzh,生日月份=:sryf,"
               "生日日期=:srrq,验证方式=:yzfs,公司=:gs,电话=:dh,住址=:zz,说明=:sm,订阅短信=:dydx,"
               "失效时间=:sxsj where 卡号=:kh"))
        .bind(u(":xm"), r.name)
        .bind(u(":xb"), r.sex)
        .bind(u(":zbh"), own)
        .bind(u(":sj"), r.mobile)
        .bind(u(":sfzh"), r.idNumber)
        .bind(u(":sryf"), r.birthMonth)
        .bind(u(":srrq"), r.birthDay)
        .bind(u(":yzfs"), r.verification)
        .bind(u(":gs"), r.company)
        .bind(u(":dh"), r.phone)
        .bind(u(":zz"), r.address)
        .bind(u(":sm"), r.remark)
        .bind(u(":dydx"), r.sms ? 1 : 0)
        .bind(u(":sxsj"), expiry)
        .bind(u(":kh"), card)
        .exec();
    const QSqlRecord written = memberRow(s, card);
    tx.commit();
    return written;
}

} // namespace

QSqlRecord modifyCard(store::Store &s, const QString &card, const CardRecord &r)
{
    if (r.name.trimmed().isEmpty())
        throw Refused(Refused::Reason::BadInput, textNoName());
    const QString own = r.ownNumber.trimmed();
    if (own.isEmpty())
        throw Refused(Refused::Reason::BadInput, textNoOwnNumber());

    // Another card holding the own number; the card itself may keep its own.
    const auto refuseTaken = [&] {
        Query dup(s, u("select 自编号 from 会员表 where 自编号=:zbh1 and 卡号<>:kh"));
        if (!dup.bind(u(":zbh1"), own).bind(u(":kh"), card).exec().empty())
            throw Refused(Refused::Reason::DuplicateOwnNumber, textDuplicateOwnNumber());
    };
    try {
        return store::retrying(s, [&] { return writeCardRecord(s, card, r, own, refuseTaken); });
    } catch (const store::DbError &) {
        refuseIfTaken(refuseTaken); // the number taken at another till meanwhile
        throw;
    }
}

// Card password ------------------------------------------------------------

QString cardPasswordText(const QSqlRecord &member)
{
    const QString mode = member.value(u("验证方式")).toString().trimmed();
    if (mode == u("密码验证") || mode == u("指纹验证"))
        return u("修改中。。。。。。。");
    return u("此卡刷卡时无需验证，不能进行此操作！！");
}

// Card swap ------------------------------------------------------------------

QString textSwapNoCard() { return u("卡号不能为空，请刷卡！"); }
QString textSwapNoOwn() { return u("自编号不能为空，请重新输入！"); }
QString textCardTaken() { return u("卡号重复，请重新输入！"); }
QString textOwnTaken() { return u("自编号重复，请重新输入！"); }

namespace {

// Makes the swap in one transaction, unless checkTaken finds a new number taken.
SwapResult writeSwap(const Writer &w, const QString &id, const QString &newCard, const QString &newOwn,
                     const std::function<void(SwapResult &)> &checkTaken)
{
    store::Transaction tx(w.store);
    SwapResult r;
    // The member row stays locked until the commit: a loss, deletion or
    // money operation on the card at another till waits for the swap.
    Query member(w.store, u("select 卡号,自编号 from 会员表 where id=:id") + w.store.dialect().forUpdate());
    if (member.bind(u(":id"), id).exec().empty())
        throw Refused(Refused::Reason::Missing, u("该会员记录已不存在，请重新查询！"));
    r.oldCard = member.text(u("卡号"));
    r.oldOwn = member.text(u("自编号"));

    checkTaken(r);
    if (!r.refusals.isEmpty())
        return r; // the transaction rolls back; nothing was written

    Query(w.store, u("update 会员表 set 卡号=:kh,自编号=:zbh where id=:id"))
        .bind(u(":kh"), newCard)
        .bind(u(":zbh"), newOwn)
        .bind(u(":id"), id)
        .exec();
    // The card's history goes with it: left under the old number it would
    // vanish from the holder's screens and reappear on the old card if that
    // card were issued again.
    Query(w.store, u("update 储值流水表 set 会员卡号=:xkh where 会员卡号=:kh"))
        .bind(u(":xkh"), newCard)
        .bind(u(":kh"), r.oldCard)
        .exec();
    Query(w.store, u("update 会员回访表 set 卡号=:xkh where 卡号=:kh"))
        .bind(u(":xkh"), newCard)
        .bind(u(":kh"), r.oldCard)
        .exec();
    store::writeLog(w.store, store::eventSevere, u("对自编号为") + r.oldOwn + u("进行换卡操作"), w.user, w.computer);
    tx.commit();
    return r;
}

} // namespace

SwapResult swapCard(const Writer &w, const QString &id, const QString &newCard, const QString &newOwn)
{
    if (newCard.trimmed().isEmpty())
        throw Refused(Refused::Reason::BadInput, textSwapNoCard());
    if (newOwn.trimmed().isEmpty())
        throw Refused(Refused::Reason::BadInput, textSwapNoOwn());

    // Which of the new numbers another member row holds.
    const auto checkTaken = [&](SwapResult &r) {
        r.cardTaken = !Query(w.store, u("select 卡号 from 会员表 where 卡号=:kh")).bind(u(":kh"), newCard).exec().empty();
        r.ownTaken =
            !Query(w.store, u("select 自编号 from 会员表 where 自编号=:zbh")).bind(u(":zbh"), newOwn).exec().empty();
        r.refusals.clear();
        if (r.cardTaken)
            r.refusals << textCardTaken();
        if (r.ownTaken)
            r.refusals << textOwnTaken();
    };
    try {
        return store::retrying(w.store, [&] { return writeSwap(w, id, newCard, newOwn, checkTaken); });
    } catch (const store::DbError &) {
        // Another till gave one of the numbers to a card between the check
        // and the update, and the unique index refused the update: told as
        // the check tells it.
        SwapResult r;
        try {
            checkTaken(r);
        } catch (const store::Error &) {
            r.refusals.clear(); // the check cannot run: the database's own error stands
        }
        if (r.refusals.isEmpty())
            throw;
        return r;
    }
}

// Return visits ----------------------------------------------------------------

namespace {

QString timeText(const QDateTime &t)
{
    return store::dateTimeText(t);
}

QDateTime readTime(const QString &text, const char *caption)
{
    const QString t = text.trimmed();
    QDateTime d = QDateTime::fromString(t, QLatin1String(store::dateTimeFormat));
    if (!d.isValid()) {
        const QDate day = QDate::fromString(t, QLatin1String(store::dateFormat));
        if (day.isValid())
            d = day.startOfDay();
    }
    if (!d.isValid())
        throw store::ConversionError(u("回访记录的%1“%2”不是有效的日期时间").arg(u(caption), t));
    return d;
}

} // namespace

QString visitListSql()
{
    return u("select id,回访时间,回访人,回访内容,客户态度,再次联络时间,操作员,修改人 from 会员回访表 where 卡号=:kh");
}

qint64 addVisit(const Writer &w, const QString &card, const Visit &v)
{
    return store::retrying(w.store, [&] {
        store::Transaction tx(w.store);
        // A visit belongs to a member: a card deleted since the screen opened
        // gets none, and the locked row cannot be deleted or swapped away
        // before the visit is in.
        if (const auto refusal = standingRefusal(lockedMemberRow(w.store, card), CardUse::Existing))
            throw *refusal;
        Query q(w.store, w.store.dialect().insertReturningId(
                             u("insert into 会员回访表 (回访时间,卡号,再次联络时间,回访内容,客户态度,操作员,回访人,姓名) "
                               "values(:hfsj,:kh,:zcllsj,:hfnr,:khtd,:czy,:hfr,:xm)")));
        q.bind(u(":hfsj"), timeText(v.visitedAt))
            .bind(u(":kh"), card)
            .bind(u(":zcllsj"), timeText(v.nextContact))
            .bind(u(":hfnr"), v.content)
            .bind(u(":khtd"), v.attitude)
            .bind(u(":czy"), w.user)
            .bind(u(":hfr"), v.visitor)
            .bind(u(":xm"), v.name)
            .exec();
        tx.commit();
        return q.value(0).toLongLong();
    });
}

Visit readVisit(store::Store &s, const QString &id)
{
    Query q(s, u("select 姓名,回访时间,回访人,回访内容,客户态度,再次联络时间 from 会员回访表 where id=:id"));
    if (q.bind(u(":id"), id).exec().empty())
        throw Refused(Refused::Reason::Missing, u("该回访记录已不存在！"));
    Visit v;
    v.name = q.text(u("姓名"));
    v.visitedAt = readTime(q.text(u("回访时间")), "回访时间");
    v.visitor = q.row().value(u("回访人")).toString();
    v.content = q.row().value(u("回访内容")).toString();
    v.attitude = q.row().value(u("客户态度")).toString();
    v.nextContact = readTime(q.text(u("再次联络时间")), "再次联络时间");
    return v;
}

void changeVisit(const Writer &w, const QString &id, const Visit &v)
{
    store::retrying(w.store, [&] {
        store::Transaction tx(w.store);
        Query q(w.store, u("update 会员回访表 set 回访时间=:hfsj,回访内容=:hfnr,客户态度=:khtd,回访人=:hfr,"
                           "再次联络时间=:zcllsj where id=:id"));
        q.bind(u(":hfsj"), timeText(v.visitedAt))
            .bind(u(":hfnr"), v.content)
            .bind(u(":khtd"), v.attitude)
            .bind(u(":hfr"), v.visitor)
            .bind(u(":zcllsj"), timeText(v.nextContact))
            .bind(u(":id"), id)
            .exec();
        if (q.rowsAffected() == 0)
            throw Refused(Refused::Reason::Missing, u("该回访记录已不存在！"));
        store::writeLog(w.store, u("修改了一条回访记录"), w.user, w.computer);
        tx.commit();
    });
}

void deleteVisit(const Writer &w, const QString &id)
{
    store::retrying(w.store, [&] {
        store::Transaction tx(w.store);
        Query q(w.store, u("delete from 会员回访表 where id=:id"));
        q.bind(u(":id"), id).exec();
        if (q.rowsAffected() == 0)
            throw Refused(Refused::Reason::Missing, u("该回访记录已不存在！"));
        store::writeLog(w.store, store::eventSevere, u("删除了一条回访记录"), w.user, w.computer);
        tx.commit();
    });
}

} // namespace frontdesk
