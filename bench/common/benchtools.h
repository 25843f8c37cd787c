// What the benchmarks share: checked SQLite calls on a bare connection, the
// card numbers of the filled data, the "--name value" arguments and the data
// folder (named with --data, or a temporary one filled once).
#pragma once

#include "store/delivered.h"
#include "store/store.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace bench {

// Stops the benchmark with SQLite's message when a call failed.
inline void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline void exec(sqlite3 *db, const char *sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// The bare connection to the member file of a data folder.
inline sqlite3 *openMemberFile(const QString &dir)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(QDir(dir).filePath(QStringLiteral("print.dll")).toUtf8().constData(), &db), db, "open");
    return db;
}

// What any client must do at least for one statement: prepare, bind the
// values by name (as text), step through every column of every row as
// text, finalize. Returns the rows. Names the statement lacks are skipped.
inline qint64 bareRows(sqlite3 *db, const QString &sql, const QList<QPair<QString, QVariant>> &binds)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr), db, "prepare");
    for (const auto &[name, value] : binds) {
        const int at = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
        if (at <= 0)
            continue;
        const QByteArray v = value.toString().toUtf8();
        sqlite3_bind_text(st, at, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    qint64 rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
        ++rows;
    }
    check(rc, db, "step");
    sqlite3_finalize(st);
    return rows;
}

// The card number of the i-th filled member: "8800" and eight digits.
inline QByteArray cardNo(int i)
{
    return QStringLiteral("8800%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8();
}

// A date-time as the journal writes it.
inline QByteArray timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
}

// The browser benchmarks' data, into a delivered data set: members created
// over the last year (each holding `balance` yuan), a journal of recharges (30 %),
// new cards (10 %) and consumptions over the same year on random cards, the
// serial counter at the last row; then analyze.
inline void fillBrowserData(const QString &dir, int members, int rows, int balance)
{
    sqlite3 *db = bench::openMemberFile(dir);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *m = nullptr, *j = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into 会员表 (卡号,自编号,姓名,性别,手机,协议名称,金额,开卡额,充值总额,消费总额,"
                             "有效次数,使用次数,失效时间,开卡人,状态,生日月份,生日日期,创建时间) "
                             "values(?1,?2,'会员','男','13800000000',?3,?8,100,?8,0,0,0,'2099-12-31','管理员',?4,"
                             "?5,?6,?7)",
                             -1, &m, nullptr),
          db, "prepare member");
    QRandomGenerator rng(42);
    const QDateTime yearAgo = QDateTime::currentDateTime().addDays(-360);
    const char *types[] = {"普通储值卡", "VIP卡", "次卡"};
    for (int i = 0; i < members; ++i) {
        const QByteArray kh = cardNo(i), own = QByteArray::number(i);
        const QByteArray month = QByteArray::number(101 + i % 12).right(2), day = QByteArray::number(101 + i % 28).right(2);
        const QByteArray created = timeText(yearAgo.addSecs(qint64(i) * 300));
        sqlite3_bind_text(m, 1, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 2, own.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 3, types[i % 3], -1, SQLITE_STATIC);
        sqlite3_bind_text(m, 4, i % 50 == 0 ? "已挂失" : i % 70 == 0 ? "已过期" : "正常", -1, SQLITE_STATIC);
        sqlite3_bind_text(m, 5, month.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 6, day.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 7, created.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(m, 8, balance);
        check(sqlite3_step(m), db, "insert member");
        sqlite3_reset(m);
    }
    check(sqlite3_prepare_v2(db,
                             "insert into 储值流水表 (流水号,会员卡号,收银员,收银点名称,标志,充值金额,赠送金额,付款方式,"
                             "消费额,说明,收银时间) values(?1,?2,?3,'前台收银',?4,?5,?6,?7,?8,'日常',?9)",
                             -1, &j, nullptr),
          db, "prepare journal");
    const char *methods[] = {"现金", "银行卡", "支票", "微信"};
    const char *cashiers[] = {"管理员", "张三", "李四"};
    for (int i = 1; i <= rows; ++i) {
        const int kind = i % 10; // 0-2 recharge, 3 new card, 4-9 consumption
        const bool load = kind <= 3;
        const QByteArray kh = cardNo(int(rng.bounded(members)));
        const QByteArray t = timeText(yearAgo.addSecs(qint64(i) * 31));
        sqlite3_bind_int64(j, 1, i);
        sqlite3_bind_text(j, 2, kh.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(j, 3, cashiers[i % 3], -1, SQLITE_STATIC);
        sqlite3_bind_text(j, 4, kind <= 2 ? "充值" : kind == 3 ? "新开卡" : "消费", -1, SQLITE_STATIC);
        sqlite3_bind_double(j, 5, load ? 10.1 + i % 7 : 0);
        sqlite3_bind_double(j, 6, load ? 0.1 : 0);
        if (load)
            sqlite3_bind_text(j, 7, methods[i % 4], -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(j, 7);
        sqlite3_bind_double(j, 8, load ? 0 : -12.3);
        sqlite3_bind_text(j, 9, t.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(j), db, "insert journal");
        sqlite3_reset(j);
    }
    sqlite3_finalize(m);
    sqlite3_finalize(j);
    // The serial counter stands at the last journal row, as the tills left it.
    const QByteArray counter = "update mwic.系统参数表 set 流水号='" + QByteArray::number(rows) + "'";
    exec(db, ("attach database '" + QDir(dir).filePath(QStringLiteral("Dll/Mwic_30.dll")).toUtf8() + "' as mwic")
                 .constData());
    exec(db, counter.constData());
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
    check(sqlite3_exec(db, "analyze", nullptr, nullptr, nullptr), db, "analyze");
    sqlite3_close(db);
}

// The "--name value" pairs of the command line.
class Args {
public:
    explicit Args(const QStringList &args)
    {
        for (int i = 1; i + 1 < args.size(); i += 2)
            m_values.insert(args[i], args[i + 1]);
    }
    int number(const char *name, int fallback) const
    {
        bool ok = false;
        const int n = m_values.value(QString::fromLatin1(name)).toInt(&ok);
        return ok ? n : fallback;
    }
    QString text(const char *name) const { return m_values.value(QString::fromLatin1(name)); }

private:
    QHash<QString, QString> m_values;
};

// The data folder: the one named (kept between runs) or `tmp`. A folder
// without data gets the delivered set and then `fill`, which is timed and
// reported as `what`.
inline QString dataFolder(const QString &named, const QTemporaryDir &tmp, const char *what,
                          const std::function<void(const QString &)> &fill)
{
    const QString dir = named.isEmpty() ? tmp.path() : named;
    if (!store::Store::holdsData(dir)) {
        QElapsedTimer t;
        t.start();
        QDir().mkpath(dir);
        store::makeStore(dir);
        fill(dir);
        std::printf("filled %s in %.1f s\n", what, t.elapsed() / 1000.0);
    }
    return dir;
}

} // namespace bench
