/*
 * Shows the money taken in the context's shift period per payment method: a list of receivable and
 * received sums, a note on where the received sums were counted, and a bar chart of the receivable
 * sums. Showing the dialog refills the cashier list and resets both filters without querying. 开始查询
 * queries all cashiers and bill types, while a change of either list queries the chosen pair, and
 * both paths end in showTotals. bars reads the chart back, and the print button hands over to the
 * shift report.
 */
#include "statistics/tfhyxstj.h"
#include "statistics/countedtotals.h"
#include "listparts.h"

#include "kit/datagrid.h"
#include "kit/export.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/numbers.h"
#include "store/money.h"
#include "store/textforms.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace backdesk {

namespace {

// 所有 is the first bill type and the last cashier. runChosen turns it into an empty filter, which
// the queries read as every cashier or bill type.
const QString all = QStringLiteral("所有");

} // namespace

TFhyxstj::TFhyxstj(Context &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), m_context(context),
      m_shiftReport(context)
{
    setObjectName(QStringLiteral("TFhyxstj"));
    setWindowTitle(QStringLiteral("收款统计"));

    m_cashier = new QComboBox;
    m_cashier->setMinimumContentsLength(8);
    m_billType = new QComboBox;
    m_billType->addItems({all, QStringLiteral("充值"), QStringLiteral("新开卡")});
    m_query = new QPushButton(QStringLiteral("开始查询(F1)"));
    m_report = new QPushButton(QStringLiteral("按付款方式打印"));
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("收银员")));
    filters->addWidget(m_cashier);
    filters->addWidget(new QLabel(QStringLiteral("账单类型")));
    filters->addWidget(m_billType);
    filters->addWidget(m_query);
    filters->addWidget(m_report);
    filters->addStretch();

    m_grid = new kit::DataGrid;
    m_grid->setColumns({
        {QStringLiteral("付款方式"), QStringLiteral("付款方式"), kit::footer::text(QStringLiteral("合计："))},
        {QStringLiteral("应收总额"), QStringLiteral("应收额"), kit::footer::sum()},
        {QStringLiteral("实收总额"), QStringLiteral("实收额"), kit::footer::sum()},
    });
    m_grid->setMinimumWidth(320);

    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("收款统计图"));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    m_chartView = new QChartView(chart);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumSize(420, 300);

    auto *body = new QHBoxLayout;
    body->addWidget(m_grid, 2);
    body->addWidget(m_chartView, 3);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(filters);
    pageLayout->addLayout(body, 1);
    m_countedNote = new QLabel;
    m_countedNote->setWordWrap(true);
    pageLayout->addWidget(m_countedNote);
    auto *tabs = new QTabWidget;
    tabs->addTab(page, QStringLiteral("收款统计    "));

    m_export = new QPushButton(QStringLiteral("导出EXECL"));
    m_return = new QPushButton(QStringLiteral("返回  "));
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("此处显示为当班的收款情况，您也可以输处到EXECL。")));
    header->addStretch();
    header->addWidget(closePicture(m_return));
    m_query->setAutoDefault(false);
    m_report->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttonRow({m_export, m_return}));
    resize(1000, 600);

    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_query, &QPushButton::clicked, this, &TFhyxstj::runAll);
    // A change of either list queries at once with both lists' current choices, unless showEvent
    // is refilling them.
    connect(m_cashier, &QComboBox::currentIndexChanged, this, &TFhyxstj::runChosen);
    connect(m_billType, &QComboBox::currentIndexChanged, this, &TFhyxstj::runChosen);
    // The shift report loads its own totals for all cashiers and bill types, whatever the two
    // lists show.
    connect(m_report, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { m_shiftReport.preview(this); }); });
    connect(m_export, &QPushButton::clicked, this, [this] {
        kit::guard(this, [this] { kit::exportGrid(this, *m_grid, kit::dated(QStringLiteral("详细收款记录"))); });
    });
    auto *keys = new kit::KeyRouter(this);
    keys->bindEscape(m_return);
    keys->bindClose(m_return);
    keys->bindKey(Qt::Key_F1, m_query);
}

TFhyxstj::~TFhyxstj() = default;

void TFhyxstj::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the dialog is restored
    // after being minimised. Only a show by the program refills the lists, so the chosen filters
    // survive otherwise.
    if (event->spontaneous())
        return;
    kit::guard(this, [this] {
        const QStringList names = cashierNames(m_context.session.store);
        // Setting the lists does not run a query.
        m_filling = true;
        // Each of clear, addItems and setCurrentIndex emits currentIndexChanged. Without the flag,
        // one show would run several queries, some with a half-filled cashier list.
        m_cashier->clear();
        m_cashier->addItems(names);
        m_cashier->addItem(all);
        // The last item is 所有, appended after the names, so all cashiers are chosen.
        m_cashier->setCurrentIndex(m_cashier->count() - 1);
        m_billType->setCurrentIndex(0);
        m_filling = false;
    });
}

void TFhyxstj::runAll()
{
    kit::guard(this, [this] {
        // The period is read from the context at every run, so a change of the main screen's times
        // counts from the next query on. The two lists' choices are not used here.
        const QString from = store::dateTimeText(m_context.shiftFrom), to = store::dateTimeText(m_context.shiftTo);
        const QList<MethodTotal> totals = collectionTotals(m_context.session.store, from, to);
        showTotals(totals, countedRows(m_context.session.store, from, to, totals));
    });
}

void TFhyxstj::runChosen()
{
    if (m_filling)
        return;
    kit::guard(this, [this] {
        const QString cashier = m_cashier->currentText() == all ? QString() : m_cashier->currentText();
        const QString type = m_billType->currentText() == all ? QString() : m_billType->currentText();
        const QString from = store::dateTimeText(m_context.shiftFrom), to = store::dateTimeText(m_context.shiftTo);
        const QList<MethodTotal> totals = collectionTotals(m_context.session.store, from, to, cashier, type);
        showTotals(totals, countedRows(m_context.session.store, from, to, totals, cashier, type));
    });
}

// The grid and the note come from the counted rows, which carry the received sums too. The chart
// is built from the totals alone, one bar per method in the order collectionTotals returns.
void TFhyxstj::showTotals(const QList<MethodTotal> &totals, const CountedRows &counted)
{
    m_grid->setRows(counted.fields, counted.rows);
    m_countedNote->setText(counted.note);

    // One red bar per payment method with its value above it.
    QChart *chart = m_chartView->chart();
    // The previous run's series and axes go first; otherwise every query would add another set of
    // bars and another pair of axes.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    auto *set = new QBarSet(QStringLiteral("应收额"));
    set->setColor(Qt::red);
    set->setLabelColor(Qt::black);
    QStringList labels;
    double top = 0;
    for (const MethodTotal &t : totals) {
        *set << store::toYuan(t.cents);
        labels << t.method;
        top = std::max(top, store::toYuan(t.cents));
    }
    auto *series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    // Twelve significant digits let a label such as 1234567.89 show in full rather than cut to
    // fewer digits.
    series->setLabelsPrecision(12);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    // The range runs 15% above the tallest bar to leave room for the labels above the bars: a top
    // of 2000 gives 0 to 2300 before nice numbers round it. With no totals, or all of them zero,
    // the range is 0 to 1, so the axis still has a span.
    y->setRange(0, top > 0 ? top * 1.15 : 1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->applyNiceNumbers();
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    chart->legend()->hide();
}

// Reads the chart back rather than the totals: the first set's values against the category axis's
// labels. It is empty before the first query, and a missing label comes back empty.
QList<QPair<QString, double>> TFhyxstj::bars() const
{
    QList<QPair<QString, double>> out;
    const auto series = m_chartView->chart()->series();
    if (series.isEmpty())
        return out;
    auto *bars = static_cast<QBarSeries *>(series.first());
    QStringList labels;
    for (QAbstractAxis *axis : m_chartView->chart()->axes(Qt::Horizontal))
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            labels = categories->categories();
    if (bars->barSets().isEmpty())
        return out;
    QBarSet *set = bars->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        out.append({labels.value(i), set->at(i)});
    return out;
}

} // namespace backdesk
