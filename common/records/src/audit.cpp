/*
 * Sets and clears the audit mark on a member row, found by card number, and on a stored-value
 * journal row, found by serial. Each is one update, and the number of rows it changed goes back to
 * the caller.
 */
#include "records/audit.h"

#include "store/query.h"
#include "store/textforms.h"

namespace records {

int auditMember(store::Store& store, const QString& cardNumber, const QString& auditor)
{
    store::Query q(store, QStringLiteral("update 会员表 set 已稽核=1,稽核人=:jhr,稽核时间=:jhsj where 卡号=:kh"));
    q.bind(QStringLiteral(":jhr"), auditor)
        .bind(QStringLiteral(":jhsj"), store::nowText())
        .bind(QStringLiteral(":kh"), cardNumber)
        .exec();
    // Auditing again is allowed and replaces the auditor and the time. The result is 0 only when
    // no member has that card number.
    return q.rowsAffected();
}

int unauditMember(store::Store& store, const QString& cardNumber)
{
    // The 已稽核<>0 condition makes a repeated unaudit, or one on an unaudited row, return 0 rather
    // than 1.
    store::Query q(store, QStringLiteral("update 会员表 set 已稽核=0,稽核人='',稽核时间=null "
                                         "where 卡号=:kh and 已稽核<>0"));
    q.bind(QStringLiteral(":kh"), cardNumber).exec();
    return q.rowsAffected();
}

int auditJournal(store::Store& store, const QString& serial, const QString& auditor)
{
    store::Query q(store, QStringLiteral("update 储值流水表 set 已稽核=1,稽核人=:jhr,稽核时间=:jhsj where 流水号=:lsh"));
    // The serial is bound as a number; text that is not a number converts to 0.
    q.bind(QStringLiteral(":jhr"), auditor)
        .bind(QStringLiteral(":jhsj"), store::nowText())
        .bind(QStringLiteral(":lsh"), serial.toLongLong())
        .exec();
    return q.rowsAffected();
}

int unauditJournal(store::Store& store, const QString& serial)
{
    store::Query q(store, QStringLiteral("update 储值流水表 set 已稽核=0,稽核人='',稽核时间=null "
                                         "where 流水号=:lsh and 已稽核<>0"));
    q.bind(QStringLiteral(":lsh"), serial.toLongLong()).exec();
    return q.rowsAffected();
}

}  // namespace records
