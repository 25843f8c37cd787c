/*
 * Builds the sample data folder the front-desk tests open: a new store holding four cards issued
 * through the real card operations, plus a helper that inserts operators. write runs every
 * operation under one context, and the tests expect the journal serials to follow the call order:
 * 1 to 5 for the stored-value card and 6 and 7 for the count card, which they select by number.
 */
#include "sampledata.h"

#include "cardops.h"

#include "testing/backend.h"

#include "store/password.h"
#include "store/query.h"
#include "store/store.h"

namespace sample {

namespace {

// Every sample card gets amount 10000, which the member panel shows as 开卡金额 100. A count card also
// gets 10 uses.
frontdesk::NewCard card(const QString &number, const QString &own, bool count)
{
    frontdesk::NewCard c;
    c.card = number;
    c.cardType = count ? QStringLiteral("普通记次卡") : QStringLiteral("普通储值卡");
    c.countCard = count;
    c.expiry = QStringLiteral("2099-12-31");
    c.name = QStringLiteral("张三");
    c.sex = QStringLiteral("男");
    c.ownNumber = own;
    c.method = QStringLiteral("现金");
    c.amount = 10000;
    c.uses = count ? 10 : 0;
    c.mobile = QStringLiteral("13800000000");
    c.phone = QStringLiteral("0335-1234567");
    c.verification = QStringLiteral("无需验证");
    return c;
}

// The state is written straight into 会员表 after the card is issued, so the issue still runs on a
// normal card and leaves its one journal row.
void setState(store::Store &s, const QString &number, const QString &state)
{
    store::Query(s, QStringLiteral("update 会员表 set 状态=:zt where 卡号=:kh"))
        .bind(QStringLiteral(":zt"), state)
        .bind(QStringLiteral(":kh"), number)
        .exec();
}

} // namespace

void write(const QString &folder)
{
    testing::makeStore(folder);
    const auto opened = testing::openStore(folder);
    store::Store &s = *opened;
    const frontdesk::OpContext ctx{s, QStringLiteral("收银员甲"), QStringLiteral("前台收银"), {}};

    // Totals the tests check: 100 at issue, recharges of 50 with a 10 gift and of 20, a deduction
    // of 30 and a correction of 5 give 充值总额 180, 消费总额 25 and a balance of 155.
    frontdesk::issueCard(ctx, card(storedCard, storedOwn, false));
    frontdesk::recharge(ctx, storedCard, 5000, 1000, QStringLiteral("银行卡"), QStringLiteral("充值"));
    frontdesk::deduct(ctx, storedCard, 3000, QStringLiteral("消费"));
    const auto corrected = frontdesk::recharge(ctx, storedCard, 2000, 0, QStringLiteral("现金"), {});
    frontdesk::correctMischarge(ctx, storedCard, 500, QString::number(corrected.serial));
    // A recharge whose payment method was corrected later carries 修改.
    store::Query(s, QStringLiteral("update 储值流水表 set 标志='修改' where 流水号=:lsh"))
        .bind(QStringLiteral(":lsh"), corrected.serial)
        .exec();

    frontdesk::issueCard(ctx, card(countCard, QStringLiteral("B001"), true));
    frontdesk::deductUses(ctx, countCard, 3, {});

    frontdesk::issueCard(ctx, card(lostCard, QStringLiteral("C001"), false));
    setState(s, lostCard, QStringLiteral("已挂失"));
    frontdesk::issueCard(ctx, card(expiredCard, QStringLiteral("D001"), false));
    setState(s, expiredCard, QStringLiteral("已过期"));
}

// Each right becomes an extra column set to -1, and an empty list adds none. The stored password
// is the hash of the user name itself, so tests sign in with the name as the password.
void addOperator(store::Store &s, const QString &user, const QString &name, const QStringList &rights)
{
    QString cols, vals;
    for (const QString &r : rights) {
        cols += QLatin1Char(',') + r;
        vals += QStringLiteral(",-1");
    }
    store::Query(s, QStringLiteral("insert into 用户表 (用户名,口令,姓名%1) values(:yhm,:kl,:xm%2)").arg(cols, vals))
        .bind(QStringLiteral(":yhm"), user)
        .bind(QStringLiteral(":kl"), store::hashPassword(user))
        .bind(QStringLiteral(":xm"), name)
        .exec();
}

} // namespace sample
