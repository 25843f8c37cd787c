#pragma once
// The "会员回访记录" tab of the member screen: the return visits of the card
// in the card-number field, with change, deletion and export. The member
// screen's 添加回访(&T) button joins its button row.
#include "desk.h"

#include "kit/datagrid.h"

#include <QHash>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QPushButton;

namespace frontdesk {

class Tfxghfjl;

class VisitList : public QWidget {
    Q_OBJECT
public:
    explicit VisitList(MemberDesk &desk, QWidget *parent = nullptr);

    // Puts a button at the front of the button row.
    void addButton(QPushButton *button);

    // The visits of the card in the card-number field.
    void reload();
    void change();      // 修改记录(&M), double-click, menu 修改记录（&M）
    void remove();      // 删除记录(&P), menu 删除记录（&D）
    void exportList();  // menu 导出EXECL（&E）
    QString exportName() const;

    kit::DataGrid *grid() const { return grid_; }
    QPushButton *button(const QString &caption) const { return buttons_.value(caption); }
    QAction *action(const QString &caption) const { return actions_.value(caption); }
    Tfxghfjl *changeScreen() const { return change_; }

private:
    bool mayVisit();
    QString currentId() const;

    MemberDesk &desk_;
    kit::DataGrid *grid_;
    QHBoxLayout *buttonRow_;
    QHash<QString, QPushButton *> buttons_;
    QHash<QString, QAction *> actions_;
    Tfxghfjl *change_;
};

} // namespace frontdesk
