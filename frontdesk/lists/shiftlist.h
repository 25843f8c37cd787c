#pragma once
// One shift list of the member screen ("本班新发卡清单", "本班充值清单",
// "本班消费清单", "本班误收清单"): the journal rows of one flag written since
// the start of the current shift, with the cash-point filter, the export,
// the refresh and the entry into the member record view.
#include "desk.h"
#include "listops.h"

#include "kit/datagrid.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;

namespace frontdesk {

class ShiftList : public QWidget {
    Q_OBJECT
public:
    ShiftList(MemberDesk &desk, ShiftKind kind, QWidget *parent = nullptr);

    ShiftKind kind() const { return kind_; }
    // The tab's caption and the export's proposed name (before the date).
    static QString caption(ShiftKind kind);
    static QString exportPrefix(ShiftKind kind);

    // The tab was chosen: the shift start is read again, the cash-point
    // drop-down refilled with "所有" chosen, and the list shows the shift.
    void load();
    // The drop-down's text changed: the rows of the shift up to now, of that
    // cash point or of all.
    void filter(const QString &cashPoint);
    // 刷新数据(&P): the current statement again, with its end moved to now.
    void refresh();
    void exportList();
    // 档案信息(&M) and double-click.
    void recordView();

    // The moment the lists take as now (tests set a fixed clock).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    QString shiftStart() const { return start_; }
    QComboBox *cashPointBox() const { return cashPoint_; }
    kit::DataGrid *grid() const { return grid_; }
    QPushButton *button(const QString &caption) const;

signals:
    void recordViewRequested(const QString &ownNumber);

private:
    void run();

    MemberDesk &desk_;
    ShiftKind kind_;
    std::function<QDateTime()> clock_;
    QString start_;
    bool bounded_ = false;
    QString filter_;
    bool loaded_ = false;

    QComboBox *cashPoint_;
    kit::DataGrid *grid_;
    QPushButton *export_;
    QPushButton *refresh_;
    QPushButton *record_;
};

} // namespace frontdesk
