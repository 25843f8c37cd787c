#pragma once
// The "会员查询" tab of the member screen: the member search by one of four
// columns, the two ready-made lists (birthdays this month, no spending this
// month), the export, and the entries from the list's current row into the
// member panel, the card swap and the card password. The loss, deletion,
// advanced query and record view entries are offered as requests that the
// member screen answers.
#include "desk.h"
#include "listops.h"

#include "kit/datagrid.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace frontdesk {

class Tfhkcz;

class MemberList : public QWidget {
    Q_OBJECT
public:
    explicit MemberList(MemberDesk &desk, QWidget *parent = nullptr);

    // The actions, callable from tests.
    void search();                                            // Enter in the text field
    void birthdays(const QDate &today = QDate::currentDate()); // 本月过生日的会员(&M)
    void dormant(const QDate &today = QDate::currentDate());   // 本月无消费的会员(&W)
    // Runs a statement handed over from elsewhere (the advanced query).
    void showStatement(const ListStatement &statement);
    // Runs the list's last statement again (after a swap, loss or deletion).
    void requery();
    void exportList();         // 导出EXECL(&E)
    void showRowInPanel();     // double-click on a row
    void swapCard();           // 会员卡换卡操作（&T）
    void cardPassword();       // 修改密码/指纹（&Y）
    void advancedQuery();      // 高级查询(&H)

    // Whether a statement has filled the list.
    bool filled() const { return statement_.has_value(); }
    // The current row (nothing before the list is filled or when it is empty).
    std::optional<kit::Row> currentRow() const;
    QString exportName() const;

    QComboBox *fieldBox() const { return field_; }
    QLineEdit *textField() const { return text_; }
    kit::DataGrid *grid() const { return grid_; }
    QPushButton *button(const QString &caption) const { return buttons_.value(caption); }
    QAction *action(const QString &caption) const { return actions_.value(caption); }
    Tfhkcz *swapScreen() const { return swap_; }

signals:
    // A row was shown in the member panel: the member screen shows its tab.
    void memberShown();
    // Entries whose screens the member screen provides.
    void advancedQueryRequested();
    void lossRequested(const QString &ownNumber);
    void deletionRequested(const QString &ownNumber);
    void recordViewRequested(const QString &ownNumber);

private:
    void run(const ListStatement &statement);
    QString currentOwnNumber() const;

    MemberDesk &desk_;
    std::optional<ListStatement> statement_;
    QComboBox *field_;
    QLineEdit *text_;
    kit::DataGrid *grid_;
    QHash<QString, QPushButton *> buttons_;
    QHash<QString, QAction *> actions_;
    Tfhkcz *swap_;
};

} // namespace frontdesk
