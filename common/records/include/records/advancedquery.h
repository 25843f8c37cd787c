// The advanced member query without widgets: the conditions of the screen
// and the statement built from them. Text patterns, numbers and dates are
// bound values; the comparison operators and the date kind are taken only
// from their fixed entries.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

namespace store {
class Dialect;
}

namespace records {

// A member list's statement with its bound values, handed to the list that
// shows the result.
struct MemberStatement {
    QString sql;
    QList<QPair<QString, QVariant>> binds;
};

// The six comparison operators, in the drop-downs' order.
const QStringList& comparisonOperators();
// The three date kinds, in the drop-down's order.
const QStringList& dateKinds();
// The card-type entry that lifts the type condition.
inline const QString allCardTypes = QStringLiteral("所有");

// The comparisons in the screen's order: 开卡金额, 充值总额, 消费总额, 卡上余额,
// 单次消费, 消费次数, 有效次数.
inline constexpr int comparisonCount = 7;
const QStringList& comparisonCaptions();

struct Comparison {
    QString op = QStringLiteral(">");
    QString number;  // digits; empty: no condition
};

struct AdvancedConditions {
    QString cardType = allCardTypes;
    QString ownNumber;
    QString issuer;
    QString name;
    QString mobile;
    QString birthMonth;
    std::array<Comparison, comparisonCount> comparisons;
    QString dateKind = QStringLiteral("开卡日期");
    QDateTime from = QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1));
    QDateTime to = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));
};

// The statement for the conditions. Throws store::ConversionError with a
// message for the user when an operator or the date kind is none of its
// entries, or a number is not made of digits.
MemberStatement advancedStatement(const store::Dialect& d, const AdvancedConditions& conditions);

}  // namespace records

namespace store {
class Store;
}

namespace records {

// The number of rows the statement finds.
int countMembers(store::Store& store, const MemberStatement& statement);

}  // namespace records
