// A second workstation for the tests of screens left open while another
// till changes the card: opens the data folder with a connection of its own,
// says "ready", waits for a line on stdin, makes the change and says "done".
//
//     frontdesk_cardworker DIR lost CARD        reports the card lost
//     frontdesk_cardworker DIR expired CARD     marks the card expired
//     frontdesk_cardworker DIR delete CARD      deletes the card's member row
//     frontdesk_cardworker DIR kind CARD        turns a count card into a
//                                               stored-value card and back
//     frontdesk_cardworker DIR issue CARD OWN   issues the number as a new card
//     frontdesk_cardworker DIR hold             takes the write lock and keeps
//                                               it until stdin closes
#include "records/standing.h"

#include "store/errors.h"
#include "store/query.h"
#include "store/store.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void run(store::Store &s, const QString &sql, const QString &card, const QString &own = {})
{
    store::Transaction tx(s);
    store::Query q(s, sql);
    q.bind(QStringLiteral(":kh"), card);
    if (!own.isNull())
        q.bind(QStringLiteral(":zbh"), own);
    q.exec();
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString change = args.value(2), card = args.value(3);
    try {
        store::Store s(args.value(1));
        say(QStringLiteral("ready"));
        std::string line;
        std::getline(std::cin, line);
        if (change == QLatin1String("lost")) {
            // The way a till reports a loss: by the card's own number.
            const QString own = store::Query(s, QStringLiteral("select 自编号 from 会员表 where 卡号=:kh"))
                                    .bind(QStringLiteral(":kh"), card)
                                    .exec()
                                    .text(QStringLiteral("自编号"));
            const records::Actor by{records::Desk::Front, QStringLiteral("二号收银员"), QStringLiteral("前台收银")};
            if (records::reportLoss(s, by, own, QStringLiteral("客人报失")) != records::Standing::Done) {
                say(QStringLiteral("error not reported"));
                return 1;
            }
        } else if (change == QLatin1String("expired")) {
            run(s, QStringLiteral("update 会员表 set 状态='已过期' where 卡号=:kh"), card);
        } else if (change == QLatin1String("delete")) {
            run(s, QStringLiteral("delete from 会员表 where 卡号=:kh"), card);
        } else if (change == QLatin1String("kind")) {
            run(s, QStringLiteral("update 会员表 set 是记次卡=case when 是记次卡=1 then 0 else 1 end where 卡号=:kh"),
                card);
        } else if (change == QLatin1String("hold")) {
            // Another till in the middle of a long write: the lock is held
            // (nothing written) until the test lets go.
            store::Transaction tx(s);
            say(QStringLiteral("done"));
            std::getline(std::cin, line);
            return 0;
        } else if (change == QLatin1String("issue")) {
            run(s, QStringLiteral("insert into 会员表 (卡号,自编号,姓名,协议名称,金额) values(:kh,:zbh,'别处开卡','普通储值卡',0)"),
                card, args.value(4));
        } else {
            say(QStringLiteral("error usage"));
            return 2;
        }
        say(QStringLiteral("done"));
        return 0;
    } catch (const store::Error &e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
}
