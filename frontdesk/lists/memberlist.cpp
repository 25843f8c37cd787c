/*
 * Member list panel: a search line, a set of buttons, a data grid with a totals footer and a
 * right-click menu. Each query builds a ListStatement, and run() loads it into the grid and
 * remembers it, so requery() can repeat it after a card swap or when a row's member has gone.
 * Actions first check the operator's right through desk.holds. Loss, deletion, record view and
 * advanced query only emit signals carrying the current own number, and double-click looks the
 * card up in the member screen.
 */
#include "memberlist.h"
#include "utext.h"

#include "recordparts.h"
#include "tfhkcz.h"

#include "store/store.h"
#include "kit/export.h"
#include "kit/messages.h"
#include "store/query.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlField>
#include <QTableView>
#include <QVBoxLayout>

namespace frontdesk {

namespace {

// Lost cards white on red, expired cards on yellow.
kit::RowColours memberColours(const kit::Row &r)
{
    // Rows in any other state get the empty RowColours, which keeps the grid's normal colours.
    const QString state = r.text(QStringLiteral("状态"));
    if (state == QStringLiteral("已挂失"))
        return {QColor(255, 0, 0), QColor(255, 255, 255)};
    if (state == QStringLiteral("已过期"))
        return {QColor(255, 255, 0), {}};
    return {};
}

} // namespace

MemberList::MemberList(MemberDesk &desk, QWidget *parent) : QWidget(parent), desk_(desk)
{
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(u("查询"), this));
    field_ = new QComboBox(this);
    field_->setObjectName(u("查询字段"));
    field_->setEditable(true);
    field_->addItems(searchFields());
    field_->setCurrentIndex(0);
    line->addWidget(field_);
    line->addWidget(new QLabel(u("为"), this));
    text_ = new QLineEdit(this);
    text_->setObjectName(u("查询内容"));
    line->addWidget(text_, 1);
    line->addWidget(new QLabel(u("的会员"), this));
    // Buttons are stored in buttons_ under their caption, and the connects below find them by the
    // same text, so a caption change must be made in both places.
    for (const char *caption : {"高级查询(&H)", "导出EXECL(&E)", "本月过生日的会员(&M)", "本月无消费的会员(&W)",
                                "挂失/恢复(&G)"}) {
        auto *b = new QPushButton(u(caption), this);
        b->setAutoDefault(false);
        buttons_.insert(u(caption), b);
        line->addWidget(b);
    }

    grid_ = new kit::DataGrid(this);
    // Each column gives its caption, its source column and an optional footer: the first column's
    // footer shows 合计, 卡类型 counts the rows, and the money and count columns are summed.
    grid_->setColumns({
        {u("自编号"), u("自编号"), kit::footer::text(u("合计"))},
        {u("卡类型"), u("协议名称"), kit::footer::count()},
        {u("姓名"), u("姓名")},
        {u("客人手机"), u("手机")},
        {u("当前金额"), u("金额"), kit::footer::sum()},
        {u("开卡额"), u("开卡额"), kit::footer::sum()},
        {u("充值总额"), u("充值总额"), kit::footer::sum()},
        {u("消费总额"), u("消费总额"), kit::footer::sum()},
        {u("有效次数"), u("有效次数"), kit::footer::sum()},
        {u("使用次数"), u("使用次数"), kit::footer::sum()},
        {u("到期日期"), u("失效时间")},
        {u("开卡人"), u("开卡人")},
    });
    grid_->setRowColours(memberColours);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(grid_, 1);

    QTableView *view = grid_->view();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Actions are keyed by caption in actions_, the same way as buttons_.
    for (const char *caption : {"导出EXECL(&E)", "挂失与恢复会员卡（&U）", "删除失效卡（&D）", "会员卡换卡操作（&T）",
                                "修改密码/指纹（&Y）", "查看会员档案（&Z）"}) {
        auto *a = new QAction(u(caption), view);
        actions_.insert(u(caption), a);
        view->addAction(a);
    }

    // Created once and reused for every swap; its swapped signal requeries the list.
    swap_ = new Tfhkcz(desk_, this);

    connect(text_, &QLineEdit::returnPressed, this, &MemberList::search);
    connect(buttons_.value(u("高级查询(&H)")), &QPushButton::clicked, this, &MemberList::advancedQuery);
    connect(buttons_.value(u("导出EXECL(&E)")), &QPushButton::clicked, this, &MemberList::exportList);
    connect(buttons_.value(u("本月过生日的会员(&M)")), &QPushButton::clicked, this, [this] { birthdays(); });
    connect(buttons_.value(u("本月无消费的会员(&W)")), &QPushButton::clicked, this, [this] { dormant(); });
    connect(buttons_.value(u("挂失/恢复(&G)")), &QPushButton::clicked, this,
            [this] { emit lossRequested(currentOwnNumber()); });
    connect(actions_.value(u("导出EXECL(&E)")), &QAction::triggered, this, &MemberList::exportList);
    connect(actions_.value(u("挂失与恢复会员卡（&U）")), &QAction::triggered, this,
            [this] { emit lossRequested(currentOwnNumber()); });
    connect(actions_.value(u("删除失效卡（&D）")), &QAction::triggered, this,
            [this] { emit deletionRequested(currentOwnNumber()); });
    connect(actions_.value(u("会员卡换卡操作（&T）")), &QAction::triggered, this, &MemberList::swapCard);
    connect(actions_.value(u("修改密码/指纹（&Y）")), &QAction::triggered, this, &MemberList::cardPassword);
    connect(actions_.value(u("查看会员档案（&Z）")), &QAction::triggered, this, [this] {
        if (filled())
            emit recordViewRequested(currentOwnNumber());
    });
    connect(view, &QTableView::doubleClicked, this, [this] { showRowInPanel(); });
    connect(swap_, &Tfhkcz::swapped, this, &MemberList::requery);
}

void MemberList::run(const ListStatement &statement)
{
    kit::guard(this, [&] {
        // Member lists may hold most of the shop's members: the grid reads
        // their keys and sums once and the rows a page at a time as shown.
        if (!grid_->setStatement(desk_.store(), {statement.sql, statement.binds, QStringLiteral("id")}))
            return;  // cancelled: the previous list stays
        // A first row is selected only when the list has rows.
        if (grid_->rowCount() > 0)
            grid_->setCurrentRow(0);
        // Saved only after a successful load, so requery repeats the list that is actually shown.
        statement_ = statement;
    });
}

void MemberList::search()
{
    const auto statement = searchStatement(desk_.store().dialect(), field_->currentText(), text_->text());
    // A field that cannot be searched gives no statement, and the cashier is sent back to the
    // field combo.
    if (!statement) {
        kit::info(this, textBadSearchField());
        field_->setFocus(Qt::OtherFocusReason);
        return;
    }
    run(*statement);
}

void MemberList::birthdays(const QDate &today)
{
    // today decides which month's birthdays the statement selects.
    run(birthdayStatement(today));
}

void MemberList::dormant(const QDate &today)
{
    run(dormantStatement(today));
}

void MemberList::showStatement(const ListStatement &statement)
{
    run(statement);
}

void MemberList::requery()
{
    // Before any list has been loaded there is nothing to repeat.
    if (statement_)
        run(*statement_);
}

std::optional<kit::Row> MemberList::currentRow() const
{
    // Without filled() there is no current row, and callers get an empty optional.
    if (!filled())
        return std::nullopt;
    return grid_->current();
}

QString MemberList::currentOwnNumber() const
{
    const auto row = currentRow();
    // An empty string when there is no current row.
    return row ? row->text(u("自编号")) : QString();
}

QString MemberList::exportName() const
{
    return kit::dated(u("会员的详细记录"));
}

void MemberList::exportList()
{
    if (!desk_.holds(u("会员卡资料输出"))) {
        kit::info(this, u("对不起，您没有导出会员信息的权限，请联系管理员！！"));
        return;
    }
    // The grid's view takes the focus before the export dialog opens.
    grid_->view()->setFocus();
    kit::exportGrid(this, *grid_, exportName());
}

void MemberList::showRowInPanel()
{
    const auto row = currentRow();
    if (!row)
        return;
    // The card-number field, the panel and the journal show the row's card
    // together, so the function keys act on the member the panel shows.
    if (desk_.lookUpCard(row->text(u("卡号"))))
        emit memberShown();
    else
        requery(); // the member was deleted at another till: the row goes
}

void MemberList::swapCard()
{
    if (!desk_.holds(u("会员卡换卡"))) {
        kit::info(this, u("对不起，您没有换卡的权限，请联系管理员！！"));
        return;
    }
    const auto row = currentRow();
    // A swap needs the row's id; a row without one is skipped silently.
    if (!row || row->text(u("id")).isEmpty())
        return;
    swap_->open(row->text(u("id")), row->text(u("自编号")));
}

void MemberList::cardPassword()
{
    if (!desk_.holds(u("会员卡密码修改"))) {
        kit::info(this, records::textNoPasswordRight());
        return;
    }
    const auto row = currentRow();
    if (!row || row->text(u("自编号")).isEmpty())
        return;
    // records::cardPassword takes a record, so a one-field record holding only the row's 验证方式 as a
    // string is built for it.
    QSqlRecord member;
    member.append(QSqlField(u("验证方式"), QMetaType(QMetaType::QString)));
    member.setValue(0, row->text(u("验证方式")));
    records::cardPassword(this, member);
}

void MemberList::advancedQuery()
{
    if (!desk_.holds(u("会员卡高级查询"))) {
        kit::info(this, u("对不起，您没有高级查询的权限，请联系管理员！！"));
        return;
    }
    // Only the signal is emitted; the advanced query itself is handled by whatever receives it.
    emit advancedQueryRequested();
}

} // namespace frontdesk
