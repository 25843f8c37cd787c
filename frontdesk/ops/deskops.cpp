/*
 * Reads for the member and card issue screens: each function binds its values into one query and
 * returns plain values or rows.
 */
#include "deskops.h"

#include "store/query.h"
#include "store/store.h"

using store::Query;

namespace frontdesk {

ReceiptHeader readReceiptHeader(store::Store &s)
{
    Query q(s, QStringLiteral("select 中文名,单位地址,单位电话,广告语 from 系统参数表"));
    q.exec();
    return {q.text(QStringLiteral("中文名")), q.text(QStringLiteral("单位地址")), q.text(QStringLiteral("单位电话")),
            q.text(QStringLiteral("广告语"))};
}

// Ordered by serial number descending, so the newest journal row comes first.
JournalRows journalRows(store::Store &s, const QString &card)
{
    Query q(s, QStringLiteral("select 收银时间,流水号,付款方式,充值金额,赠送金额,消费额,有效次数,收银员,收银点名称,"
                              "说明,标志,是记次卡,误收额 from 储值流水表 where 会员卡号=:hykh order by 流水号 desc"));
    q.bind(QStringLiteral(":hykh"), card).execValues();
    return {q.columns(), q.values()};
}

std::optional<CardTypeTerms> cardTypeTerms(store::Store &s, const QString &name)
{
    Query q(s, QStringLiteral("select 有效结束时间,是记次卡,验证方式 from 会员类型表 where 卡名称=:kmc"));
    q.bind(QStringLiteral(":kmc"), name).exec();
    // A card type name with no row gives nothing rather than default terms.
    if (q.empty())
        return std::nullopt;
    return CardTypeTerms{q.text(QStringLiteral("有效结束时间")), q.text(QStringLiteral("验证方式")),
                         store::fieldTrue(q.row(), QStringLiteral("是记次卡"))};
}

} // namespace frontdesk
