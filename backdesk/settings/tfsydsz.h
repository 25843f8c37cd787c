#pragma once
// TFsydsz: the cash-point screen: the list of cash points (workstations)
// with the receipt, shift-report and card-reader settings of the one under
// the cursor; adding, deleting and saving. TFtjsyd is its add dialog.
#include "signin/operator.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kit {
class DataGrid;
}

namespace backdesk::settings {

class TFtjsyd : public QDialog {
    Q_OBJECT
public:
    explicit TFtjsyd(signin::Session &session, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *returnButton() const { return m_return; }

signals:
    void added(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void add();

    signin::Session &m_session;
    QLineEdit *m_name;
    QPushButton *m_add;
    QPushButton *m_return;
};

class TFsydsz : public QDialog {
    Q_OBJECT
public:
    explicit TFsydsz(signin::Session &session, QWidget *parent = nullptr);

    kit::DataGrid *list() const { return m_list; }
    QCheckBox *issueAllBox() const { return m_issueAll; }
    QCheckBox *previewBox() const { return m_preview; }
    QCheckBox *shiftReportBox() const { return m_shiftReport; }
    QCheckBox *shiftAmountsBox() const { return m_shiftAmounts; }
    QComboBox *sizeList() const { return m_size; }
    QLineEdit *copiesField() const { return m_copies; }
    QLineEdit *leftField() const { return m_left; }
    QLineEdit *topField() const { return m_top; }
    QComboBox *readerList() const { return m_reader; }
    QComboBox *portList() const { return m_port; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *saveButton() const { return m_save; }
    TFtjsyd *addDialog() const { return m_addDialog; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Re-reads the list, the cursor on keepId (else the first row); the
    // controls are loaded again unless reload is false and the cursor stayed
    // on the cash point they show.
    void refresh(qint64 keepId = -1, bool reload = true);
    void loadCurrent();
    void save();
    void deleteCurrent();

    signin::Session &m_session;
    kit::DataGrid *m_list;
    QCheckBox *m_issueAll;
    QCheckBox *m_preview;
    QCheckBox *m_shiftReport;
    QCheckBox *m_shiftAmounts;
    QComboBox *m_size;
    QLineEdit *m_copies;
    QLineEdit *m_left;
    QLineEdit *m_top;
    QComboBox *m_reader;
    QComboBox *m_port;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_save;
    TFtjsyd *m_addDialog;
    // The cash point whose settings the controls show.
    qint64 m_loaded = -1;
};

} // namespace backdesk::settings
