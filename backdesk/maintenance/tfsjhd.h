#pragma once
// TFsjhd: the data check: member totals against their journal rows, balances
// and uses below zero, serial numbers, card and own numbers. The check runs
// on a connection of its own in a worker thread, so the screen shows its
// progress and can cancel it; it changes nothing. The findings are listed
// and exported.
#include "books/checkops.h"
#include "signin/operator.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace kit {
class DataGrid;
}

namespace backdesk::maintenance {

class TFsjhd : public QDialog {
    Q_OBJECT
public:
    explicit TFsjhd(signin::Session &session, QWidget *parent = nullptr);
    ~TFsjhd() override;

    kit::DataGrid *grid() const { return m_grid; }
    QLabel *summary() const { return m_summary; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *exportButton() const { return m_export; }
    bool running() const { return m_thread != nullptr; }

    // 开始核对: starts the check in the worker thread.
    void start();
    // 取消: asks the running check to stop after its current step.
    void cancel();

signals:
    // The check has ended (finished, cancelled or failed).
    void finished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void done(const books::CheckResult &result, const QString &error);

    signin::Session &m_session;
    kit::DataGrid *m_grid;
    QLabel *m_summary;
    QProgressBar *m_progress;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QPushButton *m_export;
    QPushButton *m_return;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_stop;
};

// The button "数据核对" of the data-maintenance tab; it opens the check
// screen (made on first use) modally.
QPushButton *dataCheckButton(signin::Session &session, QWidget *owner);

} // namespace backdesk::maintenance
