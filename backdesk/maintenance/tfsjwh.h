#pragma once
// TFsjwh: the maintenance screen: the receipt header of the system-parameter
// row (first tab) and the data operations (tab "数据维护"): backup and
// restore of the member data, serial reset and clearing old journal rows.
#include "signin/operator.h"

#include "store/backup.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kit {
class DateEdit;
}

namespace backdesk::settings {
class TFmmk;
}

namespace backdesk::maintenance {

class TFsjwh : public QDialog {
    Q_OBJECT
public:
    explicit TFsjwh(signin::Session &session, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *chineseNameField() const { return m_chineseName; }
    QLineEdit *englishNameField() const { return m_englishName; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *addressField() const { return m_address; }
    QLineEdit *hourField() const { return m_hour; }
    QLineEdit *sloganField() const { return m_slogan; }
    QPushButton *saveHeaderButton() const { return m_saveHeader; }
    QPushButton *backupButton() const { return m_backup; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *clearButton() const { return m_clear; }
    kit::DateEdit *clearDate() const { return m_clearDate; }
    QPushButton *returnButton() const { return m_return; }
    // The header's picture and its small companion: both open the lock.
    QToolButton *headerPicture() const { return m_picture; }
    QToolButton *smallPicture() const { return m_smallPicture; }
    settings::TFmmk *lock() const { return m_lock; }

    // Runs long work (a copy, deleting journal rows) with a progress box that
    // can cancel it. Tests replace it to drive the progress themselves.
    using CopyRunner = std::function<store::CopyResult(const QString &label,
                                                       const std::function<store::CopyResult(const store::CopyProgress &)> &work)>;
    void setCopyRunner(CopyRunner runner) { m_runCopy = std::move(runner); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeaderTab();
    QWidget *buildDataTab();
    void loadHeader();
    void saveHeader();
    void backup();
    void restore();
    void reset();
    void clear();
    store::CopyResult runWithProgress(const QString &label,
                                      const std::function<store::CopyResult(const store::CopyProgress &)> &work);

    signin::Session &m_session;
    QTabWidget *m_tabs;
    QLineEdit *m_chineseName;
    QLineEdit *m_englishName;
    QLineEdit *m_phone;
    QLineEdit *m_address;
    QLineEdit *m_hour;
    QLineEdit *m_slogan;
    QPushButton *m_saveHeader;
    QPushButton *m_backup;
    QPushButton *m_reset;
    QPushButton *m_restore;
    QPushButton *m_clear;
    kit::DateEdit *m_clearDate;
    QPushButton *m_return;
    QToolButton *m_picture;
    QToolButton *m_smallPicture;
    settings::TFmmk *m_lock;
    CopyRunner m_runCopy;
};

} // namespace backdesk::maintenance
