/*
 * Runs books::checkData on a worker thread with its own store connection, and shows the check's
 * progress, findings and summary. start disables start and export, creates a fresh stop flag
 * shared with the thread, and launches the thread. The thread posts each step to the progress bar.
 * At the end it calls done on the dialog's thread with the result or an error text. cancel only
 * sets the flag. done, closeEvent, reject and the destructor each wait for a running thread before
 * going on.
 */
#include "tfsjhd.h"

#include "kit/datagrid.h"
#include "kit/export.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/errors.h"
#include "store/store.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace backdesk::maintenance {

TFsjhd::TFsjhd(signin::Session &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), m_session(session)
{
    setObjectName(QStringLiteral("TFsjhd"));
    setWindowTitle(QStringLiteral("数据核对"));

    m_start = new QPushButton(QStringLiteral("开始核对(&S)"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"));
    m_export = new QPushButton(QStringLiteral("导出EXECL(&E)"));
    m_return = new QPushButton(QStringLiteral("返回"));
    for (QPushButton *b : {m_start, m_cancel, m_export, m_return})
        b->setAutoDefault(false);
    m_cancel->setEnabled(false);
    m_progress = new QProgressBar;
    // The bar runs from 0 to 6 and its text shows steps as done/total, for example "3/6". done
    // sets it to the maximum only when a check was not cancelled.
    m_progress->setRange(0, 6);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%v/%m"));
    m_summary = new QLabel(QStringLiteral("核对期间不修改任何数据，前台可照常营业。"));
    m_summary->setWordWrap(true);

    QList<kit::Column> columns;
    const QStringList fields = books::findingFields();
    for (const QString &f : fields)
        columns.append({f, f, f == fields.first() ? kit::footer::text(QStringLiteral("合计"))
                                 : f == QStringLiteral("级别") ? kit::footer::count()
                                                               : kit::Footer{},
                        kit::Sortable});
    m_grid = new kit::DataGrid;
    m_grid->setColumns(columns);
    // Rows whose 级别 is 错误 get a light red background; other rows keep the grid's own colours.
    m_grid->setRowColours([](const kit::Row &r) -> kit::RowColours {
        if (r.text(QStringLiteral("级别")) == QStringLiteral("错误"))
            return {QColor(255, 210, 210), {}};
        return {};
    });

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("核对会员的金额、次数等合计与流水是否相符，以及流水号、卡号、自编号。")));
    top->addStretch();
    auto *run = new QHBoxLayout;
    run->addWidget(m_start);
    run->addWidget(m_progress, 1);
    run->addWidget(m_cancel);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_export);
    bottom->addWidget(m_return);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(run);
    layout->addWidget(m_summary);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(960, 520);

    connect(m_start, &QPushButton::clicked, this, &TFsjhd::start);
    connect(m_cancel, &QPushButton::clicked, this, &TFsjhd::cancel);
    connect(m_return, &QPushButton::clicked, this, &TFsjhd::reject);
    connect(m_export, &QPushButton::clicked, this, [this] {
        kit::guard(this, [this] { kit::exportGrid(this, *m_grid, kit::dated(QStringLiteral("数据核对"))); });
    });
    auto *keys = new kit::KeyRouter(this);
    keys->bindEscape(m_return);
}

TFsjhd::~TFsjhd()
{
    // A running check is told to stop and is waited for before the dialog's widgets are destroyed.
    if (m_thread) {
        m_stop->store(true);
        m_thread->wait();
    }
}

void TFsjhd::start()
{
    // A second start while a check is running does nothing.
    if (m_thread)
        return;
    m_grid->clear();
    m_progress->setValue(0);
    m_summary->setText(QStringLiteral("正在核对……"));
    m_start->setEnabled(false);
    m_export->setEnabled(false);
    m_cancel->setEnabled(true);

    // Each run gets a new flag. The thread keeps its own copy of the shared pointer, so the flag
    // stays alive for as long as either side uses it.
    m_stop = std::make_shared<std::atomic_bool>(false);
    const store::Location folder = m_session.store.location();
    auto stop = m_stop;
    TFsjhd *self = this; // outlives the thread: its destructor waits for it
    // The worker copies the location, the flag and the dialog pointer. It reaches widgets only
    // through invokeMethod, which queues each call to the dialog's thread.
    m_thread = QThread::create([folder, stop, self] {
        books::CheckResult result;
        QString error;
        try {
            // A connection of its own: the screen's stays free for the
            // program, and the check reads one moment of the files.
            store::Store s(folder);
            result = books::checkData(s, [&](int step, int, const QString &what) {
                if (self)
                    QMetaObject::invokeMethod(self, [self, step, what] {
                        if (self) {
                            self->m_progress->setValue(step);
                            self->m_summary->setText(QStringLiteral("正在核对：") + what + QStringLiteral("……"));
                        }
                    });
                // The callback returns the negated flag. Once cancel sets the flag, checkData
                // receives false at its next step.
                return !stop->load();
            });
        } catch (const store::Error &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (self)
            QMetaObject::invokeMethod(self, [self, result, error] {
                if (self)
                    self->done(result, error);
            });
    });
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

void TFsjhd::cancel()
{
    if (m_stop)
        m_stop->store(true);
    m_cancel->setEnabled(false);
    m_summary->setText(QStringLiteral("正在取消……"));
}

void TFsjhd::done(const books::CheckResult &result, const QString &error)
{
    if (m_thread) {
        // done is queued as the worker's last act, so this wait ends once the thread returns.
        // Clearing m_thread makes running() false and lets start begin again.
        m_thread->wait();
        m_thread = nullptr;
    }
    m_start->setEnabled(true);
    m_export->setEnabled(true);
    m_cancel->setEnabled(false);
    if (!error.isEmpty()) {
        m_summary->setText(QStringLiteral("核对未能完成。"));
        kit::info(this, QStringLiteral("数据核对未能完成：") + error);
    } else {
        // A cancelled check leaves the bar at the last step it reached. Whatever findings its
        // result holds are still listed below.
        if (!result.cancelled)
            m_progress->setValue(m_progress->maximum());
        m_grid->setRows(books::findingFields(), books::findingRows(result));
        m_summary->setText(books::summaryText(result));
    }
    // The signal is emitted after a completed, cancelled or failed check alike, but not after an
    // error-free early return, since there is none.
    emit finished();
}

void TFsjhd::closeEvent(QCloseEvent *event)
{
    // Closing stops a running check first.
    if (m_thread) {
        cancel();
        // The wait blocks the dialog's thread until the worker stops. Its queued progress and done
        // calls run after this returns.
        m_thread->wait();
    }
    QDialog::closeEvent(event);
}

void TFsjhd::reject()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
    QDialog::reject();
}

QPushButton *dataCheckButton(signin::Session &session, QWidget *owner)
{
    auto *button = new QPushButton(QStringLiteral("数据核对"));
    button->setAutoDefault(false);
    // The check screen is made here, together with its button, and is owned by owner. It is kept
    // between openings, so the last findings stay listed.
    auto *screen = new TFsjhd(session, owner);
    QObject::connect(button, &QPushButton::clicked, screen, [screen] { kit::openModal(screen); });
    return button;
}

} // namespace backdesk::maintenance
