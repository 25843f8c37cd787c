/*
 * Builds the system-parameter screen. Each time it is shown, it reads loadSystemParameters into
 * five switches and four fields. save refuses an hour that store::isBusinessHour rejects.
 * Otherwise it writes every control through saveSystemParameters, tells the user to restart, and
 * closes. A small header button opens the TFmmk lock, but only for an operator who holds the
 * 初始化数据库 right. For any other operator the click does nothing.
 */
#include "tfxtcs.h"
#include "store/textforms.h"

#include "screenparts.h"
#include "settingsops.h"
#include "tfmmk.h"

#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace backdesk::settings {

TFxtcs::TFxtcs(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    makeFixedOnTop(this, QStringLiteral("系统参数设置"), QStringLiteral("TFxtcs"));

    // Without focus the button stays out of the Tab and Enter order; auto-raise draws it flat
    // until hovered.
    m_lockPicture = new QToolButton;
    m_lockPicture->setObjectName(QStringLiteral("密码框"));
    m_lockPicture->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    m_lockPicture->setAutoRaise(true);
    m_lockPicture->setFocusPolicy(Qt::NoFocus);
    auto *header = new QHBoxLayout;
    header->addLayout(headerLines({QStringLiteral("由于设置的开关将会影响整个系统，所有请谨慎设置。"),
                                   QStringLiteral("在这里设置系统的各种控制参数和开关，不同的开关有不同的功能。")}),
                      1);
    header->addWidget(m_lockPicture, 0, Qt::AlignTop);

    m_sms = new QCheckBox(QStringLiteral("启用短信系统"));
    m_callerId = new QCheckBox(QStringLiteral("启用来电宝系统"));
    m_numberFirst = new QCheckBox(QStringLiteral("先放号后发卡"));
    m_footer = new QCheckBox(QStringLiteral("打印页脚信息"));
    m_autoCard = new QCheckBox(QStringLiteral("自动生成会员卡号（IC卡有效）"));
    auto *switches = new QGroupBox(QStringLiteral("功能选择"));
    auto *switchBox = new QVBoxLayout(switches);
    for (QCheckBox *b : {m_sms, m_callerId, m_numberFirst, m_footer, m_autoCard})
        switchBox->addWidget(b);

    m_hour = new QLineEdit;
    m_hour->setObjectName(QStringLiteral("营业时间"));
    kit::limitText(m_hour, 5, QStringLiteral("营业时间"));
    // Digit-only fields with 6 passed as their size, in the same way digitField passes 1 for a
    // one-digit field.
    m_memberCount = new kit::DigitEdit(6);
    m_memberCount->setObjectName(QStringLiteral("前台显示会员数量"));
    m_footerPosition = new kit::DigitEdit(6);
    m_footerPosition->setObjectName(QStringLiteral("页脚位置"));
    m_slogan = new QLineEdit;
    m_slogan->setObjectName(QStringLiteral("广告语"));
    kit::limitText(m_slogan, 100, QStringLiteral("广告语"));
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("营业时间：")), 0, 0);
    fields->addWidget(m_hour, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("前台显示会员卡数量：")), 1, 0);
    fields->addWidget(m_memberCount, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("张")), 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("页脚位置：")), 2, 0);
    fields->addWidget(m_footerPosition, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("毫米")), 2, 2);
    fields->addWidget(new QLabel(QStringLiteral("广告语设置：")), 3, 0);
    // The slogan spans columns 1 and 2, since it has no unit label.
    fields->addWidget(m_slogan, 3, 1, 1, 2);

    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(switches);
    pageLayout->addLayout(fields);
    auto *tabs = new QTabWidget;
    tabs->addTab(page, QStringLiteral("系统参数"));
    // These two tabs are empty pages.
    tabs->addTab(new QWidget, QStringLiteral("短信猫设置"));
    tabs->addTab(new QWidget, QStringLiteral("来电通设置"));

    m_save = new QPushButton(QStringLiteral("保存"));
    m_return = new QPushButton(QStringLiteral("返回"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_save, m_return}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Created once with this screen as parent. Its contact screen therefore also belongs to this
    // screen.
    m_lock = new TFmmk(session, this);
    connect(m_lockPicture, &QToolButton::clicked, this, &TFxtcs::openLock);
    connect(m_save, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { save(); }); });
    connect(m_return, &QPushButton::clicked, this, &QDialog::close);
    auto *keys = new kit::KeyRouter(this);
    // The four text fields are given in their on-screen order, with save last.
    keys->setEnterOrder({m_hour, m_memberCount, m_footerPosition, m_slogan}, m_save);
    keys->bindEscape(m_return);
}

// Loads on every show, so edits that were never saved are replaced by what is stored.
void TFxtcs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    kit::guard(this, [this] {
        const SystemParameters p = loadSystemParameters(m_session.store);
        m_sms->setChecked(p.sms);
        m_callerId->setChecked(p.callerId);
        m_numberFirst->setChecked(p.numberFirst);
        m_footer->setChecked(p.footer);
        m_autoCard->setChecked(p.autoCard);
        m_hour->setText(p.hour);
        m_memberCount->setText(p.memberCount);
        m_footerPosition->setText(p.footerPosition);
        m_slogan->setText(p.slogan);
    });
    m_hour->setFocus();
}

// Without the right, nothing happens, and no message is shown.
void TFxtcs::openLock()
{
    kit::guard(this, [this] {
        if (m_session.current.holds(QStringLiteral("初始化数据库")))
            kit::openModal(m_lock);
    });
}

void TFxtcs::save()
{
    // The hour is checked before anything is written. A refused value keeps the dialog open, with
    // focus back on the hour field.
    if (!store::isBusinessHour(m_hour->text())) {
        kit::info(this, businessHourRefusal(m_hour->text()));
        m_hour->setFocus();
        return;
    }
    SystemParameters p;
    p.sms = m_sms->isChecked();
    p.callerId = m_callerId->isChecked();
    p.numberFirst = m_numberFirst->isChecked();
    p.footer = m_footer->isChecked();
    p.autoCard = m_autoCard->isChecked();
    p.hour = m_hour->text();
    p.memberCount = m_memberCount->text();
    p.footerPosition = m_footerPosition->text();
    p.slogan = m_slogan->text();
    // The message and close() come only after saveSystemParameters returns; the whole of save()
    // runs inside kit::guard.
    saveSystemParameters(m_session, p);
    kit::info(this, QStringLiteral("参数设置成功，请重新启动软件，使其生效！！！"));
    close();
}

} // namespace backdesk::settings
