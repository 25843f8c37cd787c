#pragma once
// TFfkfs: the payment-method screen: the list of payment methods offered by
// the front desk's recharge and card issue, adding (TFtjfkfs) and deleting.
#include "signin/operator.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kit {
class DataGrid;
}

namespace backdesk::settings {

class TFtjfkfs : public QDialog {
    Q_OBJECT
public:
    explicit TFtjfkfs(signin::Session &session, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QCheckBox *turnoverBox() const { return m_turnover; }
    QCheckBox *smsBox() const { return m_sms; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *returnButton() const { return m_return; }

    // 返回, Esc and closing the window clear the name field.
    void reject() override;

signals:
    void added(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void add();

    signin::Session &m_session;
    QLineEdit *m_name;
    QCheckBox *m_turnover;
    QCheckBox *m_sms;
    QPushButton *m_add;
    QPushButton *m_return;
};

class TFfkfs : public QDialog {
    Q_OBJECT
public:
    explicit TFfkfs(signin::Session &session, QWidget *parent = nullptr);

    kit::DataGrid *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *returnButton() const { return m_return; }
    TFtjfkfs *addDialog() const { return m_addDialog; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh(qint64 keepId = -1);
    void deleteCurrent();

    signin::Session &m_session;
    kit::DataGrid *m_list;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_return;
    TFtjfkfs *m_addDialog;
};

} // namespace backdesk::settings
