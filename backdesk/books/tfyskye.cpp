/*
 * Reports balances owed per card type for a chosen period, with the first column captioned 合计 in
 * the footer, 类别 counted and every other column summed. A showing by the program sets the period
 * to the first of this month through today and empties the grid and the period label; nothing is
 * read until 查询 or F1 calls run(). run() keeps the whole books::BalanceReport in m_report for
 * report() and fills the grid from it through books::balanceRows. Print and export both work on
 * the grid as it is shown.
 */
#include "books/tfyskye.h"
#include "listparts.h"

#include "kit/datagrid.h"
#include "kit/export.h"
#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/printing.h"
#include "store/textforms.h"

#include <QApplication>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace backdesk {

TFyskye::TFyskye(Context &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), m_context(context)
{
    setObjectName(QStringLiteral("TFyskye"));
    setWindowTitle(QStringLiteral("预收款余额"));

    m_from = new kit::DateEdit;
    m_to = new kit::DateEdit;
    m_query = new QPushButton(QStringLiteral("查询(F1)"));
    m_print = new QPushButton(QStringLiteral("打印预览(&P)"));
    m_export = new QPushButton(QStringLiteral("导出EXECL(&E)"));
    m_return = new QPushButton(QStringLiteral("返回"));
    for (QPushButton *b : {m_query, m_print, m_export, m_return})
        b->setAutoDefault(false);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("开始日期")));
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("结束日期")));
    filters->addWidget(m_to);
    filters->addWidget(m_query);
    filters->addStretch();

    // Money in yuan, uses as counts; the footer totals every column.
    QList<kit::Column> columns;
    // The columns come from books::balanceFields(), and run() passes the same list to setRows, so
    // the grid's columns and the rows' fields come from one source.
    const QStringList fields = books::balanceFields();
    for (const QString &f : fields) {
        kit::Footer footer = kit::footer::sum();
        // The first field gets the 合计 caption, a field named 类别 a row count, and each other field
        // a sum. The first test wins, so if 类别 were the first field it would get the caption
        // instead of the count.
        if (f == fields.first())
            footer = kit::footer::text(QStringLiteral("合计"));
        else if (f == QStringLiteral("类别"))
            footer = kit::footer::count();
        columns.append({f, f, footer, kit::Sortable});
    }
    m_grid = new kit::DataGrid;
    m_grid->setColumns(columns);

    // Holds the period of the last successful run. Print puts its text after the window title, so
    // a preview made before any run shows the title alone.
    m_period = new QLabel;
    auto *rule = new QLabel(books::splitRuleText());
    rule->setWordWrap(true);

    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("按流水计算各卡类型在期初、期末的预收款余额及期间的收支，与会员当前余额无关。")));
    header->addStretch();
    header->addWidget(closePicture(m_return));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(filters);
    layout->addWidget(m_period);
    layout->addWidget(m_grid, 1);
    layout->addWidget(rule);
    layout->addLayout(buttonRow({m_print, m_export, m_return}));
    resize(1100, 560);

    connect(m_query, &QPushButton::clicked, this, &TFyskye::run);
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_print, &QPushButton::clicked, this, [this] {
        kit::guard(this, [this] { kit::previewGrid(this, *m_grid, windowTitle() + QStringLiteral("  ") + m_period->text()); });
    });
    connect(m_export, &QPushButton::clicked, this, [this] {
        kit::guard(this, [this] { kit::exportGrid(this, *m_grid, kit::dated(QStringLiteral("预收款余额"))); });
    });
    auto *keys = new kit::KeyRouter(this);
    keys->bindEscape(m_return);
    keys->bindClose(m_return);
    keys->bindKey(Qt::Key_F1, m_query);
}

void TFyskye::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // This month so far.
    const QDate today = QDate::currentDate();
    // The first day of the current month through today. Opening the dialog on the first of a month
    // therefore gives a one-day period.
    m_from->setDate(QDate(today.year(), today.month(), 1));
    m_to->setDate(today);
    // Cleared so that the figures of an earlier showing do not sit under the new default dates.
    // m_report is left as it was until the next run.
    m_grid->clear();
    m_period->clear();
}

void TFyskye::run()
{
    // The one input check: a from date after the to date is refused with a message before anything
    // is read from the store.
    if (m_from->date() > m_to->date()) {
        kit::info(this, QStringLiteral("开始日期不能晚于结束日期，请重新选择！"));
        return;
    }
    kit::guard(this, [this] {
        const QString from = m_from->date().toString(QString::fromLatin1(store::dateFormat)) + QStringLiteral(" 00:00:00");
        const QString to = m_to->date().toString(QString::fromLatin1(store::dateFormat)) + QStringLiteral(" 23:59:59");
        // The wait cursor covers only the store read. The catch restores it and rethrows, so a
        // failed read never leaves the busy cursor on, while the exception still leaves the lambda
        // given to kit::guard.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            m_report = books::balancesOwed(m_context.session.store, from, to);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        // The grid and label change only after the read has succeeded. A failed run leaves the
        // previous figures and period on screen, and m_report is not assigned.
        m_grid->setRows(books::balanceFields(), books::balanceRows(m_report));
        // The label shows the exact texts sent to the store, including the 00:00:00 and 23:59:59
        // times.
        m_period->setText(QStringLiteral("期间：%1 至 %2").arg(from, to));
    });
}

} // namespace backdesk
