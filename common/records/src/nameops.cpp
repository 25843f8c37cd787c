#include "records/nameops.h"

#include "store/query.h"
#include "store/store.h"

namespace records {

namespace {

// The one text column of a small settings table, trimmed, in id order.
QStringList names(store::Store& store, const QString& sql)
{
    QStringList out;
    store::Query q(store, sql);
    for (const QVariantList& r : q.execValues().values())
        out << r.value(0).toString().trimmed();
    return out;
}

} // namespace

QStringList cardTypeNames(store::Store& store)
{
    return names(store, QStringLiteral("select 卡名称 from 会员类型表 order by id"));
}

QStringList cashPointNames(store::Store& store)
{
    return names(store, QStringLiteral("select 收银点名称 from 收银点表 order by id"));
}

QStringList paymentMethodNames(store::Store& store)
{
    return names(store, QStringLiteral("select 付款方式 from 付款方式表 order by id"));
}

} // namespace records
