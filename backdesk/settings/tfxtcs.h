/*
 * Declares the system-parameter dialog. Const accessors hand out raw pointers to each control and
 * to the lock. These objects are children of the dialog and live as long as it does. The session
 * is held by reference, so it must outlive the dialog.
 */
#pragma once
// TFxtcs: the system-parameter screen: the switches, business hour, member
// count, footer position and slogan of the system-parameter row.
#include "signin/operator.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace backdesk::settings {

// Only a pointer is held, so a forward declaration is enough here.
class TFmmk;

class TFxtcs : public QDialog {
    Q_OBJECT
public:
    explicit TFxtcs(signin::Session &session, QWidget *parent = nullptr);

    QCheckBox *smsBox() const { return m_sms; }
    QCheckBox *callerIdBox() const { return m_callerId; }
    QCheckBox *numberFirstBox() const { return m_numberFirst; }
    QCheckBox *footerBox() const { return m_footer; }
    QCheckBox *autoCardBox() const { return m_autoCard; }
    QLineEdit *hourField() const { return m_hour; }
    QLineEdit *memberCountField() const { return m_memberCount; }
    QLineEdit *footerPositionField() const { return m_footerPosition; }
    QLineEdit *sloganField() const { return m_slogan; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *returnButton() const { return m_return; }
    // The small header picture that opens the dealer-contact lock.
    QToolButton *lockPicture() const { return m_lockPicture; }
    TFmmk *lock() const { return m_lock; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void save();
    // Opens the lock only for an operator holding the 初始化数据库 right.
    void openLock();

    signin::Session &m_session;
    QCheckBox *m_sms;
    QCheckBox *m_callerId;
    QCheckBox *m_numberFirst;
    QCheckBox *m_footer;
    QCheckBox *m_autoCard;
    QLineEdit *m_hour;
    QLineEdit *m_memberCount;
    QLineEdit *m_footerPosition;
    QLineEdit *m_slogan;
    QPushButton *m_save;
    QPushButton *m_return;
    QToolButton *m_lockPicture;
    // Built once in the constructor and reused on every click.
    TFmmk *m_lock;
};

} // namespace backdesk::settings
