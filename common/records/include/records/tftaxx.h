// The member record view (Tftaxx): one member record in full. At the front
// desk a read-only view opened by own number; in the back office the place
// where the record is edited, opened by card number, with the card's return
// visits on a second tab.
//
//     records::Tftaxx view(session, records::Desk::Back, this);
//     view.setAfterSave([this] { requery(); });
//     if (view.openCard(cardNumber)) kit::openModal(&view);
#pragma once

#include "records/memberrecord.h"
#include "records/standing.h"
#include "signin/operator.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kit {
class DataGrid;
}

namespace records {

class IdNumberEntry;

class Tftaxx : public QDialog {
    Q_OBJECT
public:
    Tftaxx(const signin::Session& session, Desk desk, QWidget* parent = nullptr);

    // Front desk: fills the view from the record with that own number.
    // Returns false (nothing shown) when the reading failed.
    bool openOwnNumber(const QString& ownNumber);
    // Back office: fills the view from the record with that card number.
    // Returns false when the record cannot be shown (message given).
    bool openCard(const QString& cardNumber);

    // Back office: 修改.
    void save();
    // Called after a save (re-run the browser's list).
    void setAfterSave(std::function<void()> after) { after_ = std::move(after); }

    // The field with that caption ("会员类型", "失效人", ...); for tests.
    QWidget* field(const QString& caption) const { return fields_.value(caption); }
    QString fieldText(const QString& caption) const;
    QCheckBox* smsBox() const { return sms_; }
    QCheckBox* auditedBox() const { return audited_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* backButton() const { return back_; }
    QTabWidget* tabs() const { return tabs_; }
    kit::DataGrid* visits() const { return visits_; }
    void loadVisits();

private:
    void buildFront();
    void buildBack();
    QLineEdit* readOnly(const QString& caption);
    void fillBack(const QSqlRecord& member);

    const signin::Session& session_;
    Desk desk_;
    std::function<void()> after_;
    QHash<QString, QWidget*> fields_;
    QString cardNumber_;
    QString storedExpiry_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* back_ = nullptr;
    // Back office controls.
    QComboBox* type_ = nullptr;
    QDateEdit* expiry_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* sex_ = nullptr;
    QLineEdit* ownNumber_ = nullptr;
    QLineEdit* idNumber_ = nullptr;
    QComboBox* month_ = nullptr;
    QComboBox* day_ = nullptr;
    QComboBox* verification_ = nullptr;
    QLineEdit* mobile_ = nullptr;
    QLineEdit* company_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* lossReason_ = nullptr;
    QLineEdit* remarks_ = nullptr;
    QCheckBox* sms_ = nullptr;
    QCheckBox* audited_ = nullptr;
    kit::DataGrid* visits_ = nullptr;
    IdNumberEntry* idEntry_ = nullptr;
};

}  // namespace records
