#pragma once
// The front desk's record changes without their screens: the payment-method
// correction of a recharge row, the card record modification, the card swap
// and the return visits. Each is one transaction with its checks and its
// operation-log row; a refusal decided inside it writes nothing.
#include "cardops.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace frontdesk {

// Who writes, for the operations that need no journal: the operator's name
// and the workstation.
struct Writer {
    store::Store &store;
    QString user;
    QString computer;
};

// Payment-method correction ------------------------------------------------

QString textNoMethod();                           // empty method
QString textUnknownMethod(const QString &method); // not a name of 付款方式表
QString textNoJournalRow(const QString &serial);

// Rewrites the payment method of journal row `serial`, flags it "修改" and
// stores the remark (when empty: "把" + the row's stored method + "改为" +
// method). The method must be a name of 付款方式表. Returns the remark
// written. Throws Refused.
QString correctPaymentMethod(const Writer &w, const QString &serial, const QString &method, const QString &remark);

// Card record modification -------------------------------------------------

// The fields of the card record modification as typed.
struct CardRecord {
    QString name, sex, ownNumber, mobile, idNumber, birthMonth, birthDay, verification;
    bool sms = false;
    QString company, phone, address, remark;
    // 失效时间 to write; empty keeps the stored value.
    QString expiry;
};

QString textNoName();       // "姓名不能为空！"
QString textNoOwnNumber();  // "自编号不能为空！"

// The opening values of the "新开卡" row: method, amount, gift, uses
// ("现金", "0", "0", "0" when the card has no such row).
struct OpeningLoad {
    QString method = QStringLiteral("现金");
    QString amount = QStringLiteral("0");
    QString gift = QStringLiteral("0");
    QString uses = QStringLiteral("0");
};
OpeningLoad openingLoad(store::Store &s, const QString &card);

// Writes the record of `card`. The own number (trimmed) is looked up only
// when it differs from the card's stored own number; a clash is refused with
// "自编号重复，请重新输入！". Returns the member row as written. Throws Refused.
QSqlRecord modifyCard(store::Store &s, const QString &card, const CardRecord &r);

// Card password ------------------------------------------------------------

// What the card password entries show for a member row: "修改中。。。。。。。"
// for a card verified by password or fingerprint, otherwise
// "此卡刷卡时无需验证，不能进行此操作！！".
QString cardPasswordText(const QSqlRecord &member);

// Card swap ------------------------------------------------------------------

QString textSwapNoCard();     // "卡号不能为空，请刷卡！"
QString textSwapNoOwn();      // "自编号不能为空，请重新输入！"
QString textCardTaken();      // "卡号重复，请重新输入！"
QString textOwnTaken();       // "自编号重复，请重新输入！"

struct SwapResult {
    // The refusals, in the order they are shown (both when both numbers are
    // taken); empty when the swap was made.
    QStringList refusals;
    bool cardTaken = false;
    bool ownTaken = false;
    QString oldCard, oldOwn;
};

// Gives member row `id` the new card number and own number, moves the card's
// journal rows and return visits to the new number and writes the log row
// "对自编号为" + old own number + "进行换卡操作", all in one transaction.
SwapResult swapCard(const Writer &w, const QString &id, const QString &newCard, const QString &newOwn);

// Return visits ----------------------------------------------------------------

struct Visit {
    QString name;           // 姓名
    QDateTime visitedAt;    // 回访时间
    QString content;        // 回访内容
    QString attitude;       // 客户态度
    QString visitor;        // 回访人
    QDateTime nextContact;  // 再次联络时间
};

// Adds a visit of `card`, entered by the writer's user (操作员). Returns its id.
// Refuses a card that has no member row (any more).
qint64 addVisit(const Writer &w, const QString &card, const Visit &v);
// Reads visit `id` (the times read back from their text). Throws Refused when
// it is gone, store::ConversionError when a stored time cannot be read.
Visit readVisit(store::Store &s, const QString &id);
// Changes time, content, attitude, visitor and next contact of visit `id`
// (name, 操作员 and 修改人 stay) and logs "修改了一条回访记录".
void changeVisit(const Writer &w, const QString &id, const Visit &v);
// Deletes visit `id` and logs "删除了一条回访记录" (严重警告).
void deleteVisit(const Writer &w, const QString &id);
// The visit list of a card.
QString visitListSql();

} // namespace frontdesk
