/*
 * Reads the shop's name and business hour from the system-parameter table, or returns two empty
 * strings when the table has no row.
 */
#include "mainops.h"

#include "store/query.h"

namespace backdesk {

ShopParameters shopParameters(store::Store &store)
{
    store::Query q(store, QStringLiteral("select 中文名,营业时间 from 系统参数表"));
    q.exec();
    if (q.empty())
        return {};
    return {q.text(QStringLiteral("中文名")), q.text(QStringLiteral("营业时间"))};
}

} // namespace backdesk
