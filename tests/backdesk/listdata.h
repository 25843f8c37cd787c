#pragma once
// Rows for the back office's list tests: members, journal rows and deleted
// cards written straight into a fresh data set.
#include "fixture.h"

#include "store/query.h"

#include <QVariantMap>

namespace testing {

// Inserts one row; the map gives column and value (column names come from
// the test).
inline void insertRow(store::Store &s, const QString &table, const QVariantMap &values)
{
    QStringList names, params;
    int i = 0;
    for (auto it = values.begin(); it != values.end(); ++it, ++i) {
        names << it.key();
        params << QStringLiteral(":v%1").arg(i);
    }
    store::Query q(s, QStringLiteral("insert into %1 (%2) values(%3)").arg(table, names.join(','), params.join(',')));
    i = 0;
    for (auto it = values.begin(); it != values.end(); ++it, ++i)
        q.bind(QStringLiteral(":v%1").arg(i), it.value());
    q.exec();
}

// A member created at `created` (defaults for the rest).
inline void addMember(store::Store &s, const QString &card, const QString &own, const QVariantMap &more = {})
{
    QVariantMap v{{QStringLiteral("卡号"), card},
                  {QStringLiteral("自编号"), own},
                  {QStringLiteral("协议名称"), QStringLiteral("普通储值卡")},
                  {QStringLiteral("姓名"), QStringLiteral("会员") + own},
                  {QStringLiteral("创建时间"), QStringLiteral("2026-03-01 10:00:00")}};
    for (auto it = more.begin(); it != more.end(); ++it)
        v.insert(it.key(), it.value());
    insertRow(s, QStringLiteral("会员表"), v);
}

// A journal row of a card.
inline void addJournal(store::Store &s, int serial, const QString &card, const QString &flag, const QString &at,
                       const QVariantMap &more = {})
{
    QVariantMap v{{QStringLiteral("流水号"), serial},
                  {QStringLiteral("会员卡号"), card},
                  {QStringLiteral("标志"), flag},
                  {QStringLiteral("收银时间"), at},
                  {QStringLiteral("收银员"), QStringLiteral("管理员")},
                  {QStringLiteral("收银点名称"), QStringLiteral("前台收银")}};
    for (auto it = more.begin(); it != more.end(); ++it)
        v.insert(it.key(), it.value());
    insertRow(s, QStringLiteral("储值流水表"), v);
}

} // namespace testing
