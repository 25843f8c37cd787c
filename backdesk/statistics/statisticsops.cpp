#include "statistics/statisticsops.h"

#include "mainops.h"

#include "signin/accounts.h"
#include "store/query.h"

namespace backdesk {

QList<MethodTotal> collectionTotals(store::Store &store, const QString &from, const QString &to,
                                    const QString &cashier, const QString &billType)
{
    // Summed in whole cents, so the total has no floating-point noise however
    // many rows it adds. The statement reads only columns of the index on
    // (收银时间, 付款方式, 充值金额, 收银员, 标志), never the table.
    QString sql = QStringLiteral("select 付款方式,sum(cast(round(充值金额*100) as integer)) as 应收分 from 储值流水表 "
                                 "where (收银时间 between :sj1 and :sj2) and 付款方式<>''");
    if (!cashier.isEmpty())
        sql += QStringLiteral(" and 收银员=:syy");
    if (!billType.isEmpty())
        sql += QStringLiteral(" and 标志=:bz");
    sql += QStringLiteral("\ngroup by 付款方式 order by 付款方式");
    store::Query q(store, sql);
    q.bind(QStringLiteral(":sj1"), from).bind(QStringLiteral(":sj2"), to);
    if (!cashier.isEmpty())
        q.bind(QStringLiteral(":syy"), cashier);
    if (!billType.isEmpty())
        q.bind(QStringLiteral(":bz"), billType);
    q.execValues();
    QList<MethodTotal> out;
    for (const QVariantList &row : q.values())
        out.append({row.value(0).toString().trimmed(), row.value(1).toLongLong()});
    return out;
}

QStringList cashierNames(store::Store &store)
{
    QStringList names;
    for (const QSqlRecord &r : signin::listOperators(store))
        names << store::fieldText(r, QStringLiteral("姓名"));
    return names;
}

QString shiftReportTitle(store::Store &store)
{
    return shopParameters(store).name + QStringLiteral("收款报表");
}

} // namespace backdesk
