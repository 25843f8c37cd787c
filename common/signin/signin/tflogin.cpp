/*
 * Runs the sign-in dialog. It has a user name, a password, and a check box that reveals a
 * new-password field, so the same OK press changes the password instead of signing in. confirm
 * chooses between signIn and changeOwnPassword. Both check the typed text against the store and
 * answer each failed outcome with a warning, then empty and focus the field to retype. Every way
 * out ends in finish, which sets the result and hides the dialog: a successful sign-in emits
 * signedIn and finishes Accepted, and every other exit goes through quit, which emits endProgram
 * and finishes Rejected.
 */
#include "signin/tflogin.h"

#include "signin/check.h"

#include "kit/keys.h"
#include "kit/messages.h"
#include "store/store.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace signin {

namespace {

const auto tooManyAttempts = QStringLiteral("用户名或口令错误输入超过三次，系统关闭！");
const auto unknownUser = QStringLiteral(" 非法用户，请您输入正确的用户名！");
const auto wrongPassword = QStringLiteral(" 输入密码错误，请再输入一次！");
const auto wrongOldPassword = QStringLiteral(" 原密码错误，请再输入一次！");
const auto disabledUser = QStringLiteral(" 该用户已停用，请与系统管理员联系！");
const auto passwordChanged = QStringLiteral("密码修改成功，系统退出，请已新密码重新登录！");

// Three looked-up presses are allowed; the next one ends the program.
constexpr int lastLookedUpAttempt = 4;

} // namespace

// CustomizeWindowHint together with only WindowTitleHint asks for a title bar without the default
// window buttons.
TFlogin::TFlogin(store::Store &store, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_store(store)
{
    setWindowTitle(QStringLiteral("用户登录"));
    setObjectName(QStringLiteral("TFlogin"));

    m_user = new QLineEdit;
    m_user->setObjectName(QStringLiteral("用户名"));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("口令"));
    m_password->setEchoMode(QLineEdit::Password);
    m_change = new QCheckBox(QStringLiteral("修改口令"));
    m_newCaption = new QLabel(QStringLiteral("新口令"));
    m_newPassword = new QLineEdit;
    m_newPassword->setObjectName(QStringLiteral("新口令"));
    m_newPassword->setEchoMode(QLineEdit::Password);
    m_ok = new QPushButton(QStringLiteral("确定"));
    m_quit = new QPushButton(QStringLiteral("退出"));
    // Neither button is default or auto-default, so Enter never presses OK by itself; the
    // KeyRouter bindings below decide what Enter does in each field.
    for (QPushButton *b : {m_ok, m_quit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    for (QPushButton *b : {m_ok, m_quit})
        b->setMinimumWidth(80);

    auto *hints = new QVBoxLayout;
    hints->addWidget(new QLabel(QStringLiteral("如果你忘记自己的用户名和口令，请与系统管理员联系。")));
    hints->addWidget(new QLabel(QStringLiteral("如果要修改口令，请先输入口令，再点修改口令，输入新的口令就可以了。")));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("用户名")), 0, 0);
    fields->addWidget(m_user, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("口令")), 1, 0);
    fields->addWidget(m_password, 1, 1);
    fields->addWidget(m_change, 1, 2);
    fields->addWidget(m_newCaption, 2, 0);
    fields->addWidget(m_newPassword, 2, 1);
    fields->setColumnMinimumWidth(1, 200);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(hints);
    layout->addSpacing(8);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_change);
    setTabOrder(m_change, m_newPassword);
    setTabOrder(m_newPassword, m_ok);
    setTabOrder(m_ok, m_quit);

    // The new-password row starts hidden and then follows the check box, so it appears only while
    // a password change is chosen.
    m_newCaption->hide();
    m_newPassword->hide();
    connect(m_change, &QCheckBox::toggled, this, [this](bool on) {
        m_newCaption->setVisible(on);
        m_newPassword->setVisible(on);
    });
    connect(m_ok, &QPushButton::clicked, this, &TFlogin::confirm);
    connect(m_quit, &QPushButton::clicked, this, &TFlogin::quit);

    auto *keys = new kit::KeyRouter(this);
    // Enter in the user field only moves focus to the password. Enter in either password field
    // presses OK, which then branches on the check box.
    keys->onEnter(m_user, [this] { m_password->setFocus(); });
    keys->onEnter(m_password, m_ok);
    keys->onEnter(m_newPassword, m_ok);
    keys->bindEscape(m_quit);
    // The window's own closing is handled in closeEvent(): the router's
    // close binding would also catch the close that QDialog::done() sends.
}

void TFlogin::showEvent(QShowEvent *event)
{
    // All three fields are emptied at every showing, so a previous entry never reappears.
    m_user->clear();
    m_password->clear();
    m_newPassword->clear();
    QDialog::showEvent(event);
    // Centres the whole frame, title bar included, in the screen's available area. When screen()
    // is null the position is left unchanged.
    if (QScreen *screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    m_user->setFocus();
}

void TFlogin::reject()
{
    quit();
}

void TFlogin::closeEvent(QCloseEvent *event)
{
    // The close is always accepted. quit runs only while the dialog is still visible, so a close
    // arriving after finish has hidden it does not emit endProgram again.
    event->accept();
    if (isVisible())
        quit();
}

void TFlogin::finish(int result)
{
    // Hiding ends a modal showing as well; no close event is sent, so
    // closeEvent() sees only closings from outside.
    setResult(result);
    hide();
}

void TFlogin::quit()
{
    // Esc, reject(), a close from outside, too many attempts and a changed password all end here,
    // with endProgram emitted before the dialog hides.
    emit endProgram();
    finish(QDialog::Rejected);
}

void TFlogin::confirm()
{
    kit::guard(this, [this] {
        if (m_change->isChecked())
            changeOwnPassword();
        else
            signIn();
    });
}

void TFlogin::signIn()
{
    // The counter rises before the lookup, so the press that passes the limit ends the program
    // unchecked. After a success the counter is reset to 1: the next presses make it 2, 3 and 4
    // and are looked up, and the press that makes it 5 warns and quits.
    ++m_attempt;
    if (m_attempt > lastLookedUpAttempt) {
        kit::warn(this, tooManyAttempts);
        quit();
        return;
    }
    const QString name = m_user->text();
    SignInResult result = checkSignIn(m_store, name, m_password->text());
    switch (result.outcome) {
    case Outcome::Ok:
        m_attempt = 1;
        // The store keeps the signed-in operator's name. signedIn receives the operator and the
        // user name as typed.
        m_store.setOperatorName(result.op->name());
        emit signedIn(*result.op, name);
        finish(QDialog::Accepted);
        break;
    case Outcome::WrongPassword:
        refusePassword(wrongPassword);
        break;
    case Outcome::UnknownUser:
        refuseUser(unknownUser);
        break;
    case Outcome::Disabled:
        // For a disabled user both fields are emptied: the password here, and the user name in
        // refuseUser.
        m_password->clear();
        refuseUser(disabledUser);
        break;
    }
}

void TFlogin::changeOwnPassword()
{
    // A password change does not count toward the attempt limit. Success still ends the program,
    // so the user has to sign in again with the new password.
    switch (changePassword(m_store, m_user->text(), m_password->text(), m_newPassword->text())) {
    case Outcome::Ok:
        kit::warn(this, passwordChanged);
        quit();
        break;
    case Outcome::WrongPassword:
        refusePassword(wrongOldPassword);
        break;
    case Outcome::UnknownUser:
        refuseUser(unknownUser);
        break;
    case Outcome::Disabled:
        m_password->clear();
        refuseUser(disabledUser);
        break;
    }
}

// refuseUser and refusePassword differ only in which field gets focus and is emptied after the
// warning.
void TFlogin::refuseUser(const QString &text)
{
    kit::warn(this, text);
    m_user->setFocus();
    m_user->clear();
}

void TFlogin::refusePassword(const QString &text)
{
    kit::warn(this, text);
    m_password->setFocus();
    m_password->clear();
}

} // namespace signin
