#pragma once
// TFhyzl: the member browser. Seven lists on tabs (members, new cards,
// recharges, consumptions, birthdays, deleted cards, per-type totals), each
// with its filters, printed and exported; the member list opens a member's
// fund record.
#include "browser/browserops.h"
#include "context.h"

#include "kit/datagrid.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kit {
class DateEdit;
class DigitEdit;
class TimeEdit;
}

namespace records {
class CardActions;
class Tfgjcx;
class Tftaxx;
}

namespace backdesk {

class TFhyzj;

class TFhyzl : public QDialog {
    Q_OBJECT
public:
    enum Tab { Members, NewCards, Recharges, Consumptions, Birthdays, Deleted, Totals, TabCount };

    // The fields the member list can search in, in the order of its list.
    static const QStringList &searchFields();

    explicit TFhyzl(Context &context, QWidget *parent = nullptr);
    ~TFhyzl() override;

    // The filter controls of one tab (those it has; the others are null).
    struct Filters {
        kit::DateEdit *fromDate = nullptr;
        kit::TimeEdit *fromTime = nullptr;
        kit::DateEdit *toDate = nullptr;
        kit::TimeEdit *toTime = nullptr;
        QComboBox *type = nullptr;
        QLineEdit *ownNumber = nullptr; // 自编号为 (tabs 1-3)
        QCheckBox *unaudited = nullptr; // 未稽核 (tabs 0, 2, 3)
        QPushButton *query = nullptr;   // 开始查询(Fn)
        QPushButton *shift = nullptr;   // 查询本班信息
    };
    const Filters &filters(Tab tab) const { return m_filters[tab]; }
    kit::DataGrid *grid(Tab tab) const { return m_grids[tab]; }
    QTabWidget *tabs() const { return m_tabs; }
    // Tab 0's own controls.
    QComboBox *fieldList() const { return m_field; }
    QLineEdit *searchText() const { return m_search; }
    QCheckBox *anyTime() const { return m_anyTime; }
    QCheckBox *lost() const { return m_lost; }
    QCheckBox *expired() const { return m_expired; }
    // Tab 4's texts.
    QLineEdit *month() const { return m_month; }
    QLineEdit *fromDay() const { return m_fromDay; }
    QLineEdit *toDay() const { return m_toDay; }
    // Tab 6's cutoff date.
    kit::DateEdit *cutoff() const { return m_cutoff; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *returnButton() const { return m_return; }
    TFhyzj *fundRecord() const { return m_fund; }
    records::Tftaxx *recordView() const { return m_record; }
    records::CardActions *cardActions() const { return m_cardActions; }
    records::Tfgjcx *advancedQuery() const { return m_query; }

    // The statement of a tab's list: empty until the list has been run.
    const kit::Statement &statement(Tab tab) const { return m_statements[tab]; }

    // The query keys (also pressed by F1-F8 and the buttons).
    void runQuery(Tab tab);
    void runShift(Tab tab);
    // 打印明细 and 导出EXECL on the tab showing.
    void printList();
    void exportList();
    // The member list's current row in the fund record; nothing when the
    // member list has not been run.
    void openFundRecord();

    // The row actions. Each works only on a list that has been run.
    // The member record view of the current row's card, modal or not.
    void openRecordView(Tab tab, bool modal);
    // 失效/恢复该会员卡(&I) and 删除该失效卡(&U) on the member list.
    void lossOrRestore();
    void deleteInvalid();
    // The audit mark of the current row of the member list (会员卡发行稽核)
    // or of the recharge or consumption list (会员卡发行稽核 / 会员卡消费稽核);
    // the list is run again afterwards. Un-audit does nothing on an
    // unmarked row.
    void audit(Tab tab, bool mark);
    // 高级查询(F4): the advanced query, whose result the member list shows.
    void openAdvancedQuery();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildMembers();
    QWidget *buildNewCards();
    QWidget *buildJournal(Tab tab);
    QWidget *buildBirthdays();
    QWidget *buildDeleted();
    QWidget *buildTotals();
    void addRange(Tab tab, QLayout *row, const QString &caption);
    QComboBox *addTypeList(Tab tab);
    void runMembers(const QString &from, const QString &to, bool shift);
    void runJournal(Tab tab, const QString &from, const QString &to);
    void showList(Tab tab, const kit::Statement &statement);
    void showList(Tab tab, const browser::PagedStatement &statement);
    void resetFilters();
    // The current row of a list that has been run.
    std::optional<kit::Row> ranRow(Tab tab) const;
    void rerun(Tab tab);
    void addRowMenu(Tab tab, const QList<QPair<QString, std::function<void()>>> &entries);
    // Leaving a tab-4 text: "5" becomes "05"; a day of 32 or more is
    // emptied and keeps the focus (false then).
    bool dayLeft(QLineEdit *text, bool isDay);

    Context &m_context;
    QTabWidget *m_tabs;
    Filters m_filters[TabCount];
    kit::DataGrid *m_grids[TabCount] = {};
    kit::Statement m_statements[TabCount];
    QComboBox *m_field = nullptr;
    QLineEdit *m_search = nullptr;
    QCheckBox *m_anyTime = nullptr;
    QCheckBox *m_lost = nullptr;
    QCheckBox *m_expired = nullptr;
    QLineEdit *m_month = nullptr;
    QLineEdit *m_fromDay = nullptr;
    QLineEdit *m_toDay = nullptr;
    kit::DateEdit *m_cutoff = nullptr;
    QPushButton *m_advanced = nullptr;
    QPushButton *m_print;
    QPushButton *m_export;
    QPushButton *m_return;
    TFhyzj *m_fund;
    records::Tftaxx *m_record;
    records::CardActions *m_cardActions;
    records::Tfgjcx *m_query;
};

} // namespace backdesk
