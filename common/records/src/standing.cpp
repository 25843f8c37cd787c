/*
 * Changes a member card's standing: reporting a loss, restoring a lost card, or deleting a lost or
 * expired card. Each change runs inside store::retrying and one transaction, returns
 * Standing::StatusChanged when the row is no longer in the status the caller expected, and returns
 * Standing::Done after the commit. Loss and restore are single conditional updates. Deletion locks
 * and reads the member row, copies it into the history table, deletes the card's stored-value
 * entries and then the member row, and logs the deletion, all before one commit.
 */
#include "records/standing.h"

#include "store/dialect.h"
#include "store/oplog.h"
#include "store/query.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QSqlRecord>

namespace records {

namespace {

// The history columns copied from the member row with their parameters.
struct Copied {
    // The column name as it appears in both the member table and the history table.
    const char* column;
    // The placeholder historyInsert puts in the values list for this column.
    const char* param;
};
// historyInsert and the bind loop in deleteLocked both walk this array, so an added pair is both
// inserted and bound; its column must exist in both tables, because the value is read by name from
// select *.
const Copied historyColumns[] = {
    {"卡号", ":kh"},          {"金额", ":je"},          {"开卡人", ":kkr"},       {"创建收银点名称", ":cjsydmc"},
    {"协议名称", ":xymc"},    {"开卡额", ":kke"},       {"姓名", ":xm"},          {"失效时间", ":sxsj"},
    {"身份证号", ":sfzh"},    {"性别", ":xb"},          {"住址", ":zz"},          {"电话", ":dh"},
    {"手机", ":sj"},          {"公司", ":gs"},          {"自编号", ":zbh"},       {"生日月份", ":sryf"},
    {"生日日期", ":srrq"},    {"说明", ":sm"},          {"订阅短信", ":dydx"},    {"是记次卡", ":sjck"},
    {"验证方式", ":yzfs"},    {"挂失原因", ":gsyy"},    {"使用次数", ":sycs"},    {"挂失时间", ":gssj"},
    {"挂失操作员", ":gsczy"}, {"最后一次消费时间", ":zhycxfsj"}, {"稽核人", ":jhr"}, {"稽核时间", ":jhsj"},
    {"已稽核", ":yjh"},       {"状态", ":zt"},
};

// Builds an insert over the 30 copied columns plus 删除人 and 删除原因, as in "insert into 会员历史表
// (卡号,金额,...,删除人,删除原因) values(:kh,:je,...,:scr,:scyy)".
QString historyInsert()
{
    QStringList columns, params;
    for (const Copied& c : historyColumns) {
        columns << QString::fromUtf8(c.column);
        params << QString::fromUtf8(c.param);
    }
    columns << QStringLiteral("删除人") << QStringLiteral("删除原因");
    params << QStringLiteral(":scr") << QStringLiteral(":scyy");
    return QStringLiteral("insert into 会员历史表 (%1) values(%2)").arg(columns.join(u','), params.join(u','));
}

void log(store::Store& store, const Actor& by, const QString& front, const QString& back)
{
    // At the front desk the entry is a severe event with the front text; at the back desk it is a
    // plain entry with the back text.
    if (by.desk == Desk::Front)
        store::writeLog(store, store::eventSevere, front, by.name, by.computer);
    else
        store::writeLog(store, back, by.name, by.computer);
}

// Meant to run inside retrying, which repeats the whole read, copy and delete. It returns
// StatusChanged without committing when the card is not found as lost or expired.
Standing deleteLocked(store::Store& store, const Actor& by, const QString& ownNumber, const QString& cardNumber,
                      const QString& reason)
{
    store::Transaction tx(store);
    // The row is copied into the history as it stands, locked until the
    // commit, so no operation at another till changes it in between.
    store::Query read(store, QStringLiteral("select * from 会员表 where 自编号=:zbh and 卡号=:kh "
                                            "and 状态 in ('已挂失','已过期')")
                                 + store.dialect().forUpdate());
    read.bind(QStringLiteral(":zbh"), ownNumber).bind(QStringLiteral(":kh"), cardNumber).exec();
    // A count other than 1 covers a card whose status changed or that was already deleted, and
    // also several rows sharing the own number and card number.
    if (read.size() != 1)
        return Standing::StatusChanged;
    const QSqlRecord member = read.row();

    // The history row first, from the row as it is now.
    store::Query history(store, historyInsert());
    for (const Copied& c : historyColumns)
        history.bind(QString::fromUtf8(c.param), member.value(QString::fromUtf8(c.column)));
    history.bind(QStringLiteral(":scr"), by.name).bind(QStringLiteral(":scyy"), reason).exec();

    // The card's stored-value entries are matched by card number alone and removed before the
    // member row.
    store::Query(store, QStringLiteral("delete from 储值流水表 where 会员卡号=:kh"))
        .bind(QStringLiteral(":kh"), cardNumber)
        .exec();
    store::Query(store, QStringLiteral("delete from 会员表 where 自编号=:zbh and 卡号=:kh"))
        .bind(QStringLiteral(":zbh"), ownNumber)
        .bind(QStringLiteral(":kh"), cardNumber)
        .exec();
    // Unlike log(), this is a severe event at both desks; only the text differs.
    store::writeLog(store, store::eventSevere,
                    by.desk == Desk::Front ? QStringLiteral("删除了会员卡号为") + ownNumber + QStringLiteral("的会员卡")
                                           : QStringLiteral("删除了会员") + ownNumber,
                    by.name, by.computer);
    tx.commit();
    return Standing::Done;
}

}  // namespace

QString textStatusChanged()
{
    return QStringLiteral("此会员卡的状态已被改变，请看刷新后的列表再操作！");
}

// The loss and the restore change the row in one update whose condition is
// the status the list showed: on a server the update waits for another till's
// lock on the row (an operation in flight on the card) and then tests the
// status as that till left it.
Standing reportLoss(store::Store& store, const Actor& by, const QString& ownNumber, const QString& reason)
{
    return store::retrying(store, [&] {
        store::Transaction tx(store);
        store::Query q(store, QStringLiteral("update 会员表 set 状态=:xzt,挂失原因=:gsyy,挂失时间=:gssj,挂失操作员=:gsczy "
                                             "where 自编号=:zbh and 状态=:zt"));
        q.bind(QStringLiteral(":xzt"), stateLost)
            .bind(QStringLiteral(":gsyy"), reason)
            .bind(QStringLiteral(":gssj"), store::nowText())
            .bind(QStringLiteral(":gsczy"), by.name)
            .bind(QStringLiteral(":zbh"), ownNumber)
            .bind(QStringLiteral(":zt"), stateNormal)
            .exec();
        // A count other than 1 also refuses the loss when several rows share the own number.
        if (q.rowsAffected() != 1)
            return Standing::StatusChanged;
        log(store, by, QStringLiteral("对自编号为") + ownNumber + QStringLiteral("进行挂失操作"),
            QStringLiteral("对") + ownNumber + QStringLiteral("进行了挂失操作"));
        tx.commit();
        return Standing::Done;
    });
}

Standing restoreCard(store::Store& store, const Actor& by, const QString& ownNumber)
{
    return store::retrying(store, [&] {
        store::Transaction tx(store);
        // Only a lost card is restored to normal; any other status leaves zero rows updated.
        store::Query q(store, QStringLiteral("update 会员表 set 状态=:xzt where 自编号=:zbh and 状态=:zt"));
        q.bind(QStringLiteral(":xzt"), stateNormal)
            .bind(QStringLiteral(":zbh"), ownNumber)
            .bind(QStringLiteral(":zt"), stateLost)
            .exec();
        if (q.rowsAffected() != 1)
            return Standing::StatusChanged;
        log(store, by, QStringLiteral("恢复了已挂失的会员卡") + ownNumber, QStringLiteral("恢复会员卡") + ownNumber);
        tx.commit();
        return Standing::Done;
    });
}

Standing deleteInvalidCard(store::Store& store, const Actor& by, const QString& ownNumber,
                           const QString& cardNumber, const QString& reason)
{
    // The whole transaction is inside the lambda, so each retry reads and locks the row again.
    return store::retrying(store, [&] { return deleteLocked(store, by, ownNumber, cardNumber, reason); });
}

}  // namespace records
