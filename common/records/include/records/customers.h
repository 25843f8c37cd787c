// The customer file: customers (prospects and card holders alike) with their
// contact data, and the incoming calls and sent messages kept beside them.
// These are the statements of the customer screens, usable without widgets.
#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace store {
class Store;
}

namespace records {

// One customer's fields as the add and change screens hold them.
struct Customer {
    QString number;      // 客户编号, 14 digits (yyyyMMddHHmmss)
    QString name;        // 客户名称
    QString sex;         // 性别
    QString idType;      // 证件类型
    QString idNumber;    // 证件号码
    QString address;     // 家庭住址
    QString postcode;    // 邮编
    QString mobile;      // 手机
    QString birthMonth;  // 生日月份
    QString birthDay;    // 生日日期
    QString workPhone;   // 单位电话
    QString employer;    // 单位
    QString email;       // 电子邮件
    QString qq;          // QQ号码
    QString msn;         // MSN号码
    QString rating;      // 客户级别
    QString credit;      // 信用度
    QString kind;        // 客户类型
    QString other;       // 备注
    QString interests;   // 兴趣爱好
    QString ownNumber;   // 会员卡编号: 自编号 of the linked member
};

// The columns the search may look in: the drop-down's four entries.
const QStringList& customerSearchColumns();

// The columns of every customer list, in grid order.
const QStringList& customerListColumns();

// The customers whose `column` contains `text` (every customer when the text
// is empty). `column` must be one of customerSearchColumns(); anything else
// throws store::ConversionError with a message for the user. Percent signs
// and underscores in the text are looked for as they are.
QList<QVariantList> searchCustomers(store::Store& store, const QString& column, const QString& text);

// The duplicate finders: customers sharing their name, work telephone or
// mobile with another customer, listed together.
enum class Duplicates { Name, WorkPhone, Mobile };
QList<QVariantList> duplicateCustomers(store::Store& store, Duplicates kind);

// The customer with that number, or nothing.
std::optional<Customer> customerByNumber(store::Store& store, const QString& number);

// Adds a customer. `openedAt` is the 14-digit number the add screen showed;
// when another customer has it already (two workstations, or two adds in the
// same second) the next free number after it is used, one second on at a
// time, so the number keeps its date-time form. Returns the number written.
// The check and the insert are one transaction, backed by a unique index.
QString addCustomer(store::Store& store, Customer customer, const QString& createdBy);

// Changes the customer with customer.number (客户类型 and 会员卡编号 stay as
// stored) and writes the log row, in one transaction. Throws store::DbError
// when no customer has that number any more.
void changeCustomer(store::Store& store, const Customer& customer, const QString& user,
                    const QString& computer);

// Deletes the customer with that number and writes the log row, in one
// transaction. Throws store::DbError when no customer has it any more.
void deleteCustomer(store::Store& store, const QString& number, const QString& user, const QString& computer);

// The first member of that name (the add screen's pickup), or nothing.
std::optional<QSqlRecord> memberByName(store::Store& store, const QString& name);
// The member with that own number (the change screen's bottom line), or nothing.
std::optional<QSqlRecord> memberByOwnNumber(store::Store& store, const QString& ownNumber);

// Incoming calls of a caller's name: 电话号码, 来电时间, 接线员.
QList<QVariantList> callsOf(store::Store& store, const QString& name);
// Messages sent to a mobile number: 卡号, 短信内容.
QList<QVariantList> messagesTo(store::Store& store, const QString& mobile);

// A 14-digit customer number for a moment: "yyyyMMddHHmmss".
QString customerNumberAt(const QDateTime& moment);

}  // namespace records
