// The member record as the record view reads and saves it, without widgets.
#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace store {
class Store;
}

namespace records {

// The member row with that own number / card number (empty when none).
QSqlRecord memberRecordByOwnNumber(store::Store& store, const QString& ownNumber);
QSqlRecord memberRecordByCard(store::Store& store, const QString& cardNumber);

// The return visits of a card: id,回访时间,回访人,回访内容,客户态度,再次联络时间.
QStringList visitColumns();
QList<QVariantList> cardVisits(store::Store& store, const QString& cardNumber);

// What the back office's record view saves.
struct MemberEdit {
    QString cardNumber;  // 卡号: which record
    QString cardType;    // 协议名称
    QString expiry;      // 失效时间, date-time text
    QString name;        // 姓名
    QString sex;         // 性别
    QString ownNumber;   // 自编号
    QString idNumber;    // 身份证号
    QString birthMonth;  // 生日月份
    QString birthDay;    // 生日日期
    QString verification;  // 验证方式
    QString mobile;      // 手机
    QString company;     // 公司
    QString address;     // 住址
    QString remarks;     // 说明
    bool sms = false;    // 订阅短信
};

enum class EditResult {
    Saved,
    OwnNumberTaken,  // another card holds the own number: nothing written
    Gone,            // no record has the card number any more: nothing written
};

// Saves the edit. When the own number changes, the check that no other card
// holds it, the update and the log row ("修改了" + new own number + "的档案信息")
// are one transaction, backed by the unique index on 自编号.
EditResult saveMemberEdit(store::Store& store, const MemberEdit& edit, const QString& user, const QString& computer);

}  // namespace records
