/*
 * Reads member rows by own number or by card number, lists a card's visit records, and saves an
 * edit to a member row. The save locks the card's row in a transaction and writes a new own number
 * only when it differs and no other card holds it; a changed number is logged. saveMemberEdit runs
 * the write through store::retrying and, on a database error, checks the own number again to
 * report it as taken rather than as an error.
 */
#include "records/memberrecord.h"

#include "store/dialect.h"
#include "store/errors.h"
#include "store/oplog.h"
#include "store/query.h"
#include "store/store.h"

namespace records {

QSqlRecord memberRecordByOwnNumber(store::Store& store, const QString& ownNumber)
{
    // No match gives an empty QSqlRecord, which callers can test with isEmpty().
    store::Query q(store, QStringLiteral("select * from 会员表 where 自编号=:zbh"));
    q.bind(QStringLiteral(":zbh"), ownNumber).exec();
    return q.empty() ? QSqlRecord() : q.row();
}

QSqlRecord memberRecordByCard(store::Store& store, const QString& cardNumber)
{
    store::Query q(store, QStringLiteral("select * from 会员表 where 卡号=:kh"));
    q.bind(QStringLiteral(":kh"), cardNumber).exec();
    return q.empty() ? QSqlRecord() : q.row();
}

QStringList visitColumns()
{
    // Same names and order as the select in cardVisits(), so grids can pair them.
    return {QStringLiteral("id"),     QStringLiteral("回访时间"), QStringLiteral("回访人"),
            QStringLiteral("回访内容"), QStringLiteral("客户态度"), QStringLiteral("再次联络时间")};
}

QList<QVariantList> cardVisits(store::Store& store, const QString& cardNumber)
{
    // Rows come in ascending id order.
    store::Query q(store, QStringLiteral("select id,回访时间,回访人,回访内容,客户态度,再次联络时间 from 会员回访表 "
                                         "where 卡号=:kh order by id"));
    return q.bind(QStringLiteral(":kh"), cardNumber).execValues().values();
}

namespace {

// Whether a member row other than the card's own holds the own number.
bool ownNumberTaken(store::Store& store, const QString& ownNumber, const QString& cardNumber)
{
    // The condition that the card differs leaves out the card itself, so keeping its own number is
    // never counted as taken.
    store::Query taken(store, QStringLiteral("select 自编号 from 会员表 where 自编号=:zbh and 卡号<>:kh"));
    taken.bind(QStringLiteral(":zbh"), ownNumber).bind(QStringLiteral(":kh"), cardNumber).exec();
    return !taken.empty();
}

EditResult writeMemberEdit(store::Store& store, const MemberEdit& e, const QString& user, const QString& computer)
{
    store::Transaction tx(store);
    // The row stays locked until the commit, so an edit at another
    // workstation waits and then finds the own number as this one left it.
    store::Query stored(store, QStringLiteral("select 自编号 from 会员表 where 卡号=:kh") + store.dialect().forUpdate());
    stored.bind(QStringLiteral(":kh"), e.cardNumber).exec();
    // The card's row no longer exists, so nothing is written.
    if (stored.empty())
        return EditResult::Gone;
    const QString ownNumber = e.ownNumber.trimmed();
    // Compares the trimmed input with the stored value: stored "A01" and typed " A01 " is not a
    // renumbering.
    const bool renumbered = ownNumber != stored.text(QStringLiteral("自编号"));
    if (renumbered && ownNumberTaken(store, ownNumber, e.cardNumber))
        return EditResult::OwnNumberTaken;
    QString sql = QStringLiteral("update 会员表 set 协议名称=:xymc,失效时间=:sxsj,姓名=:xm,性别=:xb,");
    // The own number is written only when it changes, so an unchanged number is never rewritten.
    if (renumbered)
        sql += QStringLiteral("自编号=:zbh,");
    sql += QStringLiteral("身份证号=:sfzh,生日月份=:sryf,生日日期=:srrq,验证方式=:yzfs,手机=:sj,公司=:gs,住址=:zz,"
                          "说明=:sm,订阅短信=:dydx where 卡号=:kh");
    store::Query q(store, sql);
    q.bind(QStringLiteral(":xymc"), e.cardType)
        .bind(QStringLiteral(":sxsj"), e.expiry)
        .bind(QStringLiteral(":xm"), e.name.trimmed())
        .bind(QStringLiteral(":xb"), e.sex)
        .bind(QStringLiteral(":sfzh"), e.idNumber.trimmed())
        .bind(QStringLiteral(":sryf"), e.birthMonth)
        .bind(QStringLiteral(":srrq"), e.birthDay)
        .bind(QStringLiteral(":yzfs"), e.verification)
        .bind(QStringLiteral(":sj"), e.mobile.trimmed())
        .bind(QStringLiteral(":gs"), e.company.trimmed())
        .bind(QStringLiteral(":zz"), e.address.trimmed())
        .bind(QStringLiteral(":sm"), e.remarks.trimmed())
        .bind(QStringLiteral(":dydx"), e.sms ? -1 : 0)
        .bind(QStringLiteral(":kh"), e.cardNumber);
    if (renumbered)
        q.bind(QStringLiteral(":zbh"), ownNumber);
    q.exec();
    // Only a renumbering writes a log entry, and it names the new own number.
    if (renumbered)
        store::writeLog(store, QStringLiteral("修改了") + ownNumber + QStringLiteral("的档案信息"), user, computer);
    tx.commit();
    return EditResult::Saved;
}

}  // namespace

EditResult saveMemberEdit(store::Store& store, const MemberEdit& e, const QString& user, const QString& computer)
{
    try {
        return store::retrying(store, [&] { return writeMemberEdit(store, e, user, computer); });
    } catch (const store::DbError&) {
        // Another workstation gave the own number to a card between the
        // check and the update, and the unique index refused the update:
        // told as the check tells it.
        bool taken = false;
        try {
            // The same check as before the update, now run outside the failed write.
            taken = ownNumberTaken(store, e.ownNumber.trimmed(), e.cardNumber);
        } catch (const store::Error&) {
            // the check cannot run: the database's own error stands
        }
        if (!taken)
            throw;
        return EditResult::OwnNumberTaken;
    }
}

}  // namespace records
