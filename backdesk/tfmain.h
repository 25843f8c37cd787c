#pragma once
// TFmain: the back office's main screen: title, the shift period, the menu
// of management screens gated by the operator's rights, the dealer's contact
// lines, and the operator, workstation and clock along the bottom.
#include "context.h"
#include "signin/operator.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;

namespace kit {
class DateEdit;
class TimeEdit;
}

namespace signin {
class TFyhsz;
}

namespace records {
class TFkhzl;
class TFwtjl;
}

namespace backdesk::settings {
class TFsydsz;
class TFklxsz;
class TFfkfs;
class TFxtcs;
}

namespace backdesk::maintenance {
class TFsjwh;
}

namespace backdesk {

class TFczrz;
class TFhyxstj;
class TFyskye;
class TFjbjslb;
class TFhyzl;
class TFdxzx;

// The back office's workstation name, written as the computer of its
// operation-log rows.
inline const QString workstation = QStringLiteral("财务室");

class TFmain : public QWidget {
    Q_OBJECT
public:
    explicit TFmain(store::Store &store, QWidget *parent = nullptr);
    ~TFmain() override;

    // A successful sign-in: the operator's row (as read by the sign-in)
    // becomes the row every right check of this program reads, until the
    // next successful sign-in. The first one also shows the screen and reads
    // the system parameters.
    void signIn(const signin::Operator &op);
    bool hasOperator() const { return !m_context.session.current.isNull(); }
    const signin::Session &session() const { return m_context.session; }
    // What the screens of the menu receive.
    Context &context() { return m_context; }

    // The shift period of the four pickers.
    QDateTime shiftFrom() const;
    QDateTime shiftTo() const;

    // A menu entry by its caption ("用户设置(&A)"), null when there is none.
    QAbstractButton *entry(const QString &caption) const { return m_entries.value(caption); }
    QPushButton *changeOperatorButton() const { return m_changeOperator; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *operatorLabel() const { return m_operator; }
    QLabel *workstationLabel() const { return m_workstation; }
    QLabel *clockLabel() const { return m_clock; }
    QLabel *weekdayLabel() const { return m_weekday; }
    // The four contact lines, caption and text ("联系人：王经理").
    QStringList contactLines() const;
    signin::TFyhsz *operatorScreen() const { return m_operators; }
    TFhyzl *browser() const { return m_browser; }
    TFhyxstj *statistics() const { return m_statistics; }
    TFyskye *balanceScreen() const { return m_balances; }
    TFjbjslb *shiftCloseList() const { return m_shiftCloses; }
    TFczrz *logViewer() const { return m_log; }
    records::TFkhzl *customerScreen() const { return m_customers; }
    TFdxzx *smsScreen() const { return m_sms; }
    records::TFwtjl *problemScreen() const { return m_problems; }
    settings::TFsydsz *cashPointScreen() const { return m_cashPoints; }
    settings::TFklxsz *cardTypeScreen() const { return m_cardTypes; }
    settings::TFfkfs *paymentMethodScreen() const { return m_paymentMethods; }
    settings::TFxtcs *parameterScreen() const { return m_parameters; }
    maintenance::TFsjwh *maintenanceScreen() const { return m_maintenance; }

signals:
    // "更换操作员(F10)" and F10.
    void changeOperatorRequested();
    // 退出 and the exit picture.
    void quitRequested();

private:
    QWidget *buildTitleBar();
    QWidget *buildShiftBar();
    QWidget *buildMenu();
    QWidget *buildBody();
    QWidget *buildBottomLine();
    QToolButton *addEntry(const QString &caption, const QString &right, QWidget *screen, int iconKind);

    void fitToScreen();
    void loadParameters();
    void tick();
    void periodChanged();
    // The menu rule: with the right, the screen opens modally; without it
    // nothing happens.
    void open(const QString &right, QWidget *screen);

    Context m_context;
    bool m_shown = false;

    QLabel *m_title;
    kit::DateEdit *m_fromDate;
    kit::TimeEdit *m_fromTime;
    kit::DateEdit *m_toDate;
    kit::TimeEdit *m_toTime;
    QHash<QString, QAbstractButton *> m_entries;
    QLabel *m_contacts[4];
    QLabel *m_operator;
    QLabel *m_workstation;
    QPushButton *m_changeOperator;
    QLabel *m_clock;
    QLabel *m_weekday;

    signin::TFyhsz *m_operators;
    TFhyzl *m_browser;
    TFhyxstj *m_statistics;
    TFyskye *m_balances;
    TFjbjslb *m_shiftCloses;
    TFczrz *m_log;
    records::TFkhzl *m_customers;
    TFdxzx *m_sms;
    records::TFwtjl *m_problems;
    settings::TFsydsz *m_cashPoints;
    settings::TFklxsz *m_cardTypes;
    settings::TFfkfs *m_paymentMethods;
    settings::TFxtcs *m_parameters;
    maintenance::TFsjwh *m_maintenance;
};

} // namespace backdesk
