// A till for the many-tills tests: a process of its own with its own
// connection to the server, running front-desk operations and printing one
// line per operation on stdout:
//
//     ok SERIAL            the operation was written with this serial number
//     refused REASON TEXT  the operation's normal refusal (nothing written)
//     error TEXT           any other failure, as the cashier would see it
//
//   tills_worker money CONNINFO N SEED CARD...
//       N recharges and deductions at random on the cards
//   tills_worker issue CONNINFO N WHO
//       N new cards "WHO-i" with the own numbers "Z0".."Z(N-1)", which the
//       other issuing process uses too
//   tills_worker deductwait CONNINFO CARD
//       one deduction that stops between its journal row and its member
//       update: prints "mid", waits for a line on stdin, then finishes
//   tills_worker lose CONNINFO CARD
//       prints "ready", waits for a line on stdin, reports the card lost
//   tills_worker steady CONNINFO N CARD
//       recharges of 0.01 until N were written (or a minute is over),
//       carrying on after failures: the server-stopped test
#include "cardops.h"

#include "records/standing.h"
#include "store/errors.h"
#include "store/query.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

using namespace frontdesk;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

// Runs one operation and tells how it ended. True when it was written.
template <typename Op>
bool attempt(Op &&op)
{
    try {
        say(QStringLiteral("ok %1").arg(op().serial));
        return true;
    } catch (const Refused &r) {
        say(QStringLiteral("refused %1 %2").arg(int(r.reason())).arg(oneLine(r.message())));
    } catch (const store::Error &e) {
        say(QStringLiteral("error ") + oneLine(e.message()));
    }
    return false;
}

void waitForLine()
{
    std::string line;
    std::getline(std::cin, line);
}

int money(store::Store &s, int n, quint32 seed, const QStringList &cards)
{
    QRandomGenerator rng(seed);
    const OpContext ctx{s, QStringLiteral("收银员%1").arg(seed), QStringLiteral("前台收银"), {}};
    for (int i = 0; i < n; ++i) {
        const QString card = cards.at(int(rng.bounded(qsizetype(cards.size()))));
        if (rng.bounded(2) == 0) {
            const Cents amount = 1 + rng.bounded(500);
            const Cents gift = rng.bounded(4) == 0 ? rng.bounded(50) : 0;
            attempt([&] { return recharge(ctx, card, amount, gift, QStringLiteral("现金"), {}); });
        } else {
            const Cents amount = 1 + rng.bounded(800);
            attempt([&] { return deduct(ctx, card, amount, {}); });
        }
    }
    return 0;
}

int issue(store::Store &s, int n, const QString &who)
{
    const OpContext ctx{s, QStringLiteral("收银员") + who, QStringLiteral("前台收银"), {}};
    for (int i = 0; i < n; ++i) {
        NewCard c;
        c.card = QStringLiteral("%1-%2").arg(who).arg(i);
        c.cardType = QStringLiteral("普通储值卡");
        c.expiry = QStringLiteral("2099-12-31");
        c.name = QStringLiteral("会员");
        c.ownNumber = QStringLiteral("Z%1").arg(i);
        c.method = QStringLiteral("现金");
        c.amount = 1000;
        c.verification = QStringLiteral("无需验证");
        attempt([&] { return issueCard(ctx, c); });
    }
    return 0;
}

int deductWait(store::Store &s, const QString &card)
{
    const OpContext ctx{s, QStringLiteral("收银员甲"), QStringLiteral("前台收银"), [] {
                            say(QStringLiteral("mid"));
                            waitForLine();
                        }};
    attempt([&] { return deduct(ctx, card, 100, {}); });
    return 0;
}

int lose(store::Store &s, const QString &card)
{
    say(QStringLiteral("ready"));
    waitForLine();
    const QString own = store::Query(s, QStringLiteral("select 自编号 from 会员表 where 卡号=:kh"))
                            .bind(QStringLiteral(":kh"), card)
                            .exec()
                            .text(QStringLiteral("自编号"));
    const records::Actor by{records::Desk::Front, QStringLiteral("收银员乙"), QStringLiteral("前台收银")};
    try {
        say(records::reportLoss(s, by, own, QStringLiteral("客人报失")) == records::Standing::Done
                ? QStringLiteral("lost")
                : QStringLiteral("refused status"));
    } catch (const store::Error &e) {
        say(QStringLiteral("error ") + oneLine(e.message()));
    }
    return 0;
}

int steady(store::Store &s, int n, const QString &card)
{
    const OpContext ctx{s, QStringLiteral("收银员甲"), QStringLiteral("前台收银"), {}};
    QElapsedTimer clock;
    clock.start();
    int written = 0;
    while (written < n && clock.elapsed() < 60000) {
        if (attempt([&] { return recharge(ctx, card, 1, 0, QStringLiteral("现金"), {}); }))
            ++written;
        else
            QThread::msleep(100); // the server is away: try again shortly, as a cashier would
        QThread::msleep(10);
    }
    return written == n ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString mode = a.value(1);
    try {
        store::Store s(store::Location::onServer(a.value(2)));
        if (mode == QLatin1String("money"))
            return money(s, a.value(3).toInt(), a.value(4).toUInt(), a.mid(5));
        if (mode == QLatin1String("issue"))
            return issue(s, a.value(3).toInt(), a.value(4));
        if (mode == QLatin1String("deductwait"))
            return deductWait(s, a.value(3));
        if (mode == QLatin1String("lose"))
            return lose(s, a.value(3));
        if (mode == QLatin1String("steady"))
            return steady(s, a.value(3).toInt(), a.value(4));
    } catch (const store::Error &e) {
        say(QStringLiteral("error ") + oneLine(e.message()));
        return 1;
    }
    std::fprintf(stderr, "tills_worker: unknown mode\n");
    return 2;
}
