// Member lookup benchmark: on a data folder with 100,000 members and
// 1,000,000 journal rows, the member screen's two statements (the member row
// by card number, then that card's journal newest first) through the store,
// against the same two statements on a bare SQLite connection, prepared once
// and reused, every column read (the engine's own limit). Prints the
// query plans (both must use indexes) and the time ratio measured in one run.
//
//   bench_lookup [--members N] [--rows N] [--lookups N] [--data DIR] [--bare-cache default]
#include "store/delivered.h"
#include "store/query.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchtools.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>

namespace {

using bench::cardNo;
using bench::check;
using bench::exec;

const char *const memberSql = "select * from 会员表 where 卡号=:kh";
const char *const journalSql =
    "select 收银时间,流水号,付款方式,充值金额,赠送金额,消费额,有效次数,收银员,收银点名称,说明,标志,是记次卡,误收额 "
    "from 储值流水表 where 会员卡号=:hykh order by 流水号 desc";

void fill(const QString &dir, int members, int rows)
{
    sqlite3 *db = bench::openMemberFile(dir);
    exec(db, "begin");
    sqlite3_stmt *m = nullptr, *j = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into 会员表 (卡号,自编号,姓名,协议名称,金额,充值总额) values(?1,?2,?3,'普通储值卡',100,100)",
                             -1, &m, nullptr),
          db, "prepare member");
    for (int i = 0; i < members; ++i) {
        const QByteArray kh = cardNo(i), zbh = QByteArray::number(i), xm = QStringLiteral("会员%1").arg(i).toUtf8();
        sqlite3_bind_text(m, 1, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 2, zbh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 3, xm.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(m), db, "insert member");
        sqlite3_reset(m);
    }
    check(sqlite3_prepare_v2(db,
                             "insert into 储值流水表 (流水号,会员卡号,收银员,收银点名称,标志,消费额,收银时间) "
                             "values(?1,?2,'管理员','前台收银','消费',-10,?3)",
                             -1, &j, nullptr),
          db, "prepare journal");
    QRandomGenerator rng(42);
    for (int i = 1; i <= rows; ++i) {
        const QByteArray kh = cardNo(int(rng.bounded(members)));
        const QByteArray t = QStringLiteral("2026-%1-%2 10:00:00")
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .toUtf8();
        sqlite3_bind_int64(j, 1, i);
        sqlite3_bind_text(j, 2, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(j, 3, t.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(j), db, "insert journal");
        sqlite3_reset(j);
    }
    sqlite3_finalize(m);
    sqlite3_finalize(j);
    exec(db, "commit");
    exec(db, "analyze");
    sqlite3_close(db);
}

void printPlan(sqlite3 *db, const char *sql)
{
    const QByteArray q = QByteArray("explain query plan ") + sql;
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr), db, "plan");
    std::printf("  plan of: %s\n", sql);
    while (sqlite3_step(st) == SQLITE_ROW)
        std::printf("    %s\n", reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

// The bare connection at the engine's limit: both statements prepared once
// and reused, the card bound, every column of every row read in its own
// type (text as a pointer, numbers as numbers), the statement reset.
class Bare {
public:
    explicit Bare(sqlite3 *db) : m_db(db)
    {
        check(sqlite3_prepare_v2(db, memberSql, -1, &m_member, nullptr), db, "prepare member");
        check(sqlite3_prepare_v2(db, journalSql, -1, &m_journal, nullptr), db, "prepare journal");
    }
    ~Bare()
    {
        sqlite3_finalize(m_member);
        sqlite3_finalize(m_journal);
    }
    Bare(const Bare &) = delete;
    Bare &operator=(const Bare &) = delete;

    // Rows of the card's journal.
    qint64 lookup(const QByteArray &card)
    {
        run(m_member, card);
        return run(m_journal, card);
    }

private:
    qint64 run(sqlite3_stmt *st, const QByteArray &card)
    {
        sqlite3_bind_text(st, 1, card.constData(), int(card.size()), SQLITE_STATIC);
        qint64 rows = 0;
        int rc;
        const int n = sqlite3_column_count(st);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    m_sink += sqlite3_column_int64(st, c);
                    break;
                case SQLITE_FLOAT:
                    m_sink += qint64(sqlite3_column_double(st, c));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    m_sink += reinterpret_cast<quintptr>(sqlite3_column_text(st, c)) & 1;
                    m_sink += sqlite3_column_bytes(st, c);
                    break;
                }
            }
            ++rows;
        }
        check(rc, m_db, "step");
        sqlite3_reset(st);
        return rows;
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_member = nullptr;
    sqlite3_stmt *m_journal = nullptr;
    qint64 m_sink = 0;
};

qint64 bareLookups(Bare &bare, const QList<QByteArray> &cards)
{
    qint64 journalRows = 0;
    for (const QByteArray &kh : cards)
        journalRows += bare.lookup(kh);
    return journalRows;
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Args args(app.arguments());
    const int members = args.number("--members", 100000), rows = args.number("--rows", 1000000),
              lookups = args.number("--lookups", 2000);
    QTemporaryDir tmp;
    const QString dir = bench::dataFolder(args.text("--data"), tmp, "members and journal rows",
                                          [&](const QString &d) { fill(d, members, rows); });

    QRandomGenerator rng(7);
    QList<QByteArray> cards;
    for (int i = 0; i < lookups; ++i)
        cards << cardNo(int(rng.bounded(members)));

    sqlite3 *db = bench::openMemberFile(dir);
    printPlan(db, memberSql);
    printPlan(db, journalSql);

    store::Store s(dir);
    // The same page cache on both sides (the store gives the member file
    // 32 MB for its long lists): the figures compare the layers, not two
    // cache sizes. With the default 2 MB the bare side's random lookups run
    // faster still (a smaller cache stays in the processor's cache), which
    // --bare-cache default shows.
    if (args.text("--bare-cache") != QLatin1String("default"))
        exec(db, "pragma cache_size=-32768");
    Bare bare(db);
    // Warm the page cache for both, then alternate rounds so that machine
    // noise falls on both sides alike.
    bareLookups(bare, cards.mid(0, 200));
    storeLookups(s, cards.mid(0, 200));
    // Wall time, and the processor time of this process, which a shared
    // machine's other work disturbs less.
    const auto cpuNs = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    };
    qint64 bareNs = 0, storeNs = 0, bareCpu = 0, storeCpu = 0, rowsSeen = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        qint64 c = cpuNs();
        rowsSeen = bareLookups(bare, cards);
        bareNs += t.nsecsElapsed();
        bareCpu += cpuNs() - c;
        t.restart();
        c = cpuNs();
        const qint64 r = storeLookups(s, cards);
        storeNs += t.nsecsElapsed();
        storeCpu += cpuNs() - c;
        if (r != rowsSeen) {
            std::fprintf(stderr, "row counts differ: %lld vs %lld\n", (long long)r, (long long)rowsSeen);
            return 1;
        }
    }
    const double n = 5.0 * lookups;
    std::printf("lookups: %d x 5 rounds, %.1f journal rows per card\n", lookups, double(rowsSeen) / lookups);
    std::printf("bare SQLite: %8.1f us per lookup\n", bareNs / n / 1000.0);
    std::printf("store:       %8.1f us per lookup\n", storeNs / n / 1000.0);
    std::printf("ratio store/bare: %.2f\n", double(storeNs) / double(bareNs));
    std::printf("processor time: bare %.1f us, store %.1f us per lookup, ratio %.2f\n", bareCpu / n / 1000.0,
                storeCpu / n / 1000.0, double(storeCpu) / double(bareCpu));
    return 0;
}
