/*
 * Builds the member screen's visit tab: a grid of the card's visits, two buttons and three
 * context-menu actions, each kept in buttons_ or actions_ under its caption and wired to change,
 * remove or exportList. change and remove first check the 会员回访 right through mayVisit, then act on
 * the id of the grid's current row. A change is handed to the one Tfxghfjl screen made here, and a
 * deletion is followed by reload. Until reload has filled the grid there is no current row, so
 * both actions do nothing after the right check.
 */
#include "visitlist.h"
#include "utext.h"

#include "listops.h"
#include "recordops.h"
#include "recordparts.h"
#include "visitscreens.h"

#include "kit/export.h"
#include "kit/messages.h"
#include "store/textforms.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace frontdesk {

VisitList::VisitList(MemberDesk &desk, QWidget *parent) : QWidget(parent), desk_(desk)
{
    grid_ = new kit::DataGrid(this);
    // Each pair is caption then field name; the last column shows the caption 修改者 over the field
    // 修改人.
    grid_->setColumns({
        {u("回访时间"), u("回访时间")},
        {u("回访人"), u("回访人")},
        {u("回访内容"), u("回访内容")},
        {u("客户态度"), u("客户态度")},
        {u("再次联络时间"), u("再次联络时间")},
        {u("操作员"), u("操作员")},
        {u("修改者"), u("修改人")},
    });
    buttonRow_ = new QHBoxLayout;
    // The buttons use ASCII parentheses and the menu actions below use full-width ones, and the
    // hashes are keyed by these exact texts, so button() and action() must be asked with the
    // matching form.
    for (const char *caption : {"修改记录(&M)", "删除记录(&P)"}) {
        auto *b = new QPushButton(u(caption), this);
        // Not auto-default and focusable by Tab only, so Enter in the grid never presses them and
        // a click does not pull focus out of the grid.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        buttons_.insert(u(caption), b);
        buttonRow_->addWidget(b);
    }
    buttonRow_->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttonRow_);

    QTableView *view = grid_->view();
    // With ActionsContextMenu the right-click menu lists the actions added to the view, in the
    // order they are added.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *caption : {"修改记录（&M）", "删除记录（&D）", "导出EXECL（&E）"}) {
        auto *a = new QAction(u(caption), view);
        actions_.insert(u(caption), a);
        view->addAction(a);
    }
    // One change screen serves every change; open fills it anew each time.
    change_ = new Tfxghfjl(desk_, this);

    connect(buttons_.value(u("修改记录(&M)")), &QPushButton::clicked, this, &VisitList::change);
    connect(buttons_.value(u("删除记录(&P)")), &QPushButton::clicked, this, &VisitList::remove);
    connect(actions_.value(u("修改记录（&M）")), &QAction::triggered, this, &VisitList::change);
    connect(actions_.value(u("删除记录（&D）")), &QAction::triggered, this, &VisitList::remove);
    connect(actions_.value(u("导出EXECL（&E）")), &QAction::triggered, this, &VisitList::exportList);
    // A double-click goes through change, so it is held to the same right check as the button.
    connect(view, &QTableView::doubleClicked, this, [this] { change(); });
}

void VisitList::addButton(QPushButton *button)
{
    // Index 0 puts the button before the ones already there, so the last button added ends up
    // first.
    buttonRow_->insertWidget(0, button);
}

void VisitList::reload()
{
    kit::guard(this, [&] {
        // The card number is bound as the :kh parameter of the list statement.
        const ListRows rows =
            runList(desk_.store(), {visitListSql(), {{QStringLiteral(":kh"), desk_.cardNumber()}}});
        grid_->setRows(rows.fields, rows.rows);
        // An empty list leaves no current row, and currentId then returns an empty id.
        if (!rows.rows.isEmpty())
            grid_->setCurrentRow(0);
    });
}

bool VisitList::mayVisit()
{
    if (desk_.holds(u("会员回访")))
        return true;
    kit::info(this, u("对不起，您没有回访的权限，请联系管理员！！"));
    return false;
}

QString VisitList::currentId() const
{
    const auto row = grid_->current();
    // A missing current row gives an empty id, which change and remove take as nothing to do.
    return row ? row->text(u("id")) : QString();
}

void VisitList::change()
{
    if (!mayVisit())
        return;
    const QString id = currentId();
    if (id.isEmpty())
        return;
    change_->open(id);
}

void VisitList::remove()
{
    if (!mayVisit())
        return;
    const QString id = currentId();
    if (id.isEmpty())
        return;
    // reload runs whether or not the deletion succeeded, so the list is read again either way.
    records::attempt(this, [&] { deleteVisit(records::writerOf(desk_), id); });
    reload();
}

QString VisitList::exportName() const
{
    // For own number 0012 this gives 会员0012的回访记录 followed by store::fileDateText().
    return u("会员") + desk_.panelOwnNumber() + u("的回访记录") + store::fileDateText();
}

void VisitList::exportList()
{
    // This checks the panel's own number, not the card number that reload uses; without one the
    // export returns silently.
    if (desk_.panelOwnNumber().isEmpty())
        return;
    // The view gets focus before the save dialog opens.
    grid_->view()->setFocus();
    kit::exportGrid(this, *grid_, exportName());
}

} // namespace frontdesk
