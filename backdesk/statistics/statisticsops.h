#pragma once
// The statements of the collection statistics and the shift report without
// their widgets: the money taken per payment method in a period, the cashier
// names of the statistics' filter and the report's title.
#include <QList>
#include <QString>
#include <QStringList>

namespace store {
class Store;
}

namespace backdesk {

// One result row of the collection totals: a payment method and its sum.
struct MethodTotal {
    QString method;
    qint64 cents = 0;
};

// The collection totals of a period per payment method, summed in whole
// cents by the database, ordered by method. Rows without a payment method
// (consumptions, corrections) never count. An empty cashier or bill type
// means all.
QList<MethodTotal> collectionTotals(store::Store &store, const QString &from, const QString &to,
                                    const QString &cashier = {}, const QString &billType = {});

// The operators' names (姓名) in the order they were set up, for the
// statistics' cashier list.
QStringList cashierNames(store::Store &store);

// The shift report's title: the shop's name (中文名) + "收款报表".
QString shiftReportTitle(store::Store &store);

} // namespace backdesk
