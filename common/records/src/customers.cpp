/*
 * Customer archive operations for the screens: listing and searching 客户档案表, finding rows that
 * share a value, reading one customer, adding one under a time-stamp number, changing and deleting
 * with an operation-log row, and looking up member, call and message rows. Lists come back through
 * listOf as rows of plain values. Single records come back as a Customer or a QSqlRecord. Changes
 * and deletes run inside store::retrying with their own transaction, as does each insert attempt
 * of an add. They throw store::DbError when no row matched, so the log row and the commit are
 * never reached.
 */
#include "records/customers.h"

#include "store/errors.h"
#include "store/oplog.h"
#include "store/query.h"
#include "store/dialect.h"
#include "store/store.h"

#include <QDateTime>

namespace records {

namespace {

// The columns every customer list shows, in the same order as customerListColumns. Callers append
// their where and order clauses.
const QString listSelect = QStringLiteral(
    "select 客户编号,客户名称,性别,手机,单位电话,证件号码,生日月份,客户级别,客户类型,会员卡编号,家庭住址 "
    "from 客户档案表");

// Binds :text only when `text` is not null. The default {} is null, so a statement without that
// placeholder gets no bind.
QList<QVariantList> listOf(store::Store& store, const QString& sql, const QString& text = {})
{
    store::Query q(store, sql);
    if (!text.isNull())
        q.bind(QStringLiteral(":text"), text);
    q.execValues();
    return q.values();
}

// Reports whether a row with that 客户编号 exists. Used while choosing a number and again after an
// insert has failed.
bool numberTaken(store::Store& store, const QString& number)
{
    store::Query q(store, QStringLiteral("select 1 from 客户档案表 where 客户编号=:khbh"));
    q.bind(QStringLiteral(":khbh"), number).exec();
    return !q.empty();
}

// A column missing from the row gives an empty string instead of an error.
QString text(const QSqlRecord& row, const char* column)
{
    const int i = row.indexOf(QString::fromUtf8(column));
    return i < 0 ? QString() : row.value(i).toString();
}

}  // namespace

const QStringList& customerSearchColumns()
{
    static const QStringList columns{QStringLiteral("手机"), QStringLiteral("客户名称"), QStringLiteral("生日月份"),
                                     QStringLiteral("单位电话")};
    return columns;
}

const QStringList& customerListColumns()
{
    static const QStringList columns{QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("性别"),
                                     QStringLiteral("手机"),     QStringLiteral("单位电话"), QStringLiteral("证件号码"),
                                     QStringLiteral("生日月份"), QStringLiteral("客户级别"), QStringLiteral("客户类型"),
                                     QStringLiteral("会员卡编号"), QStringLiteral("家庭住址")};
    return columns;
}

QList<QVariantList> searchCustomers(store::Store& store, const QString& column, const QString& text)
{
    // Surrounding spaces are ignored, so " 手机 " is accepted and searched as 手机.
    const QString c = column.trimmed();
    if (!customerSearchColumns().contains(c))
        throw store::ConversionError(
            QStringLiteral("“%1”不是可以查找的项目，请从列表中选择“手机”、“客户名称”、“生日月份”或“单位电话”！").arg(column));
    // An empty text lists every customer, those without a value in the
    // column included.
    if (text.isEmpty())
        return listOf(store, listSelect + QStringLiteral(" order by id"));
    // The column name comes from the fixed list above, never from the user.
    return listOf(store, listSelect + QStringLiteral(" where ") + store.dialect().like(c, QStringLiteral(":text"))
                             + QStringLiteral(" order by id"),
                  store::likeContains(text));
}

QList<QVariantList> duplicateCustomers(store::Store& store, Duplicates kind)
{
    // Name and WorkPhone choose their columns; any other kind falls back to 手机.
    const QString column = kind == Duplicates::Name      ? QStringLiteral("客户名称")
                           : kind == Duplicates::WorkPhone ? QStringLiteral("单位电话")
                                                           : QStringLiteral("手机");
    // The subquery keeps the values found more than once. count() skips nulls, and `in` never
    // matches a null, so empty values never form a group. Ordering by the column and then id keeps
    // each group together in the order the rows were added.
    return listOf(store, listSelect
                             + QStringLiteral(" where %1 in (select %1 from 客户档案表 group by %1 having count(%1)>1) "
                                              "order by %1, id")
                                   .arg(column));
}

// Nothing when no row has the number. Only the member card number is trimmed; the other fields are
// kept as stored.
std::optional<Customer> customerByNumber(store::Store& store, const QString& number)
{
    store::Query q(store, QStringLiteral("select * from 客户档案表 where 客户编号=:khbh"));
    q.bind(QStringLiteral(":khbh"), number).exec();
    if (q.empty())
        return std::nullopt;
    const QSqlRecord& r = q.row();
    Customer c;
    c.number = text(r, "客户编号");
    c.name = text(r, "客户名称");
    c.sex = text(r, "性别");
    c.idType = text(r, "证件类型");
    c.idNumber = text(r, "证件号码");
    c.address = text(r, "家庭住址");
    c.postcode = text(r, "邮编");
    c.mobile = text(r, "手机");
    c.birthMonth = text(r, "生日月份");
    c.birthDay = text(r, "生日日期");
    c.workPhone = text(r, "单位电话");
    c.employer = text(r, "单位");
    c.email = text(r, "电子邮件");
    c.qq = text(r, "QQ号码");
    c.msn = text(r, "MSN号码");
    c.rating = text(r, "客户级别");
    c.credit = text(r, "信用度");
    c.kind = text(r, "客户类型");
    c.other = text(r, "备注");
    c.interests = text(r, "兴趣爱好");
    c.ownNumber = text(r, "会员卡编号").trimmed();
    return c;
}

// Fourteen digits (year, month, day, hour, minute, second). The number is unique per second, which
// insertCustomer relies on when it steps forward.
QString customerNumberAt(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

namespace {

// Inserts the customer under the first free number from the one asked for;
// `number` is the one tried.
void insertCustomer(store::Store& store, const Customer& c, const QString& createdBy, QString& number)
{
    store::Transaction t(store);
    // The number asked for is read back as a moment. Anything not in the fourteen-digit form falls
    // back to the current time.
    QDateTime at = QDateTime::fromString(c.number, QStringLiteral("yyyyMMddHHmmss"));
    if (!at.isValid())
        at = QDateTime::currentDateTime();
    // `number` is set before the insert runs, so after a failure addCustomer can see which number
    // was tried.
    number = customerNumberAt(at);
    // Moves one second at a time. If the asked number and the one a second later are both taken,
    // the number two seconds later is used.
    while (numberTaken(store, number)) {
        at = at.addSecs(1);
        number = customerNumberAt(at);
    }
    store::Query(store, QStringLiteral(
                            "insert into 客户档案表 (客户编号,客户名称,性别,电子邮件,证件号码,证件类型,生日月份,生日日期,"
                            "家庭住址,备注,会员卡编号,手机,单位电话,单位,邮编,客户级别,信用度,兴趣爱好,QQ号码,MSN号码,"
                            "建档人,客户类型) values(:khbh,:khmc,:xb,:dzyj,:zjhm,:zjlx,:sryf,:srrq,:jtzz,:bz,:hykbh,"
                            ":sj,:dwdh,:dw,:yb,:khjb,:xyd,:xqah,:qq,:msn,:jdr,:khlx)"))
        .bind(QStringLiteral(":khbh"), number)
        .bind(QStringLiteral(":khmc"), c.name)
        .bind(QStringLiteral(":xb"), c.sex)
        .bind(QStringLiteral(":dzyj"), c.email)
        .bind(QStringLiteral(":zjhm"), c.idNumber)
        .bind(QStringLiteral(":zjlx"), c.idType)
        .bind(QStringLiteral(":sryf"), c.birthMonth)
        .bind(QStringLiteral(":srrq"), c.birthDay)
        .bind(QStringLiteral(":jtzz"), c.address)
        .bind(QStringLiteral(":bz"), c.other)
        .bind(QStringLiteral(":hykbh"), c.ownNumber)
        .bind(QStringLiteral(":sj"), c.mobile)
        .bind(QStringLiteral(":dwdh"), c.workPhone)
        .bind(QStringLiteral(":dw"), c.employer)
        .bind(QStringLiteral(":yb"), c.postcode)
        .bind(QStringLiteral(":khjb"), c.rating)
        .bind(QStringLiteral(":xyd"), c.credit)
        .bind(QStringLiteral(":xqah"), c.interests)
        .bind(QStringLiteral(":qq"), c.qq)
        .bind(QStringLiteral(":msn"), c.msn)
        .bind(QStringLiteral(":jdr"), createdBy)
        .bind(QStringLiteral(":khlx"), c.kind)
        .exec();
    t.commit();
}

}  // namespace

QString addCustomer(store::Store& store, Customer c, const QString& createdBy)
{
    // Another workstation may take the same number between the check and the
    // insert: the unique index refuses the insert, and the next attempt finds
    // that number taken and moves on to the next second, as the check does.
    for (int attempt = 1;; ++attempt) {
        // Declared fresh on each attempt, so an empty value means the failure came before a number
        // was chosen.
        QString number;
        try {
            // Every attempt starts again from c.number. Numbers taken since the last attempt are
            // then skipped by the check in insertCustomer.
            store::retrying(store, [&] { insertCustomer(store, c, createdBy, number); });
            return number;
        } catch (const store::DbError&) {
            // The database error is retried only when the number tried now exists, which shows
            // that another row took it.
            bool taken = false;
            try {
                taken = !number.isEmpty() && numberTaken(store, number);
            } catch (const store::Error&) {
                // the check cannot run: the database's own error stands
            }
            // Rethrows the original error when the failure had another cause, or on the fifth
            // attempt. At most five inserts are tried.
            if (!taken || attempt >= 5)
                throw;
        }
    }
}

// The update leaves 会员卡编号, 客户类型 and 建档人 as they were set on adding. Only the other fields can
// change here.
void changeCustomer(store::Store& store, const Customer& c, const QString& user, const QString& computer)
{
    store::retrying(store, [&] {
        store::Transaction t(store);
        store::Query q(store, QStringLiteral(
                                  "update 客户档案表 set 客户名称=:khmc,性别=:xb,电子邮件=:dzyj,证件号码=:zjhm,证件类型=:zjlx,"
                                  "生日月份=:sryf,生日日期=:srrq,备注=:bz,手机=:sj,家庭住址=:jtzz,单位电话=:dwdh,单位=:dw,"
                                  "兴趣爱好=:xqah,QQ号码=:qq,邮编=:yb,客户级别=:khjb,信用度=:xyd,MSN号码=:msn "
                                  "where 客户编号=:khbh"));
        q.bind(QStringLiteral(":khmc"), c.name)
            .bind(QStringLiteral(":xb"), c.sex)
            .bind(QStringLiteral(":dzyj"), c.email)
            .bind(QStringLiteral(":zjhm"), c.idNumber)
            .bind(QStringLiteral(":zjlx"), c.idType)
            .bind(QStringLiteral(":sryf"), c.birthMonth)
            .bind(QStringLiteral(":srrq"), c.birthDay)
            .bind(QStringLiteral(":bz"), c.other)
            .bind(QStringLiteral(":sj"), c.mobile)
            .bind(QStringLiteral(":jtzz"), c.address)
            .bind(QStringLiteral(":dwdh"), c.workPhone)
            .bind(QStringLiteral(":dw"), c.employer)
            .bind(QStringLiteral(":xqah"), c.interests)
            .bind(QStringLiteral(":qq"), c.qq)
            .bind(QStringLiteral(":yb"), c.postcode)
            .bind(QStringLiteral(":khjb"), c.rating)
            .bind(QStringLiteral(":xyd"), c.credit)
            .bind(QStringLiteral(":msn"), c.msn)
            .bind(QStringLiteral(":khbh"), c.number)
            .exec();
        // Throwing before the commit leaves the transaction uncommitted, so no log row is kept for
        // a customer that is gone.
        if (q.rowsAffected() == 0)
            throw store::DbError(QStringLiteral("客户编号为%1的客户已不存在（可能已被其他工作站删除），没有修改。").arg(c.number));
        store::writeLog(store, store::eventRoutine, QStringLiteral("修改了一条客户档案资料记录"), user, computer);
        t.commit();
    });
}

void deleteCustomer(store::Store& store, const QString& number, const QString& user, const QString& computer)
{
    store::retrying(store, [&] {
        store::Transaction t(store);
        store::Query q(store, QStringLiteral("delete from 客户档案表 where 客户编号=:khbh"));
        q.bind(QStringLiteral(":khbh"), number).exec();
        if (q.rowsAffected() == 0)
            throw store::DbError(QStringLiteral("客户编号为%1的客户已不存在（可能已被其他工作站删除）。").arg(number));
        // A deletion is logged as a severe event, while a change is logged as routine.
        store::writeLog(store, store::eventSevere, QStringLiteral("删除了一条客户档案资料记录"), user, computer);
        t.commit();
    });
}

// Several members may share a name; `order by id limit 1` takes the one with the lowest id.
std::optional<QSqlRecord> memberByName(store::Store& store, const QString& name)
{
    store::Query q(store, QStringLiteral(
                              "select 协议名称,自编号,消费总额,身份证号,性别,住址,生日月份,生日日期,创建时间,电话,手机,公司,"
                              "使用次数,最后一次消费时间 from 会员表 where 姓名=:xm order by id limit 1"));
    q.bind(QStringLiteral(":xm"), name).exec();
    if (q.empty())
        return std::nullopt;
    return q.row();
}

// Nothing when no member has that own number.
std::optional<QSqlRecord> memberByOwnNumber(store::Store& store, const QString& ownNumber)
{
    store::Query q(store, QStringLiteral("select 消费总额,协议名称,创建时间,使用次数,最后一次消费时间 from 会员表 "
                                         "where 自编号=:zbh"));
    q.bind(QStringLiteral(":zbh"), ownNumber).exec();
    if (q.empty())
        return std::nullopt;
    return q.row();
}

// Calls are matched on the exact name, not with like, and listed in the order they were added.
QList<QVariantList> callsOf(store::Store& store, const QString& name)
{
    return listOf(store, QStringLiteral("select 电话号码,来电时间,接线员 from 来电记录表 where 姓名=:text order by id"),
                  name);
}

// The mobile is compared exactly with the 卡号 column of the message history.
QList<QVariantList> messagesTo(store::Store& store, const QString& mobile)
{
    return listOf(store, QStringLiteral("select 卡号,短信内容 from 短信发送信息历史表 where 卡号=:text order by id"),
                  mobile);
}

}  // namespace records
