// Balances owed over a year (and over half a year) and the data check, on 100,000 members and
// 1,000,000 journal rows spread over the last year (totals consistent with
// the rows), each through its operation and as its bare statements on a
// bare SQLite connection, in one run.
//
//     bench_books [--members N] [--rows N] [--repeat N] [--data DIR]
#include "benchtools.h"

#include "books/balanceops.h"
#include "books/checkops.h"
#include "store/query.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

using bench::cardNo;
using bench::check;
using bench::timeText;

// Running totals for one member, in cents (paid, gift, spent) and counts (uses, deductions), built
// up while the journal is written so that the member rows written afterwards agree with their
// rows.
struct Totals {
    qint64 paid = 0, gift = 0, spent = 0, uses = 0, deductions = 0;
};

// Writes every journal row first, then every member row from the totals, all in one transaction,
// then runs analyze so the planner has statistics, and finally sets the serial counter through the
// program's own store.
void fill(const QString &dir, int members, int rows)
{
    sqlite3 *db = bench::openMemberFile(dir);
    bench::exec(db, "begin");
    sqlite3_stmt *j = nullptr, *m = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into 储值流水表 (流水号,会员卡号,收银员,收银点名称,标志,充值金额,赠送金额,付款方式,"
                             "消费额,有效次数,是记次卡,收银时间) values(?1,?2,?3,'前台收银',?4,?5,?6,?7,?8,?9,?10,?11)",
                             -1, &j, nullptr),
          db, "prepare journal");
    QRandomGenerator rng(7);
    const QDateTime yearAgo = QDateTime::currentDateTime().addDays(-365);
    const char *methods[] = {"现金", "银行卡", "微信"};
    const char *cashiers[] = {"管理员", "张三", "李四"};
    std::vector<Totals> totals(static_cast<size_t>(members));
    // Every member's issue row first, then recharges and deductions; one
    // card in ten is a count card.
    const qint64 seconds = 365LL * 86400;
    for (int i = 1; i <= rows; ++i) {
        // Rows 1 to `members` issue cards 0 to members-1 in order, so with rows at least members
        // each card's issue row comes before any random recharge or deduction on it.
        const int card = i <= members ? i - 1 : int(rng.bounded(members));
        const bool countCard = card % 10 == 9;
        Totals &t = totals[size_t(card)];
        // After the issue rows, i%3 picks the kind: about a third are recharges and two thirds
        // deductions.
        const int kind = i <= members ? 0 : (i % 3 == 0 ? 1 : 2); // issue, recharge, deduction
        qint64 paid = 0, gift = 0, spent = 0, uses = 0;
        if (kind < 2) {
            // For example, i=10 pays 5000+100*3 = 5300 cents; stored-value cards also get a
            // 500-cent gift when i%4 is 0.
            paid = 5000 + 100 * (i % 7);
            gift = countCard ? 0 : (i % 4 == 0 ? 500 : 0);
            uses = countCard ? 10 : 0;
        } else if (countCard) {
            // A count-card deduction uses one count only while counts remain; otherwise it writes
            // a row with no effect.
            uses = t.uses > 0 ? -1 : 0;
        } else {
            // A deduction never spends more than the balance: with 800 cents left it spends 800,
            // with 0 left it spends 0.
            spent = std::min<qint64>(1230, t.paid + t.gift - t.spent);
        }
        t.paid += paid;
        t.gift += gift;
        t.spent += spent;
        t.uses += uses;
        t.deductions += kind == 2 ? 1 : 0;
        const QByteArray kh = cardNo(card);
        // Times are spread evenly over the year: row i lies i/(rows+1) of the way along, so even
        // the last row falls before now.
        const QByteArray at = timeText(yearAgo.addSecs(qint64(i) * seconds / (rows + 1)));
        sqlite3_bind_int64(j, 1, i);
        sqlite3_bind_text(j, 2, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(j, 3, cashiers[i % 3], -1, SQLITE_STATIC);
        sqlite3_bind_text(j, 4, kind == 0 ? "新开卡" : kind == 1 ? "充值" : "消费", -1, SQLITE_STATIC);
        // Amounts are kept in cents and written in yuan, so 5300 becomes 53.00.
        sqlite3_bind_double(j, 5, paid / 100.0);
        sqlite3_bind_double(j, 6, gift / 100.0);
        // Deduction rows carry no payment method.
        if (kind < 2)
            sqlite3_bind_text(j, 7, methods[i % 3], -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(j, 7);
        // Spending is stored as a negative 消费额.
        sqlite3_bind_double(j, 8, -spent / 100.0);
        sqlite3_bind_int64(j, 9, uses);
        sqlite3_bind_int(j, 10, countCard ? 1 : 0);
        sqlite3_bind_text(j, 11, at.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(j), db, "insert journal");
        sqlite3_reset(j);
    }
    check(sqlite3_prepare_v2(db,
                             "insert into 会员表 (卡号,自编号,姓名,协议名称,是记次卡,金额,开卡额,充值总额,赠送总额,消费总额,"
                             "有效次数,使用次数,创建时间) values(?1,?2,'会员',?3,?4,?5,0,?6,?7,?8,?9,?10,?11)",
                             -1, &m, nullptr),
          db, "prepare member");
    // Members are created one day before the first journal row, so each one predates all of its
    // rows.
    const QByteArray created = timeText(yearAgo.addDays(-1));
    for (int i = 0; i < members; ++i) {
        const Totals &t = totals[size_t(i)];
        const bool countCard = i % 10 == 9;
        const QByteArray kh = cardNo(i), own = QByteArray::number(i);
        sqlite3_bind_text(m, 1, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 2, own.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 3, countCard ? "普通记次卡" : "普通储值卡", -1, SQLITE_STATIC);
        sqlite3_bind_int(m, 4, countCard ? 1 : 0);
        // A count card's balance is 0; a stored-value card's is paid plus gift minus spent, which
        // matches its journal rows.
        sqlite3_bind_double(m, 5, countCard ? 0 : (t.paid + t.gift - t.spent) / 100.0);
        // This binds 充值总额: paid alone for count cards, paid plus gift otherwise.
        sqlite3_bind_double(m, 6, (countCard ? t.paid : t.paid + t.gift) / 100.0);
        sqlite3_bind_double(m, 7, countCard ? 0 : t.gift / 100.0);
        sqlite3_bind_double(m, 8, t.spent / 100.0);
        sqlite3_bind_int64(m, 9, countCard ? t.uses : 0);
        // 使用次数 is the number of deduction rows on the card.
        sqlite3_bind_int64(m, 10, t.deductions);
        sqlite3_bind_text(m, 11, created.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(m), db, "insert member");
        sqlite3_reset(m);
    }
    sqlite3_finalize(j);
    sqlite3_finalize(m);
    bench::exec(db, "commit");
    bench::exec(db, "analyze");
    sqlite3_close(db);
    // The serial counter at the last row.
    store::Store s(dir);
    // The counter is set to the last serial number written, which is `rows`.
    store::Query(s, QStringLiteral("update 系统参数表 set 流水号=:lsh")).bind(QStringLiteral(":lsh"), QString::number(rows)).exec();
}

// The fastest of `repeat` runs in ms of wall time; *cpu gets that run's
// processor time (on a loaded machine the wall time says little).
double best(int repeat, const std::function<void()> &run, double *cpu)
{
    // With repeat 0 or less this stays 1e18 and *cpu is left untouched.
    double fastest = 1e18;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        const std::clock_t c = std::clock();
        t.start();
        run();
        const double ms = t.nsecsElapsed() / 1e6;
        // Only the fastest run's processor time is kept, so the two figures describe the same run.
        if (ms < fastest) {
            fastest = ms;
            *cpu = double(std::clock() - c) * 1000.0 / CLOCKS_PER_SEC;
        }
    }
    return fastest;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Args args(app.arguments());
    const int members = args.number("--members", 100000);
    const int rows = args.number("--rows", 1000000);
    const int repeat = args.number("--repeat", 3);
    QTemporaryDir tmp;
    const QString dir = bench::dataFolder(args.text("--data"), tmp, "100,000 members and 1,000,000 journal rows",
                                          [&](const QString &d) { fill(d, members, rows); });
    store::Store s(dir);
    sqlite3 *bare = bench::openMemberFile(dir);

    // The period end uses the same text form as the stored times, so string comparison orders them
    // correctly.
    const QString to = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Slots 0 and 1 are the balance operation and its bare statements; slots 2 and 3 are the check
    // and its bare statements. The balance slots are overwritten by each period.
    double cpu[4] = {};
    // A year (every row in the period) and the last half year (half the
    // rows before it, as in a shop with a longer history).
    for (const int days : {365, 182}) {
        const QString from = QDateTime::currentDateTime().addDays(-days).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        books::BalanceReport report;
        const double balances = best(repeat, [&] { report = books::balancesOwed(s, from, to); }, &cpu[0]);
        qint64 cards = 0;
        // All the balance statements run in one transaction, and the reported card count is the
        // largest row count any of them returns.
        const double balancesBare = best(repeat, [&] {
            bench::exec(bare, "begin");
            cards = 0;
            for (const QString &sql : books::balanceStatements(s.dialect()))
                cards = std::max(cards, bench::bareRows(bare, sql, {{QStringLiteral(":sj1"), from}, {QStringLiteral(":sj2"), to}}));
            bench::exec(bare, "commit");
        }, &cpu[1]);
        std::printf("balances owed, %s: %lld cards, end balance %s, operation %.1f ms (cpu %.1f), bare statements "
                    "%.1f ms (cpu %.1f), ratio %.2f\n",
                    days == 365 ? "a year" : "half a year", cards, qPrintable(store::moneyText(report.total.closing)),
                    balances, cpu[0], balancesBare, cpu[1], balances / balancesBare);
    }

    books::CheckResult result;
    const double checked = best(repeat, [&] { result = books::checkData(s); }, &cpu[2]);
    // The bare check reads the whole member table, then each check statement with :lsh bound to
    // the serial counter set by fill.
    const double checkedBare = best(repeat, [&] {
        bench::exec(bare, "begin");
        bench::bareRows(bare, QStringLiteral("select 卡号,自编号,是记次卡,金额,充值总额,赠送总额,消费总额,误收总额,"
                                             "有效次数,使用次数,创建时间 from 会员表"),
                        {});
        for (const QString &sql : books::checkStatements())
            bench::bareRows(bare, sql, {{QStringLiteral(":lsh"), QString::number(rows)}});
        bench::exec(bare, "commit");
    }, &cpu[3]);
    // A ratio above 1 means the operation took longer than its bare statements.
    std::printf("data check: %d members, %lld rows, %d findings (%d faults), operation %.1f ms (cpu %.1f), bare "
                "statements %.1f ms (cpu %.1f), ratio %.2f\n",
                result.members, result.journalRows, int(result.findings.size()), result.faults(), checked, cpu[2],
                checkedBare, cpu[3], checked / checkedBare);
    sqlite3_close(bare);
    return 0;
}
