// Server benchmark, in one run on a shop's ten-year size (100,000 members,
// 1,000,000 journal rows, all in the last year):
//
// 1. the copy of the data folder to a server database and back (copystore);
// 2. on the server, the member screen's two statements (the member row by
//    card number, the card's journal newest first) through the store against
//    the same statements through bare libpq, prepared once and reused, every
//    column of every row read;
// 3. recharges and deductions per second with 1, 4 and 8 workstations at
//    once (one process each), on the data folder and on the server, with the
//    failures counted;
// 4. the member browser's big lists on both: the time until the first rows
//    are on screen.
//
//   bench_server --server "host=… port=… user=…" [--db NAME] [--members N] [--rows N]
//                [--data DIR] [--lookups N] [--ops N] [--parts copy,lookup,money,browser]
//   bench_server --child CONNINFO|DIR OPS SEED MEMBERS       (one workstation)
//
// --server names the server without a database: the benchmark makes (and
// replaces) the database NAME (default mcbench) there. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include "benchtools.h"
#include "copy.h"

#include "browser/tfhyzl.h"
#include "cardops.h"
#include "kit/datagrid.h"
#include "store/query.h"
#include "store/store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace {

using bench::cardNo;
using bench::check;

const char *const memberSql = "select * from 会员表 where 卡号=:kh";
const char *const journalSql =
    "select 收银时间,流水号,付款方式,充值金额,赠送金额,消费额,有效次数,收银员,收银点名称,说明,标志,是记次卡,误收额 "
    "from 储值流水表 where 会员卡号=:hykh order by 流水号 desc";

// A bare libpq connection; stops the benchmark with the server's message.
PGconn *connect(const QString &conninfo)
{
    PGconn *c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(conninfo), PQerrorMessage(c));
        std::exit(1);
    }
    PQsetNoticeProcessor(c, [](void *, const char *) {}, nullptr);
    return c;
}

void pgRun(PGconn *c, const QString &sql)
{
    PGresult *r = PQexec(c, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), PQerrorMessage(c));
        std::exit(1);
    }
    PQclear(r);
}

// The server side at its limit: both statements prepared once, the card
// sent as a text value, every column of every row read (its text and
// length), as any client must at least.
class BarePg {
public:
    explicit BarePg(const QString &conninfo) : m_conn(connect(conninfo))
    {
        pgRun(m_conn, QStringLiteral("set search_path to main"));
        prepare("member", "select * from 会员表 where 卡号=$1");
        prepare("journal", "select 收银时间,流水号,付款方式,充值金额,赠送金额,消费额,有效次数,收银员,收银点名称,说明,"
                           "标志,是记次卡,误收额 from 储值流水表 where 会员卡号=$1 order by 流水号 desc");
    }
    ~BarePg() { PQfinish(m_conn); }
    qint64 backend() const { return PQbackendPID(m_conn); }
    BarePg(const BarePg &) = delete;
    BarePg &operator=(const BarePg &) = delete;

    qint64 lookup(const QByteArray &card)
    {
        run("member", card);
        return run("journal", card);
    }

private:
    void prepare(const char *name, const char *sql)
    {
        PGresult *r = PQprepare(m_conn, name, sql, 1, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "prepare %s: %s\n", name, PQerrorMessage(m_conn));
            std::exit(1);
        }
        PQclear(r);
    }
    qint64 run(const char *name, const QByteArray &card)
    {
        const char *values[] = {card.constData()};
        PGresult *r = PQexecPrepared(m_conn, name, 1, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "run %s: %s\n", name, PQerrorMessage(m_conn));
            std::exit(1);
        }
        const int rows = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < cols; ++c)
                m_sink += (reinterpret_cast<quintptr>(PQgetvalue(r, i, c)) & 1) + PQgetlength(r, i, c);
        PQclear(r);
        return rows;
    }

    PGconn *m_conn;
    qint64 m_sink = 0;
};

// Processor time a server process has used (its user and system time), in
// nanoseconds: the work of one connection's backend, which the machine's
// other load does not inflate the way it inflates wall time.
qint64 backendCpuNs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    // The fields after the command name (which may hold blanks) in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong(); // utime, stime
    return ticks * (1000000000LL / sysconf(_SC_CLK_TCK));
}

qint64 storeBackend(store::Store &s)
{
    return store::Query(s, QStringLiteral("select pg_backend_pid()")).exec().value(0).toLongLong();
}

qint64 cpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 storeLookups(store::Store &s, const QList<QByteArray> &cards)
{
    qint64 journalRows = 0;
    for (const QByteArray &kh : cards) {
        const QString card = QString::fromUtf8(kh);
        store::Query m(s, QString::fromUtf8(memberSql));
        m.bind(QStringLiteral(":kh"), card).exec();
        if (!m.empty())
            (void)m.text(QStringLiteral("金额"));
        store::Query j(s, QString::fromUtf8(journalSql));
        j.bind(QStringLiteral(":hykh"), card).exec();
        journalRows += j.size();
    }
    return journalRows;
}

void lookups(const QString &server, int members, int count)
{
    QRandomGenerator rng(7);
    QList<QByteArray> cards;
    for (int i = 0; i < count; ++i)
        cards << cardNo(int(rng.bounded(members)));
    store::Store s(store::Location::onServer(server));
    BarePg bare(server);
    // Warm both, then alternate rounds so that machine noise falls on both
    // sides alike.
    for (const QByteArray &kh : cards.mid(0, 200))
        bare.lookup(kh);
    storeLookups(s, cards.mid(0, 200));
    // Card by card, bare then store, so that the load of a shared machine
    // falls on both sides alike.
    qint64 bareNs = 0, storeNs = 0, bareCpu = 0, storeCpu = 0, rowsSeen = 0;
    const qint64 bareServer0 = backendCpuNs(bare.backend()), storeServer0 = backendCpuNs(storeBackend(s));
    QList<double> roundRatios;
    for (int round = 0; round < 5; ++round) {
        qint64 roundBare = 0, roundStore = 0;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const QByteArray &kh = cards.at(i);
            qint64 r = 0, sr = 0;
            const auto runBare = [&] {
                QElapsedTimer t;
                t.start();
                const qint64 c = cpuNs();
                r = bare.lookup(kh);
                roundBare += t.nsecsElapsed();
                bareCpu += cpuNs() - c;
            };
            const auto runStore = [&] {
                QElapsedTimer t;
                t.start();
                const qint64 c = cpuNs();
                sr = storeLookups(s, {kh});
                roundStore += t.nsecsElapsed();
                storeCpu += cpuNs() - c;
            };
            // Each side goes first for every other card.
            if ((i + round) % 2 == 0) {
                runBare();
                runStore();
            } else {
                runStore();
                runBare();
            }
            if (sr != r) {
                std::fprintf(stderr, "row counts differ: %lld vs %lld\n", (long long)sr, (long long)r);
                std::exit(1);
            }
            rowsSeen += r;
        }
        bareNs += roundBare;
        storeNs += roundStore;
        roundRatios << double(roundStore) / double(roundBare);
    }
    rowsSeen /= 5;
    std::sort(roundRatios.begin(), roundRatios.end());
    const qint64 bareServer = backendCpuNs(bare.backend()) - bareServer0;
    const qint64 storeServer = backendCpuNs(storeBackend(s)) - storeServer0;
    const double n = 5.0 * count;
    std::printf("\n== member lookup on the server (member row + journal list), %d cards x 5 rounds, %.1f journal rows "
                "per card ==\n",
                count, double(rowsSeen) / count);
    std::printf("bare libpq: %8.1f us per lookup\n", bareNs / n / 1000.0);
    std::printf("store:      %8.1f us per lookup\n", storeNs / n / 1000.0);
    std::printf("ratio store/bare: %.2f (median of the rounds %.2f)\n", double(storeNs) / double(bareNs),
                roundRatios.at(2));
    std::printf("processor time per lookup, this process + its server process: bare %.1f + %.1f us, store %.1f + "
                "%.1f us, ratio %.2f\n",
                bareCpu / n / 1000.0, bareServer / n / 1000.0, storeCpu / n / 1000.0, storeServer / n / 1000.0,
                double(storeCpu + storeServer) / double(bareCpu + bareServer));
}

// The journal list alone (the member screen's list after an operation),
// store against bare, on random cards.
void journalLists(const QString &server, int members, int count)
{
    QRandomGenerator rng(11);
    QList<QByteArray> cards;
    for (int i = 0; i < count; ++i)
        cards << cardNo(int(rng.bounded(members)));
    store::Store s(store::Location::onServer(server));
    PGconn *c = connect(server);
    pgRun(c, QStringLiteral("set search_path to main"));
    const QByteArray sql = "select 收银时间,流水号,付款方式,充值金额,赠送金额,消费额,有效次数,收银员,收银点名称,说明,"
                           "标志,是记次卡,误收额 from 储值流水表 where 会员卡号=$1 order by 流水号 desc";
    PQclear(PQprepare(c, "j", sql.constData(), 1, nullptr));
    qint64 sink = 0;
    const auto bareOne = [&](const QByteArray &kh) {
        const char *v[] = {kh.constData()};
        PGresult *r = PQexecPrepared(c, "j", 1, v, nullptr, nullptr, 0);
        for (int i = 0; i < PQntuples(r); ++i)
            for (int k = 0; k < PQnfields(r); ++k)
                sink += (reinterpret_cast<quintptr>(PQgetvalue(r, i, k)) & 1) + PQgetlength(r, i, k);
        PQclear(r);
    };
    const auto storeOne = [&](const QByteArray &kh) {
        store::Query j(s, QString::fromUtf8(journalSql));
        j.bind(QStringLiteral(":hykh"), QString::fromUtf8(kh)).execValues();
        sink += j.values().size();
    };
    for (const QByteArray &kh : cards.mid(0, 100)) {
        bareOne(kh);
        storeOne(kh);
    }
    qint64 bareNs = 0, storeNs = 0, bareCpu = 0, storeCpu = 0;
    const qint64 bareServer0 = backendCpuNs(PQbackendPID(c)), storeServer0 = backendCpuNs(storeBackend(s));
    for (int round = 0; round < 5; ++round)
        for (qsizetype i = 0; i < cards.size(); ++i) {
            QElapsedTimer t;
            for (int side = 0; side < 2; ++side) {
                const bool bareSide = (side + i + round) % 2 == 0;
                t.start();
                const qint64 cpu = cpuNs();
                if (bareSide)
                    bareOne(cards.at(i));
                else
                    storeOne(cards.at(i));
                (bareSide ? bareNs : storeNs) += t.nsecsElapsed();
                (bareSide ? bareCpu : storeCpu) += cpuNs() - cpu;
            }
        }
    const qint64 bareServer = backendCpuNs(PQbackendPID(c)) - bareServer0;
    const qint64 storeServer = backendCpuNs(storeBackend(s)) - storeServer0;
    PQfinish(c);
    const double n = 5.0 * count;
    std::printf("journal list alone: bare %.1f us, store %.1f us per card, ratio %.2f; processor time (this "
                "process + its server process) bare %.1f + %.1f us, store %.1f + %.1f us, ratio %.2f\n",
                bareNs / n / 1000.0, storeNs / n / 1000.0, double(storeNs) / double(bareNs), bareCpu / n / 1000.0,
                bareServer / n / 1000.0, storeCpu / n / 1000.0, storeServer / n / 1000.0,
                double(storeCpu + storeServer) / double(bareCpu + bareServer));
}

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// One workstation: recharges and deductions alternate on random cards.
// Prints "start end ok failed" (microseconds of the first start and the last
// end) and the first failure's text on stderr.
int child(const QString &where, int ops, quint32 seed, int members)
{
    const store::Location at = where.contains(u'=') ? store::Location::onServer(where) : store::Location(where);
    store::Store s(at);
    const frontdesk::OpContext ctx{s, QStringLiteral("管理员"), QStringLiteral("前台收银"), {}};
    QRandomGenerator rng(seed);
    int ok = 0, failed = 0;
    QString first;
    const qint64 start = nowUs();
    for (int i = 0; i < ops; ++i) {
        const QString card = QString::fromUtf8(cardNo(int(rng.bounded(members))));
        try {
            if (i % 2 == 0)
                frontdesk::recharge(ctx, card, 1000, 100, QStringLiteral("现金"), QString());
            else
                frontdesk::deduct(ctx, card, 300, QString());
            ++ok;
        } catch (const frontdesk::Refused &) {
            ++ok; // a lost or expired card: its normal refusal, nothing written, no failure
        } catch (const store::Error &e) {
            if (first.isEmpty())
                first = e.message();
            ++failed;
        }
    }
    const qint64 end = nowUs();
    std::printf("%lld %lld %d %d\n", (long long)start, (long long)end, ok, failed);
    if (!first.isEmpty())
        std::fprintf(stderr, "first failure: %s\n", qPrintable(first));
    return 0;
}

void moneyRates(const QString &label, const QString &where, int ops, int members)
{
    for (int stations : {1, 4, 8}) {
        QList<QProcess *> kids;
        for (int i = 0; i < stations; ++i) {
            auto *p = new QProcess;
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--child"), where, QString::number(ops), QString::number(100 + i),
                      QString::number(members)});
            kids << p;
        }
        qint64 start = 0, end = 0;
        int ok = 0, failed = 0;
        for (QProcess *p : kids) {
            p->waitForFinished(-1);
            const QList<QByteArray> f = p->readAllStandardOutput().trimmed().split(' ');
            if (f.size() == 4) {
                const qint64 s = f[0].toLongLong(), e = f[1].toLongLong();
                start = start == 0 ? s : qMin(start, s);
                end = qMax(end, e);
                ok += f[2].toInt();
                failed += f[3].toInt();
            } else {
                failed += ops;
            }
            delete p;
        }
        const double seconds = (end - start) / 1e6;
        std::printf("%-12s %d workstation%s: %6d done, %4d failed, %7.1f operations per second\n", qPrintable(label),
                    stations, stations == 1 ? " " : "s", ok, failed, seconds > 0 ? ok / seconds : 0.0);
        std::fflush(stdout);
    }
}

void browserLists(const QString &label, const store::Location &where)
{
    store::Store s(where);
    backdesk::Context context{{s, {}, QStringLiteral("财务室")}, {}, {}};
    context.shiftFrom = QDateTime::currentDateTime().addDays(-365);
    context.shiftTo = QDateTime::currentDateTime().addDays(1);
    backdesk::TFhyzl browser(context);
    browser.show();
    QCoreApplication::processEvents();
    using Tab = backdesk::TFhyzl::Tab;
    const struct {
        Tab tab;
        const char *name;
    } tabs[] = {{Tab::Members, "会员资料"}, {Tab::NewCards, "新开卡明细"}, {Tab::Recharges, "充值明细"},
                {Tab::Consumptions, "消费明细"}};
    for (const auto &t : tabs) {
        browser.tabs()->setCurrentIndex(t.tab);
        QCoreApplication::processEvents();
        kit::DataGrid *grid = browser.grid(t.tab);
        QElapsedTimer timer;
        double first = -1;
        const auto watch = QObject::connect(grid->model(), &QAbstractItemModel::modelReset, grid, [&] {
            if (first < 0 && grid->rowCount() > 0) {
                grid->view()->viewport()->repaint();
                first = timer.nsecsElapsed() / 1e6;
            }
        });
        timer.start();
        browser.runQuery(t.tab);
        QCoreApplication::processEvents();
        const int shownAtReturn = grid->rowCount();
        const double ready = timer.nsecsElapsed() / 1e6;
        QObject::disconnect(watch);
        if (first < 0)
            first = ready;
        std::printf("%-12s %-8s %9d rows: first rows %6.0f ms, whole list and footers %6.0f ms\n", qPrintable(label),
                    t.name, shownAtReturn, first, ready);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        const QStringList a = app.arguments();
        return child(a[2], a[3].toInt(), a[4].toUInt(), a[5].toInt());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Args args(app.arguments());
    const QString base = args.text("--server");
    if (base.isEmpty()) {
        std::fprintf(stderr, "bench_server: --server \"host=… port=… user=…\" is needed\n");
        return 2;
    }
    const int members = args.number("--members", 100000), rows = args.number("--rows", 1000000);
    const QString dbName = args.text("--db").isEmpty() ? QStringLiteral("mcbench") : args.text("--db");
    QTemporaryDir tmp;
    const QString dir = bench::dataFolder(args.text("--data"), tmp, "the members and the journal",
                                          [&](const QString &d) {
                                              // Balances large enough for every deduction of the money runs.
                                              bench::fillBrowserData(d, members, rows, 1000);
                                          });

    // Which parts run (all by default): copy, lookup, money, browser. Without
    // copy, the database must hold the data set from an earlier run.
    const QStringList parts = args.text("--parts").isEmpty()
        ? QStringList{QStringLiteral("copy"), QStringLiteral("lookup"), QStringLiteral("money"), QStringLiteral("browser")}
        : args.text("--parts").split(u',');
    const QString server = base + QStringLiteral(" dbname=") + dbName;
    if (parts.contains(QStringLiteral("copy"))) {
    // A fresh database for the copy.
    {
        PGconn *m = connect(base + QStringLiteral(" dbname=postgres"));
        pgRun(m, QStringLiteral("drop database if exists \"%1\"").arg(dbName));
        pgRun(m, QStringLiteral("create database \"%1\"").arg(dbName));
        PQfinish(m);
    }
    std::printf("== copy ==\n");
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    copystore::Outcome there = copystore::copyDataSet(dir, store::Location::onServer(server));
    const double thereS = t.nsecsElapsed() / 1e9;
    {
        PGconn *c = connect(server);
        pgRun(c, QStringLiteral("analyze"));
        PQfinish(c);
    }
    const QString back = tmp.filePath(QStringLiteral("back"));
    t.restart();
    copystore::Outcome backOut = copystore::copyDataSet(store::Location::onServer(server), back);
    const double backS = t.nsecsElapsed() / 1e9;
    std::printf("data folder -> server: %lld rows in %.1f s (%s)\n", (long long)there.rows, thereS,
                there.same() ? "compared equal" : "DIFFERENCES");
    std::printf("server -> data folder: %lld rows in %.1f s (%s)\n", (long long)backOut.rows, backS,
                backOut.same() ? "compared equal" : "DIFFERENCES");
    std::fflush(stdout);
    }

    if (parts.contains(QStringLiteral("lookup"))) {
        lookups(server, members, args.number("--lookups", 2000));
        journalLists(server, members, 1000);
    }
    if (parts.contains(QStringLiteral("money"))) {
        std::printf("\n== money operations (recharge and deduction alternate, random cards) ==\n");
        const int ops = args.number("--ops", 400);
        moneyRates(QStringLiteral("data folder"), dir, ops, members);
        moneyRates(QStringLiteral("server"), server, ops, members);
    }
    if (parts.contains(QStringLiteral("browser"))) {
        std::printf("\n== member browser, the last year ==\n");
        browserLists(QStringLiteral("data folder"), dir);
        browserLists(QStringLiteral("server"), store::Location::onServer(server));
    }
    return 0;
}
