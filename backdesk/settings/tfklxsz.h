#pragma once
// TFklxsz: the card-type screen, the list of card types offered by the
// front desk's card issue, with TFtjklx (add) and TFxgklx (modify), which
// share one form of fields (CardTypeForm).
#include "settingsops.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kit {
class DataGrid;
class DateEdit;
class DigitEdit;
class KeyRouter;
}

namespace backdesk::settings {

// The fields of both dialogs, in screen order.
class CardTypeForm : public QWidget {
    Q_OBJECT
public:
    explicit CardTypeForm(QWidget *parent = nullptr);

    QLineEdit *name;
    kit::DateEdit *start;
    kit::DateEdit *end;
    QCheckBox *autoTopUp;
    kit::DigitEdit *threshold;
    kit::DigitEdit *topUp;
    QCheckBox *verify;
    QComboBox *method;
    QRadioButton *storedValue;
    QRadioButton *countCard;
    QLineEdit *remark;

    // The values typed; an emptied amount field counts as 0.
    CardType value() const;
    void show(const CardType &t);
};

class TFtjklx : public QDialog {
    Q_OBJECT
public:
    explicit TFtjklx(signin::Session &session, QWidget *parent = nullptr);
    CardTypeForm *form() const { return m_form; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *returnButton() const { return m_return; }
    // Presets the fields for a new type (done by the list screen before it
    // opens the dialog).
    void prepare();

signals:
    void added(const QString &name);

private:
    void add();
    signin::Session &m_session;
    CardTypeForm *m_form;
    QPushButton *m_add;
    QPushButton *m_return;
};

class TFxgklx : public QDialog {
    Q_OBJECT
public:
    explicit TFxgklx(signin::Session &session, QWidget *parent = nullptr);
    CardTypeForm *form() const { return m_form; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *returnButton() const { return m_return; }
    // Fills the fields from the stored row; false when the row is gone. A
    // value that cannot be shown is told to the manager.
    bool load(qint64 id);

signals:
    void modified(qint64 id);

private:
    void modify();
    signin::Session &m_session;
    CardTypeForm *m_form;
    QPushButton *m_modify;
    QPushButton *m_return;
    qint64 m_id = -1;
};

class TFklxsz : public QDialog {
    Q_OBJECT
public:
    explicit TFklxsz(signin::Session &session, QWidget *parent = nullptr);

    kit::DataGrid *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *returnButton() const { return m_return; }
    TFtjklx *addDialog() const { return m_addDialog; }
    TFxgklx *modifyDialog() const { return m_modifyDialog; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh(qint64 keepId = -1);
    void openAdd();
    void modifyCurrent();
    void deleteCurrent();

    signin::Session &m_session;
    kit::DataGrid *m_list;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_modify;
    QPushButton *m_return;
    TFtjklx *m_addDialog;
    TFxgklx *m_modifyDialog;
};

} // namespace backdesk::settings
