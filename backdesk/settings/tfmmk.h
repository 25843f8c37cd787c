#pragma once
// TFmmk: the dealer-contact lock, a password box whose password changes
// every day; behind it TFoem, where the dealer who supplied the system
// enters the contact lines shown on both main screens.
#include "signin/operator.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace backdesk::settings {

class TFoem : public QDialog {
    Q_OBJECT
public:
    explicit TFoem(signin::Session &session, QWidget *parent = nullptr);

    QLineEdit *addressField() const { return m_address; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *personField() const { return m_person; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *returnButton() const { return m_return; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void save();

    signin::Session &m_session;
    QLineEdit *m_address;
    QLineEdit *m_phone;
    QLineEdit *m_email;
    QLineEdit *m_person;
    QPushButton *m_save;
    QPushButton *m_return;
};

class TFmmk : public QDialog {
    Q_OBJECT
public:
    // The contact screen it opens belongs to parent (the screen that opens
    // the lock), so that it stays usable over that screen.
    explicit TFmmk(signin::Session &session, QWidget *parent = nullptr);

    QLineEdit *passwordField() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *returnButton() const { return m_return; }
    TFoem *contactScreen() const { return m_oem; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();

    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_return;
    TFoem *m_oem;
};

} // namespace backdesk::settings
