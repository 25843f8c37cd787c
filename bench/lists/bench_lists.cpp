// Front-desk list benchmark: on a data folder with 100,000 members and
// 1,000,000 journal rows spread over the last year, each list of the member
// screen through its own statement (frontdesk::runList, then the grid's
// model as the screen fills it) against the same statement on a bare SQLite
// connection, in one run. Prints the query plans and the time per list.
//
//   bench_lists [--members N] [--rows N] [--repeat N] [--data DIR]
#include "listops.h"

#include "kit/datagrid.h"
#include "store/delivered.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "benchtools.h"

#include <sqlite3.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>

using frontdesk::ListStatement;
using frontdesk::ShiftKind;

namespace {

using bench::cardNo;
using bench::check;
using bench::exec;

// Members with phone numbers, birthdays and last use; the journal over the
// last 365 days up to now: one "新开卡" row per member, then recharges,
// deductions and a few corrections at two cash points, in serial order.
void fill(const QString &dir, int members, int rows)
{
    sqlite3 *db = bench::openMemberFile(dir);
    exec(db, "begin");
    QRandomGenerator rng(42);
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime first = now.addDays(-365);
    const qint64 span = first.secsTo(now);
    auto timeOf = [&](qint64 i, qint64 n) {
        return store::dateTimeText(first.addSecs(span * i / n)).toUtf8();
    };

    sqlite3_stmt *m = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into 会员表 (卡号,自编号,姓名,协议名称,电话,手机,生日月份,生日日期,金额,开卡额,"
                             "充值总额,消费总额,最后一次消费时间,开卡人,失效时间) "
                             "values(?1,?2,?3,'普通储值卡',?4,?5,?6,'15',100,100,200,100,?7,'管理员','2099-12-31')",
                             -1, &m, nullptr),
          db, "prepare member");
    for (int i = 0; i < members; ++i) {
        const QByteArray kh = cardNo(i), zbh = QByteArray::number(i);
        const QByteArray xm = QStringLiteral("会员%1").arg(i).toUtf8();
        const QByteArray dh = QStringLiteral("0335-%1").arg(rng.bounded(10000000), 7, 10, QLatin1Char('0')).toUtf8();
        const QByteArray sj = QStringLiteral("13%1").arg(rng.bounded(1000000000), 9, 10, QLatin1Char('0')).toUtf8();
        const QByteArray yf = QStringLiteral("%1").arg(1 + rng.bounded(12), 2, 10, QLatin1Char('0')).toUtf8();
        const QByteArray used = rng.bounded(10) == 0 ? QByteArray() : timeOf(rng.bounded(1000), 1000);
        sqlite3_bind_text(m, 1, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 2, zbh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 3, xm.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 4, dh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 5, sj.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 6, yf.constData(), -1, SQLITE_TRANSIENT);
        if (used.isEmpty())
            sqlite3_bind_null(m, 7);
        else
            sqlite3_bind_text(m, 7, used.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(m), db, "insert member");
        sqlite3_reset(m);
    }
    sqlite3_finalize(m);

    sqlite3_stmt *j = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into 储值流水表 (流水号,会员卡号,收银员,收银点名称,标志,充值金额,赠送金额,付款方式,"
                             "消费额,误收额,说明,收银时间) values(?1,?2,'管理员',?3,?4,?5,0,'现金',?6,?7,'',?8)",
                             -1, &j, nullptr),
          db, "prepare journal");
    for (int i = 1; i <= rows; ++i) {
        // The first rows open the cards, spread over the year like the rest.
        const bool opening = i <= members;
        const int r = int(rng.bounded(100));
        const char *flag = opening ? "新开卡" : r < 70 ? "消费" : r < 97 ? "充值" : "误收";
        const QByteArray kh = cardNo(opening ? i - 1 : int(rng.bounded(members)));
        const QByteArray t = timeOf(opening ? qint64(i) * rows / members - 1 : i, rows);
        const char *point = rng.bounded(4) == 0 ? "财务室" : "前台收银";
        sqlite3_bind_int64(j, 1, i);
        sqlite3_bind_text(j, 2, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(j, 3, point, -1, SQLITE_STATIC);
        sqlite3_bind_text(j, 4, flag, -1, SQLITE_STATIC);
        const bool load = opening || r >= 70;
        sqlite3_bind_double(j, 5, load ? 100 : 0);
        sqlite3_bind_double(j, 6, !load ? -10 : 0);
        sqlite3_bind_double(j, 7, r >= 97 && !opening ? 5 : 0);
        sqlite3_bind_text(j, 8, t.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(j), db, "insert journal");
        sqlite3_reset(j);
    }
    sqlite3_finalize(j);
    exec(db, "commit");
    exec(db, "analyze");
    sqlite3_close(db);
}

void printPlan(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, ("explain query plan " + sql).constData(), -1, &st, nullptr), db, "plan");
    while (sqlite3_step(st) == SQLITE_ROW)
        std::printf("    plan: %s\n", reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

// The bare connection: the list's statement stepped through every column.
int bareList(sqlite3 *db, const ListStatement &s)
{
    return int(bench::bareRows(db, s.sql, s.binds));
}

// What the screen does. The shift lists: the statement through the store
// into plain rows, then the grid's model with its footer sums. The member
// lists: the grid's model reads the keys and sums, then the first screenful
// of rows.
int screenList(store::Store &s, kit::GridModel &model, const ListStatement &st)
{
    if (st.sql.startsWith(QLatin1String("select id,"))) {
        model.setStatement(s, {st.sql, st.binds, QStringLiteral("id")});
        for (int r = 0; r < std::min(40, model.rowCount()); ++r)
            (void)model.data(model.index(r, 0), Qt::DisplayRole);
        return model.rowCount();
    }
    const frontdesk::ListRows rows = frontdesk::runList(s, st);
    model.setRows(rows.fields, rows.rows);
    return int(rows.rows.size());
}

struct Case {
    const char *name;
    ListStatement statement;
};

} // namespace

int main(int argc, char **argv)
{
    // A widget application: the grid shows a progress window when reading
    // the keys takes longer than a moment (a loaded machine).
    QApplication app(argc, argv);
    const bench::Args args(app.arguments());
    const int members = args.number("--members", 100000), rows = args.number("--rows", 1000000),
              repeat = args.number("--repeat", 20);
    QTemporaryDir tmp;
    const QString dir = bench::dataFolder(args.text("--data"), tmp, "members and journal rows",
                                          [&](const QString &d) { fill(d, members, rows); });

    store::Store s(dir);
    const QString start = frontdesk::currentShiftStart(s);
    const QString end = store::nowText();
    const QDate today = QDate::currentDate();
    const QList<Case> cases = {
        {"本班新发卡清单", frontdesk::shiftStatement(ShiftKind::NewCards, start)},
        {"本班充值清单", frontdesk::shiftStatement(ShiftKind::Recharges, start)},
        {"本班消费清单", frontdesk::shiftStatement(ShiftKind::Deductions, start)},
        {"本班误收清单", frontdesk::shiftStatement(ShiftKind::Corrections, start)},
        {"本班消费清单 收银点=前台收银", frontdesk::shiftStatement(ShiftKind::Deductions, start, end, QStringLiteral("前台收银"))},
        {"会员查询 电话 like 88", *frontdesk::searchStatement(s.dialect(), QStringLiteral("电话"), QStringLiteral("88"))},
        {"会员查询 姓名 like 会员1234", *frontdesk::searchStatement(s.dialect(), QStringLiteral("姓名"), QStringLiteral("会员1234"))},
        {"会员查询 自编号 like 99", *frontdesk::searchStatement(s.dialect(), QStringLiteral("自编号"), QStringLiteral("99"))},
        {"本月过生日的会员", frontdesk::birthdayStatement(today)},
        {"本月无消费的会员", frontdesk::dormantStatement(today)},
    };

    sqlite3 *db = bench::openMemberFile(dir);
    kit::GridModel model;
    model.setColumns({{QStringLiteral("自编号"), QStringLiteral("自编号"), kit::footer::text(QStringLiteral("合计"))},
                      {QStringLiteral("卡类型"), QStringLiteral("协议名称"), kit::footer::count()},
                      {QStringLiteral("当前金额"), QStringLiteral("金额"), kit::footer::sum()},
                      {QStringLiteral("有效次数"), QStringLiteral("有效次数"), kit::footer::sum()}});

    std::printf("shift start %s, %d repeats per list, times in ms per list\n", start.toUtf8().constData(), repeat);
    std::printf("%-34s %8s %10s %10s %7s\n", "list", "rows", "bare", "screen", "ratio");
    for (const Case &c : cases) {
        std::printf("%s\n", c.name);
        printPlan(db, c.statement.sql.toUtf8());
        // Warm the page cache for both, then alternate so that machine noise
        // falls on both sides alike.
        bareList(db, c.statement);
        screenList(s, model, c.statement);
        qint64 bareNs = 0, screenNs = 0;
        int n = 0;
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer t;
            t.start();
            n = bareList(db, c.statement);
            bareNs += t.nsecsElapsed();
            t.restart();
            const int m = screenList(s, model, c.statement);
            screenNs += t.nsecsElapsed();
            if (m != n) {
                std::fprintf(stderr, "row counts differ: %d vs %d\n", m, n);
                return 1;
            }
        }
        const double bareMs = bareNs / 1e6 / repeat, screenMs = screenNs / 1e6 / repeat;
        std::printf("%-34s %8d %10.2f %10.2f %7.2f%s\n", "", n, bareMs, screenMs, screenMs / bareMs,
                    screenMs >= 100 ? "  OVER 100 ms" : "");
    }
    sqlite3_close(db);
    return 0;
}
