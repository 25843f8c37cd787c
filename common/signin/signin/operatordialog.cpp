/*
 * Builds one dialog for adding or modifying an operator. The mode is fixed at construction and
 * decides the title, the object name, whether the user-name field can be edited, and which fields
 * Enter walks through. In Modify mode the caller sets the user with setUser before the dialog is
 * shown, and showEvent loads that operator's name. save checks the fields in order and calls
 * addOperator or modifyOperator on the session. On success it emits saved with the user name and
 * closes the dialog as accepted. A refusal keeps the dialog open with focus on the field to
 * correct.
 */
#include "signin/operatordialog.h"

#include "signin/accounts.h"
#include "signin/dialogparts.h"

#include "kit/keys.h"
#include "kit/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace signin {

OperatorDialog::OperatorDialog(Mode mode, Session &session, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_session(session)
{
    const bool adding = mode == Mode::Add;
    setWindowTitle(adding ? QStringLiteral("添加用户") : QStringLiteral("修改用户信息"));
    // The names the screen's windows have always had.
    setObjectName(adding ? QStringLiteral("TFtjyh") : QStringLiteral("TFxgyh"));
    m_name = parts::field(QStringLiteral("姓名"));
    m_user = parts::field(QStringLiteral("用户名"));
    m_password = parts::field(QStringLiteral("登录口令"), true);
    m_confirm = parts::field(QStringLiteral("确认口令"), true);
    // In Modify the user name is shown but cannot be edited or focused, since save passes
    // m_userName to modifyOperator and not the field's text.
    if (!adding) {
        m_user->setReadOnly(true);
        m_user->setFocusPolicy(Qt::NoFocus);
        for (QLineEdit *f : {m_password, m_confirm})
            f->setPlaceholderText(QStringLiteral("不修改口令请留空"));
    }
    m_save = new QPushButton(adding ? QStringLiteral("添加") : QStringLiteral("修改"));
    m_return = new QPushButton(QStringLiteral("返回"));

    auto *grid = new QGridLayout;
    parts::addRow(grid, QStringLiteral("姓名"), m_name);
    parts::addRow(grid, QStringLiteral("用户名"), m_user);
    parts::addRow(grid, QStringLiteral("登录口令"), m_password);
    parts::addRow(grid, QStringLiteral("确认口令"), m_confirm);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_return);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(parts::headerLines());
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_save, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { save(); }); });
    connect(m_return, &QPushButton::clicked, this, &OperatorDialog::reject);
    auto *keys = new kit::KeyRouter(this);
    // Enter in the last field of each order presses m_save; Modify leaves the read-only user field
    // out of the order.
    if (adding)
        keys->setEnterOrder({m_name, m_user, m_password, m_confirm}, m_save);
    else
        keys->setEnterOrder({m_name, m_password, m_confirm}, m_save);
    keys->bindEscape(m_return);
}

void OperatorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading runs at every showing, so each showing reflects the user set for it. Add keeps the
    // fields as they are, and both reject and a successful add have cleared them.
    if (m_mode == Mode::Modify)
        kit::guard(this, [this] { load(); });
    m_name->setFocus();
}

void OperatorDialog::reject()
{
    clearFields();
    QDialog::reject();
}

void OperatorDialog::clearFields()
{
    for (QLineEdit *f : {m_name, m_user, m_password, m_confirm})
        f->clear();
}

void OperatorDialog::load()
{
    // The stored password is a hash: it is never shown, both fields start empty.
    m_password->clear();
    m_confirm->clear();
    const std::optional<QString> name = operatorName(m_session.store, m_userName);
    m_name->setText(name.value_or(QString()));
    // When no operator is found, both the name and the user field stay empty rather than showing
    // the user name anyway.
    m_user->setText(name ? m_userName : QString());
}

void OperatorDialog::refuse(const QString &text, QLineEdit *focus)
{
    kit::info(this, text);
    focus->setFocus();
}

void OperatorDialog::save()
{
    // A field is empty only when it holds no character at all.
    if (m_name->text().isEmpty())
        return refuse(parts::emptyName, m_name);
    if (m_mode == Mode::Add && m_user->text().isEmpty())
        return refuse(parts::emptyUser, m_user);
    // Two empty fields also pass this check. In Add that hands an empty password to addOperator;
    // in Modify it means the password is kept.
    if (m_password->text() != m_confirm->text())
        return refuse(parts::passwordsDiffer, m_password);
    if (m_mode == Mode::Add) {
        const QString userName = m_user->text();
        // A duplicate user name keeps everything as typed and puts focus on the user field.
        if (addOperator(m_session, m_name->text(), userName, m_password->text()) == Change::Duplicate)
            return refuse(parts::duplicateUser, m_user);
        emit saved(userName);
        // Add clears here because accept() does not go through the reject() override that clears
        // otherwise.
        clearFields();
        accept();
        return;
    }
    std::optional<QString> password;
    // An empty password field becomes std::nullopt. The equality check above already made the
    // confirm field empty too.
    if (!m_password->text().isEmpty())
        password = m_password->text();
    // If the operator is gone, the message is shown and the dialog closes through reject(), which
    // clears the fields; saved is not emitted.
    if (modifyOperator(m_session, m_userName, m_name->text(), password) == Change::Missing) {
        kit::info(this, parts::operatorGone);
        reject();
        return;
    }
    emit saved(m_userName);
    accept();
}

} // namespace signin
