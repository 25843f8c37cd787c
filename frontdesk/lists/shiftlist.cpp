/*
 * Builds one shift list: a cash-point drop-down and three buttons above a data grid whose columns
 * depend on the shift kind. load() reads the shift start, refills the drop-down with the cash
 * points plus allCashPoints, and shows the list with no end and no filter. After that, each change
 * of the drop-down text ends the list at the clock's now and filters by that text, and refresh()
 * runs the same statement again with a new end. Before the first load(), filter() and refresh() do
 * nothing.
 */
#include "shiftlist.h"
#include "records/nameops.h"
#include "utext.h"

#include "kit/export.h"
#include "kit/messages.h"
#include "store/textforms.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace frontdesk {

namespace {

// Each column is a caption, the field it reads from the returned rows, and an optional footer. The
// first three columns are shared by all kinds, with "合计" under own number and a row count under
// card type. Money and count columns are summed, but in the deduction and correction lists the
// current amount and valid uses have no footer.
QList<kit::Column> columnsOf(ShiftKind kind)
{
    using namespace kit::footer;
    const kit::Column own{u("自编号"), u("自编号"), text(u("合计"))};
    const kit::Column type{u("卡类型"), u("协议名称"), count()};
    const kit::Column name{u("姓名"), u("姓名")};
    switch (kind) {
    case ShiftKind::NewCards:
        return {own, type, name,
                {u("客人手机"), u("手机")},
                {u("充值金额"), u("充值金额"), sum()},
                {u("赠送金额"), u("赠送金额"), sum()},
                {u("当前金额"), u("金额"), sum()},
                {u("有效次数"), u("有效次数"), sum()},
                {u("开卡人"), u("开卡人")},
                {u("开卡时间"), u("创建时间")},
                {u("说明"), u("说明")}};
    case ShiftKind::Recharges:
        return {own, type, name,
                {u("流水号"), u("流水号")},
                {u("付款方式"), u("付款方式")},
                {u("充值金额"), u("充值金额"), sum()},
                {u("赠送金额"), u("赠送金额"), sum()},
                {u("当前金额"), u("金额"), sum()},
                {u("充值次数"), u("expr2"), sum()},
                {u("收银员"), u("收银员")},
                {u("有效次数"), u("有效次数"), sum()},
                {u("说明"), u("expr1")}};
    case ShiftKind::Deductions:
        return {own, type, name,
                {u("流水号"), u("流水号")},
                {u("消费金额"), u("消费额"), sum()},
                {u("消费次数"), u("expr2"), sum()},
                {u("当前金额"), u("金额")},
                {u("有效次数"), u("有效次数")},
                {u("使用次数"), u("使用次数"), sum()},
                {u("收银员"), u("收银员")},
                {u("收银时间"), u("收银时间")},
                {u("说明"), u("expr1")}};
    case ShiftKind::Corrections:
        return {own, type, name,
                {u("流水号"), u("流水号")},
                {u("误收金额"), u("误收额"), sum()},
                {u("误收次数"), u("expr2"), sum()},
                {u("当前金额"), u("金额")},
                {u("有效次数"), u("有效次数")},
                {u("使用次数"), u("使用次数"), sum()},
                {u("收银员"), u("收银员")},
                {u("收银时间"), u("收银时间")},
                {u("说明"), u("expr1")}};
    }
    // Reached only for a value outside the four kinds, which gives a grid with no columns.
    return {};
}

} // namespace

QString ShiftList::caption(ShiftKind kind)
{
    switch (kind) {
    case ShiftKind::NewCards: return u("本班新发卡清单");
    case ShiftKind::Recharges: return u("本班充值清单");
    case ShiftKind::Deductions: return u("本班消费清单");
    case ShiftKind::Corrections: return u("本班误收清单");
    }
    return {};
}

QString ShiftList::exportPrefix(ShiftKind kind)
{
    switch (kind) {
    case ShiftKind::NewCards: return u("本班新开卡");
    case ShiftKind::Recharges: return u("本班充值情况");
    case ShiftKind::Deductions: return u("本班消费情况");
    case ShiftKind::Corrections: return u("本班误收情况");
    }
    return {};
}

// The default clock is the system time; setClock replaces it.
ShiftList::ShiftList(MemberDesk &desk, ShiftKind kind, QWidget *parent)
    : QWidget(parent), desk_(desk), kind_(kind), clock_([] { return QDateTime::currentDateTime(); })
{
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(u("收银点"), this));
    cashPoint_ = new QComboBox(this);
    cashPoint_->setObjectName(u("收银点"));
    cashPoint_->setEditable(true);
    cashPoint_->setMinimumWidth(160);
    // The connection to filter is made only further down, so this early text never reaches
    // filter().
    cashPoint_->setEditText(allCashPoints);
    line->addWidget(cashPoint_);
    export_ = new QPushButton(u("导出到EXECL(&E)"), this);
    refresh_ = new QPushButton(u("刷新数据(&P)"), this);
    record_ = new QPushButton(u("档案信息(&M)"), this);
    for (QPushButton *b : {export_, refresh_, record_}) {
        // Keeps Enter from pressing one of these buttons as a default button when the list sits in
        // a dialog.
        b->setAutoDefault(false);
        line->addWidget(b);
    }
    line->addStretch(1);

    grid_ = new kit::DataGrid(this);
    grid_->setColumns(columnsOf(kind));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(grid_, 1);

    connect(cashPoint_, &QComboBox::currentTextChanged, this, &ShiftList::filter);
    connect(export_, &QPushButton::clicked, this, &ShiftList::exportList);
    connect(refresh_, &QPushButton::clicked, this, &ShiftList::refresh);
    connect(record_, &QPushButton::clicked, this, &ShiftList::recordView);
    // The clicked index is ignored; recordView reads the grid's current row, which the
    // double-click has just set.
    connect(grid_->view(), &QTableView::doubleClicked, this, [this] { recordView(); });
}

// Compares the full button text, including the & mnemonic. Any other caption gives nullptr.
QPushButton *ShiftList::button(const QString &caption) const
{
    for (QPushButton *b : {export_, refresh_, record_})
        if (b->text() == caption)
            return b;
    return nullptr;
}

void ShiftList::load()
{
    kit::guard(this, [&] {
        start_ = currentShiftStart(desk_.store(), clock_().date());
        const QStringList points = ::records::cashPointNames(desk_.store());
        // Without the blocker, clear, addItems and setCurrentIndex would emit currentTextChanged,
        // which reaches filter() and would end the list at now.
        const QSignalBlocker quiet(cashPoint_);
        cashPoint_->clear();
        cashPoint_->addItems(points);
        cashPoint_->addItem(allCashPoints);
        // The last item is the allCashPoints entry appended just above.
        cashPoint_->setCurrentIndex(cashPoint_->count() - 1);
        bounded_ = false;
        filter_.clear();
        // Set before run() so that later drop-down changes and refreshes are acted on.
        loaded_ = true;
        run();
    });
}

void ShiftList::filter(const QString &cashPoint)
{
    if (!loaded_)
        return;
    // Any text change counts, including text typed into the editable box, and it also ends the
    // list at now.
    bounded_ = true;
    filter_ = cashPoint;
    run();
}

void ShiftList::refresh()
{
    if (loaded_)
        run();
}

void ShiftList::run()
{
    // A bounded list ends now, also on a refresh: the rows written since the
    // drop-down last changed belong to the shift too.
    const std::optional<QString> end =
        bounded_ ? std::optional<QString>(store::dateTimeText(clock_())) : std::nullopt;
    // Example: after load() the end is empty. After a drop-down change at 10:30 the end is 10:30,
    // and a refresh at 11:00 moves it to 11:00.
    kit::guard(this, [&] {
        const ListRows rows = runList(desk_.store(), shiftStatement(kind_, start_, end, filter_));
        grid_->setRows(rows.fields, rows.rows);
        // An empty list gets no current row, so recordView then returns without emitting.
        if (!rows.rows.isEmpty())
            grid_->setCurrentRow(0);
    });
}

void ShiftList::exportList()
{
    grid_->view()->setFocus();
    // The proposed file name is the kind's prefix passed through kit::dated.
    kit::exportGrid(this, *grid_, kit::dated(exportPrefix(kind_)));
}

void ShiftList::recordView()
{
    const auto row = grid_->current();
    // Rows whose own number is empty are skipped, as is the case with no current row.
    if (!row || row->text(u("自编号")).isEmpty())
        return;
    emit recordViewRequested(row->text(u("自编号")));
}

} // namespace frontdesk
