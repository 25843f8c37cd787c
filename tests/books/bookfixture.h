/*
 * Books extends DataSet with helpers that create member cards through the same frontdesk
 * operations the program uses, so the member and journal tables start out consistent. issue and
 * issueCount return the serial of the journal row they write, and at() can move that row to
 * another time afterwards. scalar reads the first column of a query's first row.
 */
#pragma once
// A fresh data set with cards written through the card operations, and the
// means to move a journal row to another time (rows are stamped "now").
#include "fixture.h"

#include "cardops.h"
#include "store/money.h"
#include "store/query.h"

namespace testing {

class Books : public DataSet {
public:
    // Builds an operation context on this fixture's store for the given cashier and cash point,
    // leaving the last member default-constructed.
    frontdesk::OpContext as(const QString &cashier, const QString &cashPoint = QStringLiteral("前台收银"))
    {
        return {store(), cashier, cashPoint, {}};
    }
    frontdesk::OpContext desk() { return as(QStringLiteral("管理员")); }

    // Issues an ordinary stored-value card with the given paid and gift amounts, named after its
    // own number. Without ctx it acts as the administrator at the front desk.
    qint64 issue(const QString &card, const QString &own, store::Cents paid, store::Cents gift,
                 const QString &method = QStringLiteral("现金"), const frontdesk::OpContext *ctx = nullptr)
    {
        frontdesk::NewCard c;
        c.card = card;
        c.ownNumber = own;
        c.cardType = QStringLiteral("普通储值卡");
        c.amount = paid;
        c.gift = gift;
        c.method = method;
        c.name = QStringLiteral("持卡人") + own;
        return frontdesk::issueCard(ctx ? *ctx : desk(), c).serial;
    }
    // Issues a count card with the given number of uses. It is always paid in cash and issued by
    // the administrator.
    qint64 issueCount(const QString &card, const QString &own, store::Cents paid, qint64 uses)
    {
        frontdesk::NewCard c;
        c.card = card;
        c.ownNumber = own;
        c.cardType = QStringLiteral("普通记次卡");
        c.countCard = true;
        c.amount = paid;
        c.uses = uses;
        c.method = QStringLiteral("现金");
        return frontdesk::issueCard(desk(), c).serial;
    }
    // Stamps the journal row with another time.
    void at(qint64 serial, const QString &time)
    {
        store::Query(store(), QStringLiteral("update 储值流水表 set 收银时间=:sj where 流水号=:lsh"))
            .bind(QStringLiteral(":sj"), time)
            .bind(QStringLiteral(":lsh"), serial)
            .exec();
    }
    QString scalar(const QString &sql)
    {
        store::Query q(store(), sql);
        q.exec();
        return q.empty() ? QString() : q.row().value(0).toString();
    }
};

// Converts yuan to cents with the store's own conversion, so test figures round the same way as
// stored money.
inline store::Cents yuan(double y)
{
    return store::toCents(y);
}

} // namespace testing
