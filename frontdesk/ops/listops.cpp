/*
 * Builds and runs the member screen's list queries. Each builder returns SQL text with its named
 * bound values, and runList runs any of them and returns the column names and raw value rows. The
 * member lists share one column prefix ending in "where ", and each builder appends its own
 * condition. The shift lists take their flag from shiftFlag and their start from
 * currentShiftStart, which reads the business hour from the parameter table and refuses a
 * malformed one.
 */
#include "listops.h"

#include "store/errors.h"
#include "store/query.h"
#include "store/dialect.h"
#include "store/store.h"
#include "store/textforms.h"

namespace frontdesk {

namespace {

// Ends in "where " so each builder appends only its condition; changing the column list changes
// the search and both ready-made lists alike.
const QString kMemberColumns = QStringLiteral(
    "select id,卡号,自编号,协议名称,姓名,手机,金额,开卡额,充值总额,消费总额,有效次数,使用次数,失效时间,"
    "开卡人,状态,验证方式 from 会员表 where ");

} // namespace

ListRows runList(store::Store &s, const ListStatement &statement)
{
    // Plain rows rather than a record per row: a list may hold many
    // thousand rows, and a record object per row costs more than the query.
    store::Query q(s, statement.sql);
    for (const auto &[name, value] : statement.binds)
        q.bind(name, value);
    q.execValues();
    return {q.columns(), q.values()};
}

const QStringList &searchFields()
{
    static const QStringList fields{QStringLiteral("自编号"), QStringLiteral("电话"), QStringLiteral("姓名"),
                                    QStringLiteral("手机")};
    return fields;
}

QString textBadSearchField()
{
    return QStringLiteral("只能按自编号、电话、姓名或手机查询，请从列表中选择！");
}

std::optional<ListStatement> searchStatement(const store::Dialect &d, const QString &field, const QString &text)
{
    // The column name is the one value that cannot be bound: it is taken
    // from the fixed list only, never from what was typed.
    const int i = searchFields().indexOf(field);
    if (i < 0)
        return std::nullopt;
    // The dialect supplies the LIKE form for the chosen column, and :t is bound to the pattern
    // likeContains makes from the typed text.
    return ListStatement{kMemberColumns + d.like(searchFields().at(i), QStringLiteral(":t")),
                         {{QStringLiteral(":t"), store::likeContains(text)}}};
}

ListStatement birthdayStatement(const QDate &today)
{
    // Both stored forms are matched: in March :yf1 is "03" and :yf2 is "3"; in November both are
    // "11".
    return {kMemberColumns + QStringLiteral("生日月份=:yf1 or 生日月份=:yf2"),
            {{QStringLiteral(":yf1"), QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0'))},
             {QStringLiteral(":yf2"), QString::number(today.month())}}};
}

ListStatement dormantStatement(const QDate &today)
{
    // Example: today 2009-09-17 gives the cutoff 2009-09-01, so a last deduction on 2009-08-31 is
    // listed and one on 2009-09-01 is not; rows whose last-deduction text is empty are dropped by
    // the second test.
    const QDate first(today.year(), today.month(), 1);
    return {kMemberColumns + QStringLiteral("最后一次消费时间<:sj and 最后一次消费时间<>''"),
            {{QStringLiteral(":sj"), first.toString(QLatin1String(store::dateFormat))}}};
}

QString shiftFlag(ShiftKind kind)
{
    switch (kind) {
    case ShiftKind::NewCards: return QStringLiteral("新开卡");
    case ShiftKind::Recharges: return QStringLiteral("充值");
    case ShiftKind::Deductions: return QStringLiteral("消费");
    case ShiftKind::Corrections: return QStringLiteral("误收");
    }
    // Reached only by a value outside the four enumerators, which gives an empty flag.
    return {};
}

QString businessHour(store::Store &s)
{
    store::Query q(s, QStringLiteral("select 营业时间 from 系统参数表"));
    q.exec();
    // With no parameter row there is no hour to start a shift from, so this throws instead of
    // guessing one.
    if (q.empty())
        throw store::DbError(QStringLiteral("系统参数表没有记录，无法确定营业时间"));
    return q.text(QStringLiteral("营业时间"));
}

QString currentShiftStart(store::Store &s, const QDate &day)
{
    const QString hour = businessHour(s);
    // Checked before shiftStart is called, so a malformed hour reaches the cashier as a message
    // that names it.
    if (!store::isBusinessHour(hour))
        throw store::ConversionError(QStringLiteral("营业时间“%1”不是有效的时间（应为 hh:mm），请在后台设置").arg(hour));
    return store::shiftStart(hour, day);
}

ListStatement shiftStatement(ShiftKind kind, const QString &start, const std::optional<QString> &end,
                             const QString &cashPoint)
{
    QString select;
    switch (kind) {
    case ShiftKind::NewCards:
        select = QStringLiteral("select 卡号,自编号,协议名称,姓名,手机,金额,开卡额,充值金额,赠送金额,开卡人,有效次数,"
                                "创建时间,说明");
        break;
    case ShiftKind::Recharges:
        select = QStringLiteral("select 卡号,自编号,协议名称,姓名,流水号,付款方式,充值金额,赠送金额,expr2,收银员,金额,"
                                "开卡人,有效次数,收银时间,expr1");
        break;
    case ShiftKind::Deductions:
        select = QStringLiteral("select 卡号,自编号,协议名称,姓名,流水号,消费额,expr2,收银员,金额,使用次数,有效次数,"
                                "收银时间,expr1");
        break;
    case ShiftKind::Corrections:
        select = QStringLiteral("select 卡号,自编号,协议名称,姓名,流水号,误收额,expr2,收银员,金额,使用次数,有效次数,"
                                "收银时间,expr1");
        break;
    }
    ListStatement st;
    // The flag is always bound; the time condition is appended after the trailing "and ".
    st.sql = select + QStringLiteral(" from 会员消费表 where 标志=:bz and ");
    st.binds << qMakePair(QStringLiteral(":bz"), QVariant(shiftFlag(kind)));
    // With an end both bounds are included by between; without one the test is strictly after
    // start, so a row stamped exactly at start is not listed.
    if (end) {
        st.sql += QStringLiteral("收银时间 between :sj1 and :sj2");
        st.binds << qMakePair(QStringLiteral(":sj1"), QVariant(start))
                 << qMakePair(QStringLiteral(":sj2"), QVariant(*end));
    } else {
        st.sql += QStringLiteral("收银时间>:sj");
        st.binds << qMakePair(QStringLiteral(":sj"), QVariant(start));
    }
    // An empty cash point and the "所有" entry both leave the list unfiltered by cash point.
    if (!cashPoint.isEmpty() && cashPoint != allCashPoints) {
        st.sql += QStringLiteral(" and 收银点名称=:sydmc");
        st.binds << qMakePair(QStringLiteral(":sydmc"), QVariant(cashPoint));
    }
    // In the order the rows were written, on every engine (a server gives
    // rows without an order in whatever order it finds them).
    st.sql += QStringLiteral(" order by 收银时间,流水号");
    return st;
}

} // namespace frontdesk
