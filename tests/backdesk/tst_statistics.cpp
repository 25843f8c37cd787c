// The collection statistics: totals per payment method for the shift
// period (both bounds counted, consumptions and rows without a method never),
// the cashier and bill-type lists, the bar chart, and the shift report read
// back from its PDF with the counted sums of a closed shift.
#include "listdata.h"

#include "statistics/tfhyxstj.h"
#include "statistics/tfskbb.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "store/textforms.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLegend>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace backdesk;

using Totals = QList<QPair<QString, QString>>;

namespace {

// Collects each grid row's 付款方式 and 应收额 text in row order, so a comparison checks the order and
// the number formatting as displayed.
Totals listed(const kit::DataGrid *grid)
{
    Totals out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const kit::Row row = grid->row(r);
        out.append({row.text("付款方式"), row.text("应收额")});
    }
    return out;
}

} // namespace

// Each test starts from a screen built on a fresh data set and a context whose shift runs from
// 2026-03-01 08:00 to 2026-03-02 08:00.
class StatisticsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lists();
    void totals_data();
    void totals();
    void allCashiersAgainOnTheQueryKey();
    void chart();
    void emptyPeriod();
    void reportReadBack();

private:
    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<Context> context;
    std::unique_ptr<TFhyxstj> screen;
};

// Eight journal rows for member S1 sit around that period; the in-period rows with a method (1, 2,
// 3 and 7) give cash 10.1 + 0.2 + 0.1 = 10.4 and card 5.
void StatisticsTest::init()
{
    data = std::make_unique<testing::DataSet>();
    script = std::make_unique<kit::ScriptedMessages>();
    data->addOperator(QStringLiteral("zs"), QStringLiteral("p"), QStringLiteral("张三"));
    store::Store &s = data->store();
    testing::addMember(s, "S1", "601");
    const QVariantMap cash{{"付款方式", "现金"}};
    // Copies the extra fields, adds the cashier's name, and writes a journal row with the given
    // serial, flag and time for member S1.
    auto row = [&](int serial, const char *flag, const char *at, const char *cashier, const QVariantMap &more) {
        QVariantMap m = more;
        m.insert(QStringLiteral("收银员"), QString::fromUtf8(cashier));
        testing::addJournal(s, serial, "S1", QString::fromUtf8(flag), QString::fromUtf8(at), m);
    };
    row(1, "充值", "2026-03-01 08:00:00", "管理员", {{"付款方式", "现金"}, {"充值金额", 10.1}}); // at the from bound
    row(2, "新开卡", "2026-03-02 08:00:00", "张三", {{"付款方式", "现金"}, {"充值金额", 0.2}}); // at the to bound
    row(3, "充值", "2026-03-01 12:00:00", "张三", {{"付款方式", "银行卡"}, {"充值金额", 5}});
    row(4, "消费", "2026-03-01 12:30:00", "张三", {{"消费额", -3}});
    // One second before the period starts, so its 100 must never appear in any total.
    row(5, "充值", "2026-03-01 07:59:59", "管理员", {{"付款方式", "现金"}, {"充值金额", 100}});
    // An empty method keeps this row out of the totals even though it carries an amount.
    row(6, "误收", "2026-03-01 13:00:00", "管理员", {{"付款方式", ""}, {"充值金额", 50}, {"误收额", 50}});
    row(7, "充值", "2026-03-01 13:00:00", "管理员", {{"付款方式", "现金"}, {"充值金额", 0.1}});
    // One second after the period ends, so this 7 stays out while row 2, exactly on the bound,
    // counts.
    row(8, "充值", "2026-03-02 08:00:01", "张三", {{"付款方式", "银行卡"}, {"充值金额", 7}});
    // The screen is built on this context, and emptyPeriod relies on changes made to it after
    // construction being used by the next query.
    context = std::make_unique<Context>(Context{{s, {}, QStringLiteral("财务室")},
                                                QDateTime(QDate(2026, 3, 1), QTime(8, 0)),
                                                QDateTime(QDate(2026, 3, 2), QTime(8, 0))});
    screen = std::make_unique<TFhyxstj>(*context);
    screen->show();
}

void StatisticsTest::cleanup()
{
    screen.reset();
    context.reset();
    script.reset();
    data.reset();
}

void StatisticsTest::lists()
{
    QComboBox *cashiers = screen->cashiers();
    QCOMPARE(cashiers->itemText(cashiers->count() - 1), QStringLiteral("所有"));
    QCOMPARE(cashiers->currentText(), QStringLiteral("所有"));
    QVERIFY(cashiers->findText(QStringLiteral("张三")) >= 0);
    QCOMPARE(screen->billTypes()->count(), 3);
    QCOMPARE(screen->billTypes()->currentText(), QStringLiteral("所有"));
    // Setting the lists on show runs nothing.
    QCOMPARE(screen->grid()->rowCount(), 0);
    // Showing again sets both back to 所有, still without a query.
    cashiers->setCurrentText(QStringLiteral("张三"));
    // Changing the cashier alone already runs the query, which is why rows are present before the
    // hide and show.
    QVERIFY(screen->grid()->rowCount() > 0);
    screen->hide();
    screen->show();
    QCOMPARE(cashiers->currentText(), QStringLiteral("所有"));
}

void StatisticsTest::totals_data()
{
    QTest::addColumn<QString>("cashier");
    QTest::addColumn<QString>("type");
    QTest::addColumn<Totals>("expected");
    // Within the period 张三 has the new card of 0.2 in cash and the recharge of 5 by card; the
    // consumption and the 7 after the period stay out, and 管理员 has no 新开卡 rows.
    QTest::newRow("cashier, all types") << "张三" << "所有" << Totals{{"现金", "0.2"}, {"银行卡", "5"}};
    QTest::newRow("cashier and type") << "张三" << "充值" << Totals{{"银行卡", "5"}};
    QTest::newRow("all cashiers, one type") << "所有" << "新开卡" << Totals{{"现金", "0.2"}};
    QTest::newRow("cashier without rows") << "管理员" << "新开卡" << Totals{};
}

void StatisticsTest::totals()
{
    QFETCH(QString, cashier);
    QFETCH(QString, type);
    QFETCH(Totals, expected);
    // 开始查询(F1): every cashier and type; both bounds count, the 消费 row
    // and the row without a method never do, 0.1 + 0.2 + 10.1 is 10.4.
    QTest::mouseClick(screen->queryButton(), Qt::LeftButton);
    QCOMPARE(listed(screen->grid()), (Totals{{"现金", "10.4"}, {"银行卡", "5"}}));
    // Both sum columns total 10.4 + 5 = 15.4.
    QCOMPARE(screen->grid()->footerText(1), QStringLiteral("15.4"));
    QCOMPARE(screen->grid()->footerText(2), QStringLiteral("15.4"));
    // Each list's change runs the query at once.
    screen->cashiers()->setCurrentText(cashier);
    screen->billTypes()->setCurrentText(type);
    QCOMPARE(listed(screen->grid()), expected);
}

// F1 on the cashier list queries every cashier while the list itself still shows 张三.
void StatisticsTest::allCashiersAgainOnTheQueryKey()
{
    screen->cashiers()->setCurrentText(QStringLiteral("张三"));
    QCOMPARE(listed(screen->grid()), (Totals{{"现金", "0.2"}, {"银行卡", "5"}}));
    QTest::keyClick(screen->cashiers(), Qt::Key_F1);
    QCOMPARE(screen->cashiers()->currentText(), QStringLiteral("张三"));
    QCOMPARE(listed(screen->grid()), (Totals{{"现金", "10.4"}, {"银行卡", "5"}}));
}

void StatisticsTest::chart()
{
    QTest::mouseClick(screen->queryButton(), Qt::LeftButton);
    // The bars carry the same totals as the grid rows, as numbers rather than text.
    QCOMPARE(screen->bars(), (QList<QPair<QString, double>>{{"现金", 10.4}, {"银行卡", 5}}));
    QChart *chart = screen->chartView()->chart();
    QCOMPARE(chart->title(), QStringLiteral("收款统计图"));
    QVERIFY(!chart->legend()->isVisible());
    auto *series = qobject_cast<QBarSeries *>(chart->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->barSets().size(), 1);
    QCOMPARE(series->barSets().first()->color(), QColor(Qt::red));
    QVERIFY(series->isLabelsVisible());
    QCOMPARE(series->labelsPosition(), QAbstractBarSeries::LabelsOutsideEnd);
    // The chart follows the list.
    screen->cashiers()->setCurrentText(QStringLiteral("张三"));
    QCOMPARE(screen->bars(), (QList<QPair<QString, double>>{{"现金", 0.2}, {"银行卡", 5}}));
    // When MC_SHOTS names a folder, the screen is enlarged, queried again and saved there as an
    // image; the short wait gives the chart time to repaint before the grab.
    const QString shots = qEnvironmentVariable("MC_SHOTS");
    if (!shots.isEmpty()) {
        screen->resize(1000, 600);
        QTest::mouseClick(screen->queryButton(), Qt::LeftButton);
        QTest::qWait(50);
        screen->grab().save(QDir(shots).filePath(QStringLiteral("statistics.png")));
    }
}

void StatisticsTest::emptyPeriod()
{
    // Moving the context's shift to a period without journal rows must leave the grid empty, the
    // footer at 0 and no bars.
    context->shiftFrom = QDateTime(QDate(2020, 1, 1), QTime(8, 0));
    context->shiftTo = QDateTime(QDate(2020, 1, 2), QTime(8, 0));
    QTest::mouseClick(screen->queryButton(), Qt::LeftButton);
    QCOMPARE(screen->grid()->rowCount(), 0);
    QCOMPARE(screen->grid()->footerText(1), QStringLiteral("0"));
    QVERIFY(screen->bars().isEmpty());
}

void StatisticsTest::reportReadBack()
{
    // The report is read back through pdftotext, so the test is skipped where that tool is
    // missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
    // 管理员 closed the shift of 03-01 and counted 0.2 short in cash;
    // 张三's two shifts were not closed.
    testing::insertRow(data->store(), QStringLiteral("交班结算表"),
                       {{"id", 1}, {"操作员", "管理员"}, {"收银点名称", "前台收银"}, {"班次开始", "2026-03-01 08:00:00"},
                        {"结算时间", "2026-03-01 20:00:00"}, {"应收合计", 10.2}, {"实收合计", 10}});
    // With this detail, the closed shift's cash 应收 of 10.2 (rows 1 and 7) is replaced by its
    // counted 10, so the report's cash 实收 becomes 10.4 − 10.2 + 10 = 10.2, while card stays at 5.
    testing::insertRow(data->store(), QStringLiteral("交班结算明细表"),
                       {{"结算id", 1}, {"付款方式", "现金"}, {"应收金额", 10.2}, {"实收金额", 10}});
    // The lists name one cashier and one type: the report covers all.
    screen->cashiers()->setCurrentText(QStringLiteral("张三"));
    screen->billTypes()->setCurrentText(QStringLiteral("充值"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QVERIFY(screen->report().writePdf(pdf));
    if (const QString shots = qEnvironmentVariable("MC_SHOTS"); !shots.isEmpty())
        QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("report.pdf")));
    QProcess p;
    // With -bbox and "-" as output, pdftotext writes HTML to standard output, giving each word
    // with its bounding box.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished());
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Words joined into lines by their top edge.
    QMap<int, QList<QPair<double, QString>>> lines;
    double pageWidth = 0;
    const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
    // The page width comes from the first page element and is used to check that the title is
    // centred.
    pageWidth = page.match(html).captured(1).toDouble();
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QMap<QString, QPair<double, double>> spans; // line text -> its left and right edge
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Words are grouped by their rounded top edge; the map's key order then yields lines from
        // top to bottom, and each word keeps its left edge for sorting.
        lines[qRound(m.captured(2).toDouble())].append({m.captured(1).toDouble(), m.captured(4)});
        Q_UNUSED(m.captured(3));
    }
    QStringList text;
    for (auto &line : lines) {
        // Sorting the pairs by left edge puts each line's words in reading order.
        std::sort(line.begin(), line.end());
        QStringList words;
        for (const auto &w : line)
            words << w.second;
        text << words.join(' ');
    }
    QCOMPARE(text.value(0), QStringLiteral("好运来会员店收款报表"));
    QCOMPARE(text.value(1), QStringLiteral("开始时间：2026-03-01 08:00:00"));
    QCOMPARE(text.value(2), QStringLiteral("终止时间：2026-03-02 08:00:00"));
    QCOMPARE(text.value(3), QStringLiteral("付款方式 应收金额 实收金额"));
    // 实收 is what was counted where the shift was closed, 应收 elsewhere.
    QCOMPARE(text.mid(4, 2), (QStringList{"现金 10.4 10.2", "银行卡 5 5"}));
    // Below the table, wrapped to the page: which shifts were not closed.
    const QString note = text.mid(6).join(QString()).remove(u' ');
    // The note is compared with all spaces removed, since wrapping to the page and word splitting
    // put spaces where the text has none.
    QCOMPARE(note, QStringLiteral("实收总额：已交班结算的班次按清点金额计，其余按应收计。未交班结算："
                                  "2026-03-0108:00张三（前台收银）；2026-03-0208:00张三（前台收银）。"));
    // The report's own note text must match what the PDF shows, so none of it is cut off on the
    // page.
    QCOMPARE(screen->report().note().remove(u' '), note);
    // The title is centred on the page.
    const auto &title = lines.first();
    // The title was read back as a single word, so the first word in the output spans the whole
    // title, and its midpoint must lie within 3 points of the page's centre.
    const QRegularExpression titleWord(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
    const auto m = titleWord.match(html);
    const double centre = (m.captured(1).toDouble() + m.captured(2).toDouble()) / 2;
    QVERIFY2(qAbs(centre - pageWidth / 2) < 3, qPrintable(QString::number(centre)));
    Q_UNUSED(title);
}

QTEST_MAIN(StatisticsTest)
#include "tst_statistics.moc"
