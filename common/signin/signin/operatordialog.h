#pragma once
// OperatorDialog: the add-operator and modify-operator dialogs of the
// operator screen, one class in two modes. Adding asks for the name, the
// user name and the password twice; modifying shows the operator's user name
// read-only, and its password fields start empty: left empty, both keep the
// operator's password.
#include "signin/operator.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace signin {

class OperatorDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };

    OperatorDialog(Mode mode, Session &session, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    // Modify: the operator the next showing modifies.
    void setUser(const QString &userName) { m_userName = userName; }

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *userField() const { return m_user; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *confirmField() const { return m_confirm; }
    // 添加 or 修改.
    QPushButton *saveButton() const { return m_save; }
    QPushButton *returnButton() const { return m_return; }

    // 返回, Esc and closing the window clear the four fields.
    void reject() override;

signals:
    // An operator was added or modified: his user name.
    void saved(const QString &userName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void save();
    void clearFields();
    void refuse(const QString &text, QLineEdit *focus);

    const Mode m_mode;
    Session &m_session;
    QString m_userName;
    QLineEdit *m_name;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_confirm;
    QPushButton *m_save;
    QPushButton *m_return;
};

} // namespace signin
