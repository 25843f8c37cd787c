/*
 * Builds the system-maintenance dialog with two tabs. One is a receipt-header form saved to the
 * system parameters. The other holds the data operations: member backup and restore, serial reset,
 * clearing journal rows before a date, and the data-check button. The header fields reload
 * whenever the dialog is shown on that tab or the tab is picked again. Each long operation runs
 * through m_runCopy, which by default is runWithProgress: a window-modal progress box that keeps
 * events flowing and turns its cancel button into a false return from the progress callback.
 * Saving the header, reset and clear each check a permission before doing anything.
 */
#include "tfsjwh.h"
#include "tfsjhd.h"

#include "maintenanceops.h"

#include "screenparts.h"
#include "settingsops.h"
#include "tfmmk.h"

#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/errors.h"
#include "store/textforms.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace backdesk::maintenance {

namespace {

const auto denied = QStringLiteral("您没有该权限，请联系管理员！！");
const auto backupName = QStringLiteral("数据库备份.mdf");
const QStringList backupTypes{QStringLiteral("数据库文件(*.mdf)")};

QLineEdit *textField(const QString &name, int maxLength)
{
    auto *f = new QLineEdit;
    f->setObjectName(name);
    kit::limitText(f, maxLength, name);
    f->setMinimumWidth(300);
    return f;
}

// A default-constructed colour is invalid and keeps the palette's text colour. A valid colour
// repaints only this label's text.
QLabel *note(const QString &text, const QColor &colour = {})
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    if (colour.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
    }
    return l;
}

} // namespace

TFsjwh::TFsjwh(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    settings::makeFixedOnTop(this, QStringLiteral("系统维护"), QStringLiteral("TFsjwh"));

    m_picture = new QToolButton;
    m_picture->setObjectName(QStringLiteral("标题图片"));
    m_picture->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    m_picture->setIconSize(QSize(40, 40));
    m_smallPicture = new QToolButton;
    m_smallPicture->setObjectName(QStringLiteral("小图片"));
    m_smallPicture->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    // With NoFocus, both pictures stay out of the tab order. Either picture opens the same TFmmk
    // screen as a modal dialog.
    for (QToolButton *b : {m_picture, m_smallPicture}) {
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *header = new QHBoxLayout;
    header->addWidget(m_picture, 0, Qt::AlignTop);
    header->addLayout(settings::headerLines({QStringLiteral("在这里主要进行系统初始化及系统的数据维护操作。"),
                                             QStringLiteral("进行各项设置前，最好先进行手工备份数据库操作，以防万一。")}),
                      1);
    header->addWidget(m_smallPicture, 0, Qt::AlignTop);

    m_tabs = new QTabWidget;
    m_tabs->addTab(buildHeaderTab(), QStringLiteral("账单设置"));
    m_tabs->addTab(buildDataTab(), QStringLiteral("数据维护"));

    m_return = new QPushButton(QStringLiteral("返回上级主界面"));
    m_return->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_return);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_tabs);
    layout->addLayout(bottom);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_lock = new settings::TFmmk(session, this);
    connect(m_picture, &QToolButton::clicked, this, [this] { kit::openModal(m_lock); });
    connect(m_smallPicture, &QToolButton::clicked, this, [this] { kit::openModal(m_lock); });
    // Only the first tab, the header form, reloads. Switching back to it replaces any unsaved
    // edits with the stored values.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0)
            loadHeader();
    });
    connect(m_return, &QPushButton::clicked, this, &QDialog::close);
    auto *keys = new kit::KeyRouter(this);
    keys->setEnterOrder({m_chineseName, m_englishName, m_phone, m_address, m_hour, m_slogan}, m_saveHeader);
    keys->bindEscape(m_return);

    // The runner is kept in a member, so every operation goes through one place. By default it
    // forwards to runWithProgress.
    m_runCopy = [this](const QString &label, const std::function<store::CopyResult(const store::CopyProgress &)> &work) {
        return runWithProgress(label, work);
    };
}

QWidget *TFsjwh::buildHeaderTab()
{
    m_chineseName = textField(QStringLiteral("账单单位中文名"), 50);
    m_englishName = textField(QStringLiteral("账单单位英文名"), 100);
    m_phone = textField(QStringLiteral("账单单位电话"), 50);
    m_address = textField(QStringLiteral("账单单位地址"), 100);
    // The business hour field takes at most 5 characters. saveHeader checks its form with
    // store::isBusinessHour before anything is written.
    m_hour = textField(QStringLiteral("营业时间"), 5);
    m_hour->setMinimumWidth(60);
    m_slogan = textField(QStringLiteral("广告语"), 100);
    m_saveHeader = new QPushButton(QStringLiteral("保存设置"));
    m_saveHeader->setAutoDefault(false);
    connect(m_saveHeader, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { saveHeader(); }); });

    auto *page = new QWidget;
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("账单单位中文名"), m_chineseName);
    form->addRow(QStringLiteral("账单单位英文名"), m_englishName);
    form->addRow(QStringLiteral("账单单位电话"), m_phone);
    form->addRow(QStringLiteral("账单单位地址"), m_address);
    form->addRow(QStringLiteral("营业时间："), m_hour);
    form->addRow(QStringLiteral("广告语设置："), m_slogan);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_saveHeader);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    return page;
}

QWidget *TFsjwh::buildDataTab()
{
    const QColor maroon(128, 0, 0);
    m_backup = new QPushButton(QStringLiteral("备份会员数据"));
    m_reset = new QPushButton(QStringLiteral("流水号归零"));
    m_restore = new QPushButton(QStringLiteral("还原会员数据"));
    m_clear = new QPushButton(QStringLiteral("清除数据"));
    m_clearDate = new kit::DateEdit;
    m_clearDate->setObjectName(QStringLiteral("删除日期"));
    for (QPushButton *b : {m_backup, m_reset, m_restore, m_clear})
        b->setAutoDefault(false);
    connect(m_backup, &QPushButton::clicked, this, &TFsjwh::backup);
    connect(m_restore, &QPushButton::clicked, this, &TFsjwh::restore);
    connect(m_reset, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { reset(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { clear(); }); });

    auto *frame = new QGroupBox(QStringLiteral("自定义时间删除"));
    auto *inFrame = new QHBoxLayout(frame);
    inFrame->addWidget(new QLabel(QStringLiteral("删除早于此时间的数据")));
    inFrame->addWidget(m_clearDate);
    inFrame->addWidget(m_clear);
    inFrame->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_backup);
    buttons->addWidget(m_reset);
    buttons->addWidget(m_restore);
    // The data-check screen behind this button is owned by this dialog and lives as long as it
    // does.
    buttons->addWidget(dataCheckButton(m_session, this));
    buttons->addStretch();

    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(note(QStringLiteral("会员数据备份只是备份会员的资料，包括档案、金额，不包括历史数据。")));
    layout->addWidget(note(QStringLiteral("可能在系统实施前有些数据用于练习，正式使用时需要清楚这些练习数据。")));
    layout->addWidget(note(QStringLiteral("注：只有拥有 删除历史数据 的权限的用户才能进行本页面的相关操作。"), maroon));
    layout->addWidget(note(QStringLiteral("注意：流水号归零操作，使流水号归 0，同时清除所有数据，不包括会员记录。"), maroon));
    layout->addLayout(buttons);
    layout->addWidget(frame);
    layout->addStretch();
    return page;
}

void TFsjwh::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing sets the clear date to 30 days before today. Because clearJournalBefore deletes
    // only rows from before that day, the default keeps the last 30 days of journal plus today.
    m_clearDate->setDate(QDate::currentDate().addDays(-30));
    // The header is read only when its tab is current; the other tab triggers the read when the
    // header tab is picked.
    if (m_tabs->currentIndex() == 0)
        loadHeader();
}

void TFsjwh::loadHeader()
{
    // The texts are set only after the whole header has been loaded. If the read throws, every
    // field keeps its previous text.
    kit::guard(this, [this] {
        const settings::ReceiptHeader h = settings::loadReceiptHeader(m_session.store);
        m_chineseName->setText(h.chineseName);
        m_englishName->setText(h.englishName);
        m_phone->setText(h.phone);
        m_address->setText(h.address);
        m_hour->setText(h.hour);
        m_slogan->setText(h.slogan);
    });
}

void TFsjwh::saveHeader()
{
    // The right is checked before the hour, so a user without 用户资料设置 sees only the refusal.
    if (!m_session.current.holds(QStringLiteral("用户资料设置"))) {
        kit::info(this, denied);
        return;
    }
    // When store::isBusinessHour rejects the hour, nothing is saved and the dialog stays open with
    // focus on the hour field.
    if (!store::isBusinessHour(m_hour->text())) {
        kit::info(this, settings::businessHourRefusal(m_hour->text()));
        m_hour->setFocus();
        return;
    }
    settings::saveReceiptHeader(m_session, {m_chineseName->text(), m_englishName->text(), m_address->text(),
                                            m_phone->text(), m_hour->text(), m_slogan->text()});
    // The dialog closes before the message appears, because the saved header takes effect only
    // after the program is restarted.
    close();
    kit::info(this, QStringLiteral("参数设置成功！请退出软件重新进入，使设置生效！！！"));
}

store::CopyResult TFsjwh::runWithProgress(const QString &label,
                                          const std::function<store::CopyResult(const store::CopyProgress &)> &work)
{
    // A range of 0 to 0 shows a busy indicator until the work reports a total above zero.
    QProgressDialog box(label, QStringLiteral("取消"), 0, 0, this);
    box.setWindowTitle(windowTitle());
    box.setWindowModality(Qt::WindowModal);
    // Auto close and auto reset are off. Otherwise reaching the maximum would hide the box and
    // clear wasCanceled before the work had checked it.
    box.setAutoClose(false);
    box.setAutoReset(false);
    QElapsedTimer running;
    running.start();
    // Starting at -1, events are handled once at least 30 ms separate two handled calls. Trace:
    // calls at 10, 40 and 45 ms give gaps of 11, 41 and 5, so only the call at 40 handles events.
    qint64 lastEvents = -1;
    // The box comes up when the work takes longer than a moment; events are
    // handled a few dozen times a second, so the screen stays alive and the
    // cancel button works. A total of 0 means: busy, size unknown.
    return work([&](int done, int total) {
        if (total > 0) {
            box.setRange(0, total);
            // done is capped at total, so the bar never goes past its range.
            box.setValue(std::min(done, total));
        }
        const qint64 now = running.elapsed();
        // Work whose callbacks all come within the first 300 ms never shows the box at all.
        if (!box.isVisible() && now > 300)
            box.show();
        if (now - lastEvents >= 30) {
            lastEvents = now;
            QCoreApplication::processEvents();
        }
        // Pressing cancel makes the callback return false from then on. The work itself decides
        // where it stops.
        return !box.wasCanceled();
    });
}

void TFsjwh::backup()
{
    const kit::SaveChoice choice = kit::messageSeam().chooseSaveFile(this, backupName, backupTypes);
    if (choice.cancelled())
        return;
    try {
        const store::CopyResult r = m_runCopy(QStringLiteral("正在备份会员数据……"), [&](const store::CopyProgress &p) {
            return backupMembers(m_session, choice.path, p);
        });
        // Any result other than Done is reported as cancelled.
        if (r == store::CopyResult::Done)
            kit::info(this, QStringLiteral("备份数据库成功"));
        else
            kit::info(this, QStringLiteral("备份已取消，没有写入备份文件。"));
    } catch (const store::Error &e) {
        kit::info(this, QStringLiteral("备份数据库失败：") + e.message());
    }
}

void TFsjwh::restore()
{
    // The confirmation comes before the file choice, so declining never opens the file dialog.
    if (!kit::ask(this, QStringLiteral("您确定要还原数据吗？备份后的数据将丢失！")))
        return;
    const QString path = kit::messageSeam().chooseOpenFile(this, backupName, backupTypes);
    if (path.isEmpty())
        return;
    try {
        const store::CopyResult r = m_runCopy(QStringLiteral("正在还原会员数据……"), [&](const store::CopyProgress &p) {
            return restoreMembers(m_session, path, p);
        });
        if (r == store::CopyResult::Done)
            kit::info(this, QStringLiteral("还原数据库成功"));
        else
            kit::info(this, QStringLiteral("还原已取消，会员数据没有改变。"));
    } catch (const store::NotMemberData &e) {
        // NotMemberData and RestoredWithoutRecord are caught before store::Error, which
        // RestoredWithoutRecord derives from. Their messages are shown unchanged; any other store
        // error gets the "会员数据没有改变" preface.
        kit::info(this, e.message());
    } catch (const RestoredWithoutRecord &e) {
        kit::info(this, e.message());
    } catch (const store::Error &e) {
        kit::info(this, QStringLiteral("还原数据库失败，会员数据没有改变：") + e.message());
    }
}

void TFsjwh::reset()
{
    if (!m_session.current.holds(QStringLiteral("初始化数据库"))) {
        kit::info(this, denied);
        return;
    }
    if (!kit::ask(this, QStringLiteral("您确定要归零流水号吗？归零之前请备份数据库！")))
        return;
    Deleted d;
    // The deletion's progress goes to the runner's callback. The Deleted result is kept outside
    // the lambda, and the CopyResult mapped from it is not used here.
    m_runCopy(QStringLiteral("正在删除流水记录……"), [&](const store::CopyProgress &p) {
        d = resetSerial(m_session, p);
        return d.finished ? store::CopyResult::Done : store::CopyResult::Cancelled;
    });
    // A stopped reset leaves the serial counter as it was. The message gives how many journal rows
    // are already gone, for example 4000 after two batches of 2000.
    if (!d.finished) {
        kit::info(this, QStringLiteral("流水号归零已中止：已删除%1条流水记录，流水号没有归零，其余流水记录还在。").arg(d.rows));
        return;
    }
    kit::info(this, QStringLiteral("流水号归零成功！请重新登录！！！"));
    // After a finished reset the dialog closes, and the message asks the user to sign in again.
    close();
}

void TFsjwh::clear()
{
    if (!m_session.current.holds(QStringLiteral("删除历史数据"))) {
        kit::info(this, denied);
        return;
    }
    // The date shown in the question uses store::dateFormat, the same form that clearJournalBefore
    // writes into its log row.
    const QString date = m_clearDate->date().toString(QLatin1String(store::dateFormat));
    if (!kit::ask(this, QStringLiteral("确定要删除") + date + QStringLiteral("前的数据吗？")))
        return;
    Deleted d;
    m_runCopy(QStringLiteral("正在清除") + date + QStringLiteral("前的数据……"), [&](const store::CopyProgress &p) {
        // The date field is read again here. Because the progress box is window-modal, the field
        // cannot change while the deletion runs.
        d = clearJournalBefore(m_session, m_clearDate->date(), p);
        return d.finished ? store::CopyResult::Done : store::CopyResult::Cancelled;
    });
    if (!d.finished) {
        // A stopped clear reports the rows already deleted before that date; the remaining older
        // rows are left in place.
        kit::info(this, QStringLiteral("清除已中止：已删除%1条%2前的流水记录，其余的没有删除。").arg(d.rows).arg(date));
        return;
    }
    kit::info(this, QStringLiteral("清除历史数据成功！！！"));
    close();
}

} // namespace backdesk::maintenance
