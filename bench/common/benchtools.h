// What the benchmarks share: checked SQLite calls on a bare connection, the
// card numbers of the filled data, the "--name value" arguments and the data
// folder (named with --data, or a temporary one filled once).
#pragma once

#include "store/delivered.h"
#include "store/store.h"

#include <QDir>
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
