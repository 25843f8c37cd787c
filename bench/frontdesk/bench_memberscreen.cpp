// Member-screen lookup benchmark: the whole lookup of the member screen (the
// member row, the panel, the journal grid filled with its colours and footer
// sums) of a card with 5,000 journal rows, in a data folder with 100,000
// members and 1,000,000 journal rows, against the two bare statements on a
// plain SQLite connection, measured in one run.
//
//   bench_memberscreen [--members N] [--rows N] [--card-rows N] [--lookups N] [--data DIR]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "memberscreen.h"
#include "receiptform.h"

#include "kit/datagrid.h"
#include "store/delivered.h"
#include "store/store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "benchtools.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

using bench::cardNo;
using bench::check;
using bench::exec;

const char *const memberSql = "select * from 会员表 where 卡号=?1";
const char *const journalSql =
    "select 收银时间,流水号,付款方式,充值金额,赠送金额,消费额,有效次数,收银员,收银点名称,说明,标志,是记次卡,误收额 "
    "from 储值流水表 where 会员卡号=?1 order by 流水号 desc";
// The busy card has eight digits, so it can never equal one of the twelve-digit cards that cardNo
// gives the other members; it is the only card fill gives thousands of journal rows.
const QByteArray busyCard = "99990000";

// Fills a data folder with one extra member for the busy card and a journal in which the busy
// card's rows are spread evenly among random cards. Everything runs in one transaction.
void fill(const QString &dir, int members, int rows, int cardRows)
{
    sqlite3 *db = bench::openMemberFile(dir);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *m = nullptr, *j = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into 会员表 (卡号,自编号,姓名,协议名称,金额,充值总额,失效时间) "
                             "values(?1,?2,'会员','普通储值卡',100,100,'2099-12-31')",
                             -1, &m, nullptr),
          db, "prepare member");
    // Runs members + 1 times: the last pass writes the busy card. With 100,000 members, indexes 0
    // to 99,999 get cardNo(i) and index 100,000 gets busyCard.
    for (int i = 0; i <= members; ++i) {
        const QByteArray kh = i == members ? busyCard : cardNo(i), own = QByteArray::number(i);
        sqlite3_bind_text(m, 1, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 2, own.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(m), db, "insert member");
        sqlite3_reset(m);
    }
    check(sqlite3_prepare_v2(db,
                             "insert into 储值流水表 (流水号,会员卡号,收银员,收银点名称,标志,充值金额,消费额,说明,收银时间) "
                             "values(?1,?2,'管理员','前台收银',?3,?4,?5,'日常消费',?6)",
                             -1, &j, nullptr),
          db, "prepare journal");
    QRandomGenerator rng(42);
    for (int i = 1; i <= rows + cardRows; ++i) {
        // With the defaults the step is 1,005,000 / 5,000 = 201, so rows 201, 402, … 1,005,000 go
        // to the busy card, which is exactly 5,000 rows. When the total does not divide evenly,
        // the integer step is rounded down and the busy card gets somewhat more than cardRows
        // rows.
        const bool busy = i % ((rows + cardRows) / cardRows) == 0;
        const QByteArray kh = busy ? busyCard : cardNo(int(rng.bounded(members)));
        // Every third row is a recharge of 50.5, the rest consumptions of -12.3, so the grid's
        // colours and footer sums see both kinds.
        const bool recharge = i % 3 == 0;
        // The month cycles 1 to 12 and the day 1 to 28, so every generated date exists in every
        // month.
        const QByteArray t = QStringLiteral("2026-%1-%2 10:00:00")
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .toUtf8();
        sqlite3_bind_int64(j, 1, i);
        sqlite3_bind_text(j, 2, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(j, 3, recharge ? "充值" : "消费", -1, SQLITE_STATIC);
        sqlite3_bind_double(j, 4, recharge ? 50.5 : 0);
        sqlite3_bind_double(j, 5, recharge ? 0 : -12.3);
        sqlite3_bind_text(j, 6, t.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(j), db, "insert journal");
        sqlite3_reset(j);
    }
    sqlite3_finalize(m);
    sqlite3_finalize(j);
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
    // Analyze after the commit gives the planner statistics for the lookups that follow.
    check(sqlite3_exec(db, "analyze", nullptr, nullptr, nullptr), db, "analyze");
    sqlite3_close(db);
}

// The two statements on the bare connection; the journal's rows.
qint64 bareLookup(sqlite3 *db)
{
    // bareRows looks the name up with sqlite3_bind_parameter_index, and "?1" is the name SQLite
    // gives the ?1 parameter of both statements.
    const QList<QPair<QString, QVariant>> card{{QStringLiteral("?1"), QString::fromLatin1(busyCard)}};
    bench::bareRows(db, QString::fromUtf8(memberSql), card);
    // Only the journal's row count is returned; it is compared later with the grid's rows.
    return bench::bareRows(db, QString::fromUtf8(journalSql), card);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, which reads the platform at construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Args args(app.arguments());
    const int members = args.number("--members", 100000), rows = args.number("--rows", 1000000),
              cardRows = args.number("--card-rows", 5000), lookups = args.number("--lookups", 20);
    QTemporaryDir tmp;
    // The fill runs only when the folder holds no data, so a kept --data folder is reused as it
    // stands, whatever --members, --rows or --card-rows say.
    const QString dir = bench::dataFolder(args.text("--data"), tmp, "members and journal rows",
                                          [&](const QString &d) { fill(d, members, rows, cardRows); });

    sqlite3 *db = bench::openMemberFile(dir);

    store::Store s(dir);
    frontdesk::TFprint printer;
    frontdesk::TFMemberMain screen(s, printer);
    screen.resize(1280, 800);
    screen.show();
    // Shows and lays out the screen before any timing, and sets the card once so every lookUp
    // reads the same card.
    QCoreApplication::processEvents();
    screen.cardField()->setText(QString::fromLatin1(busyCard));

    auto screenLookup = [&] {
        screen.lookUp();
        QCoreApplication::processEvents();  // layout and the first paint of the grid
    };
    // Warm both, then alternate so machine noise falls on both sides alike.
    const qint64 seen = bareLookup(db);
    // Warm-up of both sides; seen keeps the statement's journal row count as the reference.
    screenLookup();
    qint64 bareNs = 0, screenNs = 0;
    // Bare and screen alternate within each round, so a slow spell of the machine falls on both.
    for (int i = 0; i < lookups; ++i) {
        QElapsedTimer t;
        t.start();
        bareLookup(db);
        bareNs += t.nsecsElapsed();
        t.restart();
        screenLookup();
        screenNs += t.nsecsElapsed();
    }
    const kit::DataGrid *grid = screen.journalGrid();
    // The grid must show exactly the rows the bare statement gave, or the timings would not
    // compare like with like.
    if (!grid || grid->rowCount() != seen) {
        std::fprintf(stderr, "the grid shows %d rows, the statement gives %lld\n", grid ? grid->rowCount() : -1,
                     (long long)seen);
        return 1;
    }
    sqlite3_close(db);
    std::printf("card %s: %lld journal rows, %d lookups each\n", busyCard.constData(), (long long)seen, lookups);
    std::printf("bare statements:      %8.2f ms per lookup\n", bareNs / 1e6 / lookups);
    std::printf("member-screen lookup: %8.2f ms per lookup (footer: %s)\n", screenNs / 1e6 / lookups,
                qPrintable(grid->footerText(3)));
    // Above 1 means the screen's lookup costs more than the bare statements.
    std::printf("ratio screen/bare: %.2f\n", double(screenNs) / double(bareNs));
    return 0;
}
