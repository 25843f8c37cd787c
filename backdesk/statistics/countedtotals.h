#pragma once
// The collection totals with the counted sums: the rows the statistics list
// shows (付款方式, 应收额, 实收额) and a line saying where the received total
// was counted at a shift close and where not.
#include "statistics/tfskbb.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace backdesk {

struct CountedRows {
    QStringList fields;
    QList<QVariantList> rows;
    QString note;
};

// An empty cashier or bill type means all.
CountedRows countedRows(store::Store &store, const QString &from, const QString &to,
                        const QList<MethodTotal> &totals, const QString &cashier = {}, const QString &billType = {});

} // namespace backdesk
