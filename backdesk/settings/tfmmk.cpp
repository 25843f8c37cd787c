/*
 * Builds two dialogs: a password lock and the dealer-contact screen it opens. TFmmk::confirm
 * compares the typed text with lockPassword(). On a match it shows its TFoem without waiting and
 * accepts itself; on a mismatch it keeps the user at the lock. TFoem reads the four contact lines
 * from the session store each time it is shown, and saves them back only when its save button is
 * pressed. Both dialogs share the button-row and contact-field helpers below.
 */
#include "tfmmk.h"

#include "screenparts.h"
#include "settingsops.h"

#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace backdesk::settings {

namespace {

// Puts the two buttons at the right, behind a stretch. Auto-default is switched off on each one so
// that, inside a QDialog, a focused button does not become the default button that Enter presses.
QHBoxLayout *buttonRow(QPushButton *a, QPushButton *b)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *x : {a, b}) {
        x->setAutoDefault(false);
        row->addWidget(x);
    }
    return row;
}

// The caption doubles as the object name and as the name given to kit::limitText, so each contact
// field is identified by the same string everywhere.
QLineEdit *contactField(const QString &name)
{
    auto *f = new QLineEdit;
    f->setObjectName(name);
    // Scrambled text is twice as long as its GBK bytes.
    kit::limitText(f, 100, name);
    f->setMinimumWidth(280);
    return f;
}

} // namespace

// ---- contact screen -------------------------------------------------------------

TFoem::TFoem(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    makeFixedOnTop(this, QStringLiteral("添加OEM信息"), QStringLiteral("TFoem"));
    m_address = contactField(QStringLiteral("OEM公司地址"));
    m_phone = contactField(QStringLiteral("OEM联系电话"));
    m_email = contactField(QStringLiteral("OEM电子邮件"));
    m_person = contactField(QStringLiteral("OEM联系人"));
    m_save = new QPushButton(QStringLiteral("保存"));
    m_return = new QPushButton(QStringLiteral("返回"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("OEM公司地址"), m_address);
    form->addRow(QStringLiteral("OEM联系电话"), m_phone);
    form->addRow(QStringLiteral("OEM电子邮件"), m_email);
    form->addRow(QStringLiteral("OEM联系人"), m_person);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLines({QStringLiteral("此处输入的是相关OEM信息，代理商可以输入自己的联系方式。"),
                                   QStringLiteral("请将各项信息输入完整，电子邮件请输入正式的邮件地址。")}));
    layout->addLayout(form);
    layout->addLayout(buttonRow(m_save, m_return));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Return only closes the dialog, so unsaved edits are dropped. The next showEvent overwrites
    // them from the store anyway.
    connect(m_save, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { save(); }); });
    connect(m_return, &QPushButton::clicked, this, &QDialog::close);
    auto *keys = new kit::KeyRouter(this);
    // The fields are given to the KeyRouter in their on-screen order, with the save button last.
    keys->setEnterOrder({m_address, m_phone, m_email, m_person}, m_save);
    keys->bindEscape(m_return);
}

// Reloads on every show, so text left over from an earlier opening is replaced by what is stored.
void TFoem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    kit::guard(this, [this] {
        const DealerContacts c = loadDealerContacts(m_session.store);
        m_address->setText(c.address);
        m_phone->setText(c.phone);
        m_email->setText(c.email);
        m_person->setText(c.person);
    });
    // Focus is set outside the guard, so the address field gets it even when loading fails.
    m_address->setFocus();
}

// The four texts go out as typed, in address, phone, email, person order; nothing here trims or
// checks them. close() runs only after saveDealerContacts has returned.
void TFoem::save()
{
    saveDealerContacts(m_session, {m_address->text(), m_phone->text(), m_email->text(), m_person->text()});
    close();
}

// ---- the lock ------------------------------------------------------------------

TFmmk::TFmmk(signin::Session &session, QWidget *parent) : QDialog(parent)
{
    makeFixedOnTop(this, QStringLiteral("密码框"), QStringLiteral("TFmmk"));
    auto *title = new QLabel(QStringLiteral("参数设置"));
    QFont f = title->font();
    f.setBold(true);
    // The title is bold at 1.4 times the default point size.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    title->setFont(f);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("密码"));
    m_password->setEchoMode(QLineEdit::Password);
    kit::limitText(m_password, 64, QStringLiteral("密码"));
    m_ok = new QPushButton(QStringLiteral("确定"));
    m_return = new QPushButton(QStringLiteral("返回"));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("请输入密码：")));
    row->addWidget(m_password, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(headerLines({QStringLiteral("软件公司维护界面密码验证窗口。"),
                                   QStringLiteral("如果你不是恒蓝公司员工请不要擅自进入，否则会造成严重后果。")}));
    layout->addLayout(row);
    layout->addLayout(buttonRow(m_ok, m_return));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // With no parent given, the contact screen becomes the lock's own child instead.
    m_oem = new TFoem(session, parent ? parent : this);
    connect(m_ok, &QPushButton::clicked, this, &TFmmk::confirm);
    // Only confirm() can accept. Return and Escape reject, so the caller can tell the two apart.
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    auto *keys = new kit::KeyRouter(this);
    keys->onEnter(m_password, m_ok);
    keys->bindEscape(m_return);
}

// The field is cleared on every show, so a password typed earlier never stays in the box.
void TFmmk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_password->clear();
    m_password->setFocus();
}

// A wrong password leaves the text selected, so the next keystroke replaces it rather than
// appending to it.
void TFmmk::confirm()
{
    if (m_password->text() != lockPassword()) {
        kit::info(this, QStringLiteral("密码错误,如果你不是恒蓝软件公司的工作人员，请勿擅入！！"));
        m_password->selectAll();
        m_password->setFocus();
        return;
    }
    // The contact screen opens without waiting, and the lock goes.
    m_oem->show();
    // raise and activateWindow put the contact screen in front and make it the active window, so
    // the focus set on its address field takes effect.
    m_oem->raise();
    m_oem->activateWindow();
    m_oem->addressField()->setFocus();
    accept();
}

} // namespace backdesk::settings
