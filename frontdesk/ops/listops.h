#pragma once
// The statements of the member screen's lists without their widgets: the
// member search with its two ready-made lists (birthdays this month, no
// spending this month) and the four shift lists of the current shift, with
// or without a cash-point filter. Every value is bound; the search column
// comes only from the drop-down's fixed entries.
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace store {
class Dialect;
class Store;
}

namespace frontdesk {

// A list's statement with its bound values.
struct ListStatement {
    QString sql;
    QList<QPair<QString, QVariant>> binds;
};

// The rows of a list: the result's field names and each row's values.
struct ListRows {
    QStringList fields;
    QList<QVariantList> rows;
};

// Runs a list statement and reads every row. Throws store::DbError.
ListRows runList(store::Store &s, const ListStatement &statement);

// The member search ------------------------------------------------------

// The columns the search may look in, in the drop-down's order.
const QStringList &searchFields();
// The message for any other text typed into the drop-down.
QString textBadSearchField();
// Members whose `field` contains `text` anywhere (an empty text: every
// member whose column holds a value). Nothing when `field` is not one of
// searchFields().
std::optional<ListStatement> searchStatement(const store::Dialect &d, const QString &field, const QString &text);
// Members whose birthday month is the month of `today`, stored with or
// without its leading zero ("03" or "3").
ListStatement birthdayStatement(const QDate &today);
// Members whose last deduction was before the first day of the month of
// `today`; cards never used are left out.
ListStatement dormantStatement(const QDate &today);

// The shift lists -----------------------------------------------------------

enum class ShiftKind { NewCards, Recharges, Deductions, Corrections };

// The journal flag (标志) a shift list shows.
QString shiftFlag(ShiftKind kind);

// The cash-point drop-down's entry that lifts the filter.
inline const QString allCashPoints = QStringLiteral("所有");

// The business hour of the system-parameter row (trimmed, "08:00").
QString businessHour(store::Store &s);
// The start of the current shift on `day`: "2009-09-09 08:00:00".
QString currentShiftStart(store::Store &s, const QDate &day = QDate::currentDate());

// A shift list's statement: rows of the kind stamped after `start`; with
// `end`, stamped between `start` and `end` (both included); with a cash point
// other than empty or "所有", only rows written at that cash point.
ListStatement shiftStatement(ShiftKind kind, const QString &start, const std::optional<QString> &end = {},
                             const QString &cashPoint = {});

} // namespace frontdesk
