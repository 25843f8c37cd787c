#pragma once
// The changes of the settings screens without their widgets: cash points,
// card types, payment methods, the system-parameter row (switches, receipt
// header, dealer contact lines) and the password of the dealer-contact lock.
// Each change is one transaction with its operation-log row, written as the
// session's operator at its workstation; the name checks run inside it and
// the unique indexes back them.
#include "signin/accounts.h"
#include "signin/operator.h"

#include "store/money.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>

namespace backdesk::settings {

using signin::Change;

// ---- cash points ---------------------------------------------------------

// id, 收银点名称, 能发行各类卡, 系统内定 of every cash point.
QList<QSqlRecord> listCashPoints(store::Store &store);
// The whole row, or nothing when it is gone.
std::optional<QSqlRecord> loadCashPoint(store::Store &store, qint64 id);

struct CashPointSettings {
    bool issueAll = false;     // 能发行各类卡
    bool preview = false;      // 先预览后打印
    bool shiftReport = false;  // 能打印交接班报表
    bool shiftAmounts = false; // 交接班报表显示具体金额
    QString size;              // POS账单尺寸
    QString copies;            // POS账单份数
    QString left;              // 左边距
    QString top;               // 顶边距
    QString reader;            // 读卡器类型
    QString port;              // 读卡器端口
};

Change saveCashPoint(signin::Session &session, qint64 id, const CashPointSettings &s);
Change addCashPoint(signin::Session &session, const QString &name);
Change deleteCashPoint(signin::Session &session, qint64 id);

// ---- card types ----------------------------------------------------------

QList<QSqlRecord> listCardTypes(store::Store &store);

struct CardType {
    QString name;
    QDate start, end;
    bool autoTopUp = false;
    store::Cents threshold = 0; // 自动储值消费额
    store::Cents topUp = 0;     // 自动储值返还额
    bool verify = false;
    QString method;             // 验证方式
    bool storedValue = true;    // else a count card
    QString remark;
};

// A card type as stored, with the values that could not be read (a date that
// is no date, an amount that is no number): those fields keep their
// defaults and each problem is one line of `unusable`.
struct LoadedCardType {
    CardType type;
    QStringList unusable;
};
std::optional<LoadedCardType> loadCardType(store::Store &store, qint64 id);

Change addCardType(signin::Session &session, const CardType &t);
// Changes every column but the name.
Change modifyCardType(signin::Session &session, qint64 id, const CardType &t);
Change deleteCardType(signin::Session &session, qint64 id);

// ---- payment methods -----------------------------------------------------

QList<QSqlRecord> listPaymentMethods(store::Store &store);
Change addPaymentMethod(signin::Session &session, const QString &name, bool turnover, bool sms);
Change deletePaymentMethod(signin::Session &session, qint64 id);

// ---- the system-parameter row ---------------------------------------------

// The message for a business hour that is not one.
QString businessHourRefusal(const QString &text);

struct SystemParameters {
    bool sms = false;         // 启用短信
    bool callerId = false;    // 启用来电宝
    bool numberFirst = false; // 先放号后发卡
    bool footer = false;      // 打印页脚信息
    bool autoCard = false;    // 自动卡号
    QString hour;             // 营业时间
    QString memberCount;      // 前台显示会员数量
    QString footerPosition;   // 页脚位置
    QString slogan;           // 广告语
};
SystemParameters loadSystemParameters(store::Store &store);
// Writes the nine columns of the screen, nothing else. A business hour that
// is not one throws store::Error with businessHourRefusal().
void saveSystemParameters(signin::Session &session, const SystemParameters &p);

struct ReceiptHeader {
    QString chineseName, englishName, address, phone, hour, slogan;
};
ReceiptHeader loadReceiptHeader(store::Store &store);
// Writes the six columns; the business hour is checked as above.
void saveReceiptHeader(signin::Session &session, const ReceiptHeader &h);

struct DealerContacts {
    QString address, phone, email, person;
};
// Unscrambled. A column that is not in scrambled form reads as empty.
DealerContacts loadDealerContacts(store::Store &store);
// Scrambles and writes the four columns.
void saveDealerContacts(signin::Session &session, const DealerContacts &c);

// The password of the dealer-contact lock on the given day: the day, month
// and year of the date-time text (ddMMyyyy) followed by a fixed text.
QString lockPassword(const QDate &day = QDate::currentDate());

} // namespace backdesk::settings
