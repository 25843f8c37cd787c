#include "records/advancedquery.h"

#include "store/errors.h"
#include "store/dialect.h"
#include "store/textforms.h"

#include <QRegularExpression>

#include <tuple>

namespace records {

namespace {

// The column each comparison looks at, in the screen's order.
const char* const comparedColumns[comparisonCount] = {"开卡额", "充值总额", "消费总额", "金额",
                                                      "ABS(消费额)", "消费次数", "有效次数"};


}  // namespace

const QStringList& comparisonOperators()
{
    static const QStringList ops{QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"),
                                 QStringLiteral("<="), QStringLiteral("<>"), QStringLiteral("=")};
    return ops;
}

const QStringList& dateKinds()
{
    static const QStringList kinds{QStringLiteral("到期日期"), QStringLiteral("消费日期"), QStringLiteral("开卡日期")};
    return kinds;
}

const QStringList& comparisonCaptions()
{
    static const QStringList captions{QStringLiteral("开卡金额"), QStringLiteral("充值总额"), QStringLiteral("消费总额"),
                                      QStringLiteral("卡上余额"), QStringLiteral("单次消费"), QStringLiteral("消费次数"),
                                      QStringLiteral("有效次数")};
    return captions;
}

MemberStatement advancedStatement(const store::Dialect& d, const AdvancedConditions& c)
{
    MemberStatement st;
    // id first, so the lists' row entries (card swap) find the member row.
    st.sql = QStringLiteral(
        "select distinct id,卡号,自编号,协议名称,姓名,手机,金额,开卡额,充值总额,消费总额,有效次数,使用次数,失效时间,"
        "开卡人,状态,验证方式 from 会员消费表 where 1=1");
    // A text field left empty sets no condition, so members without that
    // value (no mobile, no birthday) are found as well.
    const QList<std::tuple<const char*, const char*, QString>> patterns{
        {"自编号", ":zbh", c.ownNumber}, {"开卡人", ":kkr", c.issuer},     {"姓名", ":xm", c.name},
        {"手机", ":sj", c.mobile},       {"生日月份", ":sryf", c.birthMonth}};
    for (const auto& [column, param, text] : patterns) {
        if (text.trimmed().isEmpty())
            continue;
        st.sql += QStringLiteral("\nand ") + d.like(QString::fromUtf8(column), QString::fromUtf8(param));
        st.binds << qMakePair(QString::fromUtf8(param), QVariant(store::likeContains(text.trimmed())));
    }
    if (c.cardType != allCardTypes) {
        st.sql += QStringLiteral("\nand 协议名称=:xymc");
        st.binds << qMakePair(QStringLiteral(":xymc"), QVariant(c.cardType));
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    for (int i = 0; i < comparisonCount; ++i) {
        const Comparison& cmp = c.comparisons[i];
        const QString number = cmp.number.trimmed();
        if (number.isEmpty())
            continue;
        const QString caption = comparisonCaptions().at(i);
        if (!comparisonOperators().contains(cmp.op))
            throw store::ConversionError(caption + QStringLiteral("的比较方式只能是 >、>=、<、<=、<>、= 之一，请重新选择！"));
        if (!digits.match(number).hasMatch())
            throw store::ConversionError(caption + QStringLiteral("只能输入数字，请重新输入！"));
        const QString param = QStringLiteral(":n%1").arg(i);
        // Compared as a number of any size: a count column on a server
        // would otherwise take the number as its own integer type and refuse
        // one beyond that type's range.
        st.sql += QStringLiteral("\nand %1%2cast(%3 as numeric)").arg(QString::fromUtf8(comparedColumns[i]), cmp.op, param);
        st.binds << qMakePair(param, QVariant(number.toLongLong()));
    }
    static const char* const dateColumns[] = {"失效时间", "最后一次消费时间", "创建时间"};
    const int kind = int(dateKinds().indexOf(c.dateKind.trimmed()));
    if (kind < 0)
        throw store::ConversionError(QStringLiteral("日期种类只能是“到期日期”、“消费日期”或“开卡日期”，请重新选择！"));
    st.sql += QStringLiteral("\nand (%1 between :sj1 and :sj2)").arg(QString::fromUtf8(dateColumns[kind]));
    st.binds << qMakePair(QStringLiteral(":sj1"), QVariant(store::dateTimeText(c.from)))
             << qMakePair(QStringLiteral(":sj2"), QVariant(store::dateTimeText(c.to)));
    return st;
}

}  // namespace records

#include "store/query.h"

namespace records {

int countMembers(store::Store& store, const MemberStatement& statement)
{
    store::Query q(store, statement.sql);
    for (const auto& [name, value] : statement.binds)
        q.bind(name, value);
    return int(q.execValues().values().size());
}

}  // namespace records
