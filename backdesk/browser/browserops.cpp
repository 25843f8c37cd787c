#include "browser/browserops.h"

#include "records/audit.h"

#include "store/query.h"
#include "store/dialect.h"
#include "store/textforms.h"

#include <QDateTime>

namespace backdesk::browser {

namespace {

void addType(PagedStatement &s, const QString &type)
{
    if (type == allTypes)
        return;
    s.sql += QStringLiteral("\nand 协议名称=:xymc");
    s.binds << qMakePair(QStringLiteral(":xymc"), QVariant(type));
}

// The cash-time column of a journal list's range. Over a long period (the
// default is from 2000 on) reading the journal straight through is several
// times quicker than visiting most of its rows through the time index; a
// shift's few rows are found through the index. This is the one place the
// browser asks the planner to keep off an index.
QString journalTimeColumn(const store::Dialect &d, bool longPeriod)
{
    return longPeriod ? d.withoutIndex(QStringLiteral("收银时间")) : QStringLiteral("收银时间");
}

bool longerThanAMonth(const QString &from, const QString &to)
{
    const QString format = QString::fromLatin1(store::dateTimeFormat);
    return QDateTime::fromString(from, format).daysTo(QDateTime::fromString(to, format)) > 31;
}

} // namespace

const QStringList &searchFields()
{
    static const QStringList fields{QStringLiteral("姓名"), QStringLiteral("手机"), QStringLiteral("电话"),
                                    QStringLiteral("状态"), QStringLiteral("自编号"), QStringLiteral("开卡人"),
                                    QStringLiteral("生日月份"), QStringLiteral("生日日期")};
    return fields;
}

std::optional<PagedStatement> membersStatement(const store::Dialect &d, const MemberFilter &f)
{
    PagedStatement s{{}, {}, QStringLiteral("id")};
    const bool shift = !f.search.has_value();
    if (!shift && f.anyTime) {
        s.sql = QStringLiteral("select * from 会员表 where 创建时间 is not null");
    } else {
        s.sql = QStringLiteral("select * from 会员表 where (创建时间 between :sj1 and :sj2)");
        s.binds << qMakePair(QStringLiteral(":sj1"), QVariant(f.from))
                << qMakePair(QStringLiteral(":sj2"), QVariant(f.to));
    }
    if (f.lost)
        s.sql += QStringLiteral("\nand 状态='已挂失'");
    if (f.expired)
        s.sql += QStringLiteral("\nand 状态='已过期'");
    if (f.unaudited)
        s.sql += QStringLiteral("\nand 已稽核=0");
    if (!shift) {
        addType(s, f.type);
        // The column name comes only from the fixed list of the field list.
        const auto &[field, text] = *f.search;
        if (!searchFields().contains(field))
            return std::nullopt;
        s.sql += QStringLiteral("\nand ") + d.like(field, QStringLiteral(":nr"));
        s.binds << qMakePair(QStringLiteral(":nr"), QVariant(store::likeContains(text)));
    }
    // Oldest card first, as the index on 创建时间 gives them: written out,
    // since a server's planner promises no order of its own.
    s.sql += QStringLiteral("\norder by 创建时间, id");
    return s;
}

PagedStatement newCardsStatement(const store::Dialect &d, const QString &from, const QString &to, const QString &type,
                                 const QString &ownNumber)
{
    // Each member issued in the range that has journal rows, once: the same
    // rows as a distinct over the joined view, without reading every journal
    // row of every member.
    PagedStatement s;
    s.sql = QStringLiteral(
                "select 卡号,自编号,协议名称,姓名,手机,金额,开卡额,充值总额,消费总额,有效次数,使用次数,失效时间,开卡人,"
                "状态,验证方式 from 会员表 m where (创建时间 between :sj1 and :sj2) and ")
        + d.like(QStringLiteral("自编号"), QStringLiteral(":zbh")) + QStringLiteral(" and exists (select 1 from 储值流水表 j where j.会员卡号=m.卡号)");
    s.binds = {{QStringLiteral(":sj1"), from},
               {QStringLiteral(":sj2"), to},
               {QStringLiteral(":zbh"), store::likeContains(ownNumber)}};
    s.key = QStringLiteral("卡号");
    addType(s, type);
    s.sql += QStringLiteral("\norder by m.创建时间, m.id");
    return s;
}

PagedStatement journalStatement(const store::Dialect &d, Journal kind, const QString &from, const QString &to, const QString &type,
                                const QString &ownNumber, bool unaudited)
{
    PagedStatement s;
    s.sql = QStringLiteral("select * from 会员消费表 where (%1 between :sj1 and :sj2) and ")
                .arg(journalTimeColumn(d, longerThanAMonth(from, to)))
        + d.like(QStringLiteral("自编号"), QStringLiteral(":zbh")) + QStringLiteral(" and 标志=:bz");
    s.binds = {{QStringLiteral(":sj1"), from},
               {QStringLiteral(":sj2"), to},
               {QStringLiteral(":zbh"), store::likeContains(ownNumber)},
               {QStringLiteral(":bz"), kind == Journal::Recharges ? QStringLiteral("充值") : QStringLiteral("消费")}};
    s.key = QStringLiteral("流水号");
    addType(s, type);
    if (unaudited)
        s.sql += QStringLiteral("\nand expr3=0");
    // A short period in time order (its index), a long one in serial order
    // (the journal as written); the serial settles rows of one second.
    s.sql += longerThanAMonth(from, to) ? QStringLiteral("\norder by 流水号") : QStringLiteral("\norder by 收银时间, 流水号");
    return s;
}

PagedStatement birthdaysStatement(const store::Dialect &d, const QString &month, const QString &fromDay, const QString &toDay,
                                  const QString &type)
{
    PagedStatement s{QStringLiteral("select * from 会员表 where ") + d.like(QStringLiteral("生日月份"), QStringLiteral(":yf")),
                     {{QStringLiteral(":yf"), store::likeContains(month)}},
                     QStringLiteral("id")};
    if (!fromDay.isEmpty() && !toDay.isEmpty()) {
        s.sql += QStringLiteral(" and (生日日期 between :rq1 and :rq2)");
        s.binds << qMakePair(QStringLiteral(":rq1"), QVariant(fromDay))
                << qMakePair(QStringLiteral(":rq2"), QVariant(toDay));
    }
    addType(s, type);
    s.sql += QStringLiteral("\norder by id");
    return s;
}

PagedStatement deletedStatement(const QString &from, const QString &to)
{
    return {QStringLiteral("select * from 会员历史表 where (删除时间 between :sj1 and :sj2) order by id"),
            {{QStringLiteral(":sj1"), from}, {QStringLiteral(":sj2"), to}},
            QStringLiteral("id")};
}

PagedStatement totalsStatement(const QString &cutoff)
{
    // Part a: every card created before the cutoff date, per type; part b:
    // the cards in use. The date is bound, not spliced.
    return {QStringLiteral(
                "select a.协议名称,a.总张数,a.开卡总额,a.赠送总金额,a.充值总金额,a.消费总金额,a.当前金额,a.总次数,"
                "a.误收总金额,a.使用总次数,b.有效张数,b.有效金额,b.有效总次数 from (select 协议名称, count(卡号) as "
                "总张数, sum(开卡额) as 开卡总额,sum(赠送总额) as 赠送总金额, sum(充值总额) as 充值总金额,"
                "sum(消费总额) as 消费总金额, sum(金额) as 当前金额,sum(有效次数) as 总次数, sum(误收总额) as "
                "误收总金额, sum(使用次数) as 使用总次数 from 会员表 where 创建时间<:jzrq1 group by 协议名称) a "
                "left outer join (select 协议名称, count(卡号) as 有效张数, sum(金额) as 有效金额,sum(有效次数) as "
                "有效总次数 from 会员表 where 创建时间<:jzrq2 and 状态 = '正常' group by 协议名称) b on "
                "a.协议名称 = b.协议名称 order by a.协议名称 is not null, a.协议名称"),
            {{QStringLiteral(":jzrq1"), cutoff}, {QStringLiteral(":jzrq2"), cutoff}},
            {}};
}

Totals totalsPerType(store::Store &store, const QString &cutoff)
{
    const PagedStatement s = totalsStatement(cutoff);
    store::Query q(store, s.sql);
    for (const auto &[name, value] : s.binds)
        q.bind(name, value);
    q.execValues();
    return {q.columns(), q.values()};
}

PagedStatement fundRecordStatement(const QString &ownNumber)
{
    return {QStringLiteral("select 协议名称,流水号,Expr2,充值金额,消费额,赠送金额,误收额,付款方式,收银点名称,收银员,"
                           "收银时间 from 会员消费表 where 自编号=:id order by id, 流水号"),
            {{QStringLiteral(":id"), ownNumber}},
            QStringLiteral("流水号")};
}

QString auditRight(bool consumptions)
{
    return consumptions ? QStringLiteral("会员卡消费稽核") : QStringLiteral("会员卡发行稽核");
}

bool setAudit(store::Store &store, AuditRow row, const QString &key, bool mark, bool shownAudited,
              const QString &auditor)
{
    // Un-audit is offered only for a row shown as audited.
    if (!mark && !shownAudited)
        return false;
    if (row == AuditRow::Member) {
        if (mark)
            records::auditMember(store, key, auditor);
        else
            records::unauditMember(store, key);
    } else {
        if (mark)
            records::auditJournal(store, key, auditor);
        else
            records::unauditJournal(store, key);
    }
    return true;
}

} // namespace backdesk::browser
