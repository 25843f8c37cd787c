// Back-office list benchmark: every tab of the member browser and the
// collection statistics on a shop's ten-year size (100,000 members and
// 1,000,000 journal rows, 300,000 of them recharges, all in the last year),
// each against its bare statement on a plain SQLite connection, in one run.
// For each list: the time until the first rows are on screen, the time to
// read the whole list through the grid (what an export or a print reads),
// the bare statement stepped through every row and column, and the
// program's memory.
//
//   bench_backdesk [--members N] [--rows N] [--data DIR] [--only statistics]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "benchtools.h"

#include "browser/tfhyzl.h"
#include "statistics/tfhyxstj.h"
#include "statistics/tfskbb.h"

#include "books/shiftcloseops.h"
#include "kit/datagrid.h"
#include "kit/fields.h"
#include "store/delivered.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using bench::cardNo;
using bench::check;

// Peak and current resident memory of this process, in MB.
QPair<double, double> memoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    double peak = 0, now = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            peak = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        if (line.startsWith("VmRSS:"))
            now = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return {peak, now};
}

// The bare statement: prepare, bind, step through every row reading every
// column as text.
QPair<qint64, double> bare(sqlite3 *db, const kit::Statement &st)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    // Qt's named parameters are SQLite's too.
    check(sqlite3_prepare_v2(db, st.sql.toUtf8().constData(), -1, &s, nullptr), db, "prepare bare");
    QList<QByteArray> keep;
    for (const auto &[name, value] : st.binds) {
        keep << value.toString().toUtf8();
        sqlite3_bind_text(s, sqlite3_bind_parameter_index(s, name.toUtf8().constData()), keep.last().constData(),
                          -1, SQLITE_STATIC);
    }
    qint64 rows = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            (void)sqlite3_column_text(s, c);
        ++rows;
    }
    check(rc, db, "step bare");
    sqlite3_finalize(s);
    return {rows, t.nsecsElapsed() / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Args args(app.arguments());
    const int members = args.number("--members", 100000), rows = args.number("--rows", 1000000);
    QTemporaryDir tmp;
    const QString dir = bench::dataFolder(args.text("--data"), tmp, "the members and the journal",
                                          [&](const QString &d) { bench::fillBrowserData(d, members, rows, 100); });
    sqlite3 *db = bench::openMemberFile(dir);
    bench::exec(db, ("attach database '" + QDir(dir).filePath(QStringLiteral("help.dll")).toUtf8() + "' as help")
                        .constData());

    store::Store s(dir);
    backdesk::Context context{{s, {}, QStringLiteral("财务室")}, {}, {}};
    context.shiftFrom = QDateTime::currentDateTime().addDays(-365);
    context.shiftTo = QDateTime::currentDateTime();
    backdesk::TFhyzl browser(context);
    browser.show();
    QCoreApplication::processEvents();

    std::printf("%-16s %9s %12s %12s %12s %12s %9s %9s\n", "list", "rows", "first rows", "footers", "whole list",
                "bare stmt", "peak MB", "now MB");
    using Tab = backdesk::TFhyzl::Tab;
    const struct {
        Tab tab;
        const char *name;
    } tabs[] = {{Tab::Members, "0 会员资料"},     {Tab::NewCards, "1 新开卡明细"}, {Tab::Recharges, "2 充值明细"},
                {Tab::Consumptions, "3 消费明细"}, {Tab::Birthdays, "4 生日查询"},  {Tab::Deleted, "5 已删除"},
                {Tab::Totals, "6 综合统计"}};
    // "--only statistics" skips the browser's lists.
    const bool statisticsOnly = args.text("--only") == QStringLiteral("statistics");
    for (const auto &t : tabs) {
        if (statisticsOnly)
            break;
        browser.tabs()->setCurrentIndex(t.tab);
        if (t.tab == Tab::Totals)
            browser.cutoff()->setDate(QDate::currentDate().addDays(1));
        QCoreApplication::processEvents();
        kit::DataGrid *grid = browser.grid(t.tab);
        QElapsedTimer timer;
        // The first rows are on screen when the list is first reset with
        // rows and painted: a long list shows them before all its keys are read.
        double first = -1;
        const auto watch = QObject::connect(grid->model(), &QAbstractItemModel::modelReset, grid, [&] {
            if (first < 0 && grid->rowCount() > 0) {
                grid->view()->viewport()->repaint();
                first = timer.nsecsElapsed() / 1e6;
            }
        });
        timer.start();
        browser.runQuery(t.tab);
        QCoreApplication::processEvents(); // layout and the paint of the whole list
        const double ready = timer.nsecsElapsed() / 1e6;
        QObject::disconnect(watch);
        if (first < 0)
            first = ready;
        timer.restart();
        const kit::TableSource source = grid->source();
        qint64 cells = 0;
        for (int r = 0; r < source.rowCount; r += 1000)
            cells += source.rows(r, 1000).size();
        const double whole = timer.nsecsElapsed() / 1e6;
        const auto [bareRows, bareMs] = bare(db, browser.statement(t.tab));
        const auto [peak, now] = memoryMb();
        std::printf("%-16s %9d %9.0f ms %9.0f ms %9.0f ms %9.0f ms %9.0f %9.0f\n", t.name, grid->rowCount(), first,
                    ready, whole, bareMs, peak, now);
        if (bareRows != grid->rowCount() || cells != grid->rowCount())
            std::printf("  rows differ: grid %d, read %lld, statement %lld\n", grid->rowCount(), (long long)cells,
                        (long long)bareRows);
        if (t.tab == Tab::Recharges)
            std::printf("  footers: 充值金额 %s, 赠送金额 %s, 自编号 %s\n", qPrintable(grid->footerText(4)),
                        qPrintable(grid->footerText(5)), qPrintable(grid->footerText(1)));
    }

    // The collection statistics of the year, against the same statement bare.
    backdesk::TFhyxstj statistics(context);
    statistics.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    const int runs = 5;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < runs; ++i) {
        statistics.runAll();
        QCoreApplication::processEvents();
    }
    const double screenMs = timer.nsecsElapsed() / 1e6 / runs;
    // Processor time too: on a loaded machine the wall time says little.
    const double screenCpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC / runs;
    // The same totals bare: through the covering index (the plan the
    // program gets), and forced off it onto a plain scan and onto the time
    // index alone.
    const QList<kit::Statement> plans = [&] {
        const QString tail = QStringLiteral(
            " where (收银时间 between :sj1 and :sj2) and 付款方式<>'' GROUP BY 付款方式");
        const QList<QPair<QString, QVariant>> binds{{QStringLiteral(":sj1"), store::dateTimeText(context.shiftFrom)},
                                                     {QStringLiteral(":sj2"), store::dateTimeText(context.shiftTo)}};
        QList<kit::Statement> out;
        for (const char *from : {"储值流水表", "储值流水表 not indexed", "储值流水表 indexed by 储值流水表_收银时间"})
            out.append({QStringLiteral("select 付款方式,sum(cast(round(充值金额*100) as integer)) AS 应收分 from ")
                            + QString::fromUtf8(from) + tail,
                        binds, {}});
        return out;
    }();
    QList<double> planMs;
    for (const kit::Statement &plan : plans) {
        double ms = 0;
        for (int i = 0; i < runs; ++i)
            ms += bare(db, plan).second;
        planMs << ms / runs;
    }
    const double bareMs = planMs[0] * runs, scanMs = planMs[1] * runs, timeIndexMs = planMs[2] * runs;
    std::printf("收款统计 (a year, %d methods): screen %.0f ms (cpu %.0f), bare statement %.0f ms; without the covering "
                "index: plain scan %.0f ms, through the 收银时间 index %.0f ms\n",
                statistics.grid()->rowCount(), screenMs, screenCpuMs, bareMs / runs, scanMs / runs, timeIndexMs / runs);
    // The screen's second part, the shifts that took money (for the counted
    // totals' note), bare: one statement per shift through the covering
    // index (the program's plan), and the earlier one pass over the period
    // that works out each row's shift, through the covering index and
    // through the time index (the plan while that index lacked the cash
    // point).
    {
        const QString from = store::dateTimeText(context.shiftFrom), to = store::dateTimeText(context.shiftTo);
        const QString sql = books::takingShiftsStatement(false, false);
        const QString onePass = QStringLiteral(
            "select distinct 收银员, 收银点名称, substr(收银时间,1,10) as 日, "
            "case when substr(收银时间,12,8)<:sd then 1 else 0 end as 早 from %1 "
            "where (收银时间 between :sj1 and :sj2) and 付款方式<>''");
        const QList<QPair<QString, QVariant>> binds{
            {QStringLiteral(":sj1"), from}, {QStringLiteral(":sj2"), to}, {QStringLiteral(":sd"), QStringLiteral("08:00:00")}};
        double perShift = 0, covered = 0, timeIndex = 0;
        qint64 pairs = 0, shifts = 0;
        const QList<books::ShiftSpan> spans = books::shiftSpans(from, to, QTime(8, 0));
        for (int i = 0; i < runs; ++i) {
            pairs = 0;
            QElapsedTimer t;
            t.start();
            for (const books::ShiftSpan &span : spans)
                pairs += bare(db, {sql, {{QStringLiteral(":sj1"), span.from}, {QStringLiteral(":sj2"), span.to}}, {}}).first;
            perShift += t.nsecsElapsed() / 1e6;
            const auto [n, ms] = bare(db, {onePass.arg(QStringLiteral("储值流水表")), binds, {}});
            shifts = n;
            covered += ms;
            timeIndex +=
                bare(db, {onePass.arg(QStringLiteral("储值流水表 indexed by 储值流水表_收银时间")), binds, {}}).second;
        }
        std::printf("  shifts that took money (%lld cashier-shifts in %lld shifts): bare one statement per shift %.0f ms; "
                    "one pass over the period through the covering index %.0f ms, through the 收银时间 index %.0f ms "
                    "(%lld rows)\n",
                    pairs, qint64(spans.size()), perShift / runs, covered / runs, timeIndex / runs, shifts);
    }
    const auto [peak, now] = memoryMb();
    std::printf("peak memory %.0f MB\n", peak);
    sqlite3_close(db);
    return 0;
}
