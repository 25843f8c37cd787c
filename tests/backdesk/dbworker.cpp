// A second workstation for the maintenance tests: opens the data folder (or,
// when the tests run on a server, the folder's database) with a connection
// of its own and runs money operations on one card, each as the front desk
// does (one transaction: serial number, journal row, balance).
//
//     dbworker DIR ops N CARD   N recharges of 1 yuan; prints each serial
//                               number once its operation is committed
//     dbworker DIR timed CARD MS  recharges of 1 yuan, MS apart, until
//                               killed (a busy till); prints "ok <ms>" per
//                               committed operation, the ms it took from
//                               begin to commit (waits for the write lock
//                               included)
//     dbworker DIR hold CARD    opens the folder, prints "ready <rows>", waits
//                               for a line on stdin, then prints "rows <rows>"
//                               and "serial <n>" of one more recharge
#include "testing/backend.h"

#include "store/errors.h"
#include "store/query.h"
#include "store/serial.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

qint64 recharge(store::Store &s, const QString &card)
{
    store::Transaction tx(s);
    const qint64 serial = store::drawSerial(s);
    store::Query(s, QStringLiteral("insert into 储值流水表 (流水号,会员卡号,收银员,收银点名称,标志,充值金额,付款方式) "
                                   "values(:lsh,:kh,'测试员','前台收银','充值',1,'现金')"))
        .bind(QStringLiteral(":lsh"), serial)
        .bind(QStringLiteral(":kh"), card)
        .exec();
    store::Query(s, QStringLiteral("update 会员表 set 金额=金额+1,充值总额=充值总额+1 where 卡号=:kh"))
        .bind(QStringLiteral(":kh"), card)
        .exec();
    tx.commit();
    return serial;
}

int rows(store::Store &s)
{
    return store::Query(s, QStringLiteral("select count(*) as n from 储值流水表")).exec().text(QStringLiteral("n")).toInt();
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        store::Store s(testing::place(args.value(1)));
        if (args.value(2) == QLatin1String("ops")) {
            const int n = args.value(3).toInt();
            for (int i = 0; i < n; ++i)
                say(QString::number(recharge(s, args.value(4))));
            return 0;
        }
        if (args.value(2) == QLatin1String("timed")) {
            QElapsedTimer took;
            for (;;) {
                took.start();
                recharge(s, args.value(3));
                say(QStringLiteral("ok %1").arg(took.elapsed()));
                QThread::msleep(args.value(4).toULong());
            }
        }
        if (args.value(2) == QLatin1String("hold")) {
            say(QStringLiteral("ready %1").arg(rows(s)));
            std::string line;
            std::getline(std::cin, line);
            say(QStringLiteral("rows %1").arg(rows(s)));
            say(QStringLiteral("serial %1").arg(recharge(s, args.value(3))));
            return 0;
        }
    } catch (const store::Error &e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
    say(QStringLiteral("error usage"));
    return 2;
}
