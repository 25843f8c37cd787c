/*
 * Shows the shift closes between two dates, optionally for one cashier and one cash point, with
 * the expected and counted amounts and their difference summed in the footer. A showing by the
 * program resets everything and runs the query at once: the dates come from the context's shift
 * range, and both drop-downs are refilled from the store and set to 所有. After that, 查询 or F1 runs
 * the query again with whatever the filters hold. run() turns the filters into a whole-day text
 * range and optional names, and gives the grid the field list and rows from books.
 */
#include "books/tfjbjslb.h"
#include "records/nameops.h"
#include "listparts.h"

#include "books/shiftcloseops.h"
#include "statistics/statisticsops.h"
#include "kit/datagrid.h"
#include "kit/export.h"
#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/query.h"
#include "store/textforms.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace backdesk {

namespace {

// The last entry of both drop-downs. run() passes an empty string in its place, so a real cashier
// or cash point with this same text could not be chosen on its own.
const QString all = QStringLiteral("所有");

} // namespace

TFjbjslb::TFjbjslb(Context &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), m_context(context)
{
    setObjectName(QStringLiteral("TFjbjslb"));
    setWindowTitle(QStringLiteral("交班结算记录"));

    m_from = new kit::DateEdit;
    m_to = new kit::DateEdit;
    m_cashier = new QComboBox;
    m_cashier->setMinimumContentsLength(8);
    m_cashPoint = new QComboBox;
    m_cashPoint->setMinimumContentsLength(8);
    m_query = new QPushButton(QStringLiteral("查询(F1)"));
    m_export = new QPushButton(QStringLiteral("导出EXECL(&E)"));
    m_return = new QPushButton(QStringLiteral("返回"));
    // With auto-default off, none of these buttons becomes the dialog's default. Enter in a date
    // or drop-down therefore does not press 查询, 导出 or 返回 through QDialog's default-button
    // handling.
    for (QPushButton *b : {m_query, m_export, m_return})
        b->setAutoDefault(false);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("结算日期从")));
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("到")));
    filters->addWidget(m_to);
    filters->addWidget(new QLabel(QStringLiteral("收银员")));
    filters->addWidget(m_cashier);
    filters->addWidget(new QLabel(QStringLiteral("收银点")));
    filters->addWidget(m_cashPoint);
    filters->addWidget(m_query);
    filters->addStretch();

    m_grid = new kit::DataGrid;
    // Each column's caption and field are the same text. The footer shows 合计 under the time, a row
    // count under the cashier and sums under the three money columns; 说明 is the only column that
    // is not sortable.
    m_grid->setColumns({
        {QStringLiteral("结算时间"), QStringLiteral("结算时间"), kit::footer::text(QStringLiteral("合计")), kit::Sortable},
        {QStringLiteral("收银员"), QStringLiteral("收银员"), kit::footer::count(), kit::Sortable},
        {QStringLiteral("收银点"), QStringLiteral("收银点"), {}, kit::Sortable},
        {QStringLiteral("班次开始"), QStringLiteral("班次开始"), {}, kit::Sortable},
        {QStringLiteral("付款方式"), QStringLiteral("付款方式"), {}, kit::Sortable},
        {QStringLiteral("应收金额"), QStringLiteral("应收金额"), kit::footer::sum(), kit::Sortable},
        {QStringLiteral("实收金额"), QStringLiteral("实收金额"), kit::footer::sum(), kit::Sortable},
        {QStringLiteral("差额"), QStringLiteral("差额"), kit::footer::sum(), kit::Sortable},
        {QStringLiteral("说明"), QStringLiteral("说明")},
    });
    // A row that does not add up stands out.
    m_grid->setRowColours([](const kit::Row &r) -> kit::RowColours {
        // The difference is read twice. A negative one and a positive one get two different
        // backgrounds with the default text colour, and a row whose difference is exactly zero
        // keeps the grid's own colours.
        if (r.number(QStringLiteral("差额")) < 0)
            return {QColor(255, 200, 200), {}};
        if (r.number(QStringLiteral("差额")) > 0)
            return {QColor(255, 255, 160), {}};
        return {};
    });

    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("各收银员交班时清点的金额与流水应收金额的比较。")));
    header->addStretch();
    header->addWidget(closePicture(m_return));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttonRow({m_export, m_return}));
    resize(1000, 520);

    connect(m_query, &QPushButton::clicked, this, &TFjbjslb::run);
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    // Export runs through kit::guard like the query, and its file name is built by kit::dated from
    // the same text as the window title.
    connect(m_export, &QPushButton::clicked, this, [this] {
        kit::guard(this, [this] { kit::exportGrid(this, *m_grid, kit::dated(QStringLiteral("交班结算记录"))); });
    });
    // Escape and the close binding both go to 返回, which rejects the dialog; F1 presses 查询 from
    // anywhere in the dialog.
    auto *keys = new kit::KeyRouter(this);
    keys->bindEscape(m_return);
    keys->bindClose(m_return);
    keys->bindKey(Qt::Key_F1, m_query);
}

void TFjbjslb::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring the window, and not from
    // a show call. Returning here keeps the filters and rows the user had, instead of resetting
    // them and querying again.
    if (event->spontaneous())
        return;
    // Only the date parts of the context's shift start and end are used. run() widens them to
    // whole days, so a shift that started late in the evening still lists every close of that day.
    m_from->setDate(m_context.shiftFrom.date());
    m_to->setDate(m_context.shiftTo.date());
    kit::guard(this, [this] {
        // Replaces a box's items with the names plus 所有 and selects that last entry, so every
        // showing starts unfiltered by cashier and cash point.
        auto fill = [this](QComboBox *box, const QStringList &names) {
            box->clear();
            box->addItems(names);
            box->addItem(all);
            box->setCurrentIndex(box->count() - 1);
        };
        fill(m_cashier, cashierNames(m_context.session.store));
        fill(m_cashPoint, ::records::cashPointNames(m_context.session.store));
        // run() reads the boxes' current text, so it has to come after both are filled. Here it
        // runs inside the same guard as the store reads that fill them.
        run();
    });
}

void TFjbjslb::run()
{
    kit::guard(this, [this] {
        // The from date gets 00:00:00 and the to date 23:59:59, so the same day chosen in both
        // fields covers that whole day. The times are appended to text in the store's date format,
        // not computed.
        const QString from = m_from->date().toString(QString::fromLatin1(store::dateFormat)) + QStringLiteral(" 00:00:00");
        const QString to = m_to->date().toString(QString::fromLatin1(store::dateFormat)) + QStringLiteral(" 23:59:59");
        // 所有 goes to books::closeList as an empty string, and any other entry goes as its text,
        // for both the cashier and the cash point.
        const QString cashier = m_cashier->currentText() == all ? QString() : m_cashier->currentText();
        const QString cashPoint = m_cashPoint->currentText() == all ? QString() : m_cashPoint->currentText();
        m_grid->setRows(books::closeListFields(),
                        books::closeList(m_context.session.store, from, to, cashier, cashPoint));
    });
}

} // namespace backdesk
