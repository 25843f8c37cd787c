/*
 * Turns the per-method collection totals into the statistics list. The totals go to the
 * shift-close counting as receivable sums, and each counted method comes back as a row of
 * receivable and received in yuan, with the counting note.
 */
#include "statistics/countedtotals.h"

#include "books/shiftcloseops.h"
#include "store/money.h"

namespace backdesk {

CountedRows countedRows(store::Store &store, const QString &from, const QString &to,
                        const QList<MethodTotal> &totals, const QString &cashier, const QString &billType)
{
    QList<QPair<QString, store::Cents>> receivable;
    for (const MethodTotal &t : totals)
        receivable.append({t.method, t.cents});
    const books::CountedTotals counted = books::countedTotals(store, from, to, receivable, cashier, billType);
    CountedRows out;
    out.fields = {QStringLiteral("付款方式"), QStringLiteral("应收额"), QStringLiteral("实收额")};
    for (const books::MethodTotals &m : counted.methods)
        out.rows.append({m.method, store::toYuan(m.receivable), store::toYuan(m.received)});
    // The flag tells the note whether a bill type narrowed the totals.
    out.note = books::countedNote(counted, !billType.isEmpty());
    return out;
}

} // namespace backdesk
