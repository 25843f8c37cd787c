#pragma once
// The card record modification ("卡信息修改"): corrects the holder's data of
// the card in the member screen's card-number field. Money, counts and the
// card type are shown but not changed; the expiry date only by an operator
// holding 修改会员卡到期时间.
#include "desk.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace records {
class IdNumberEdit;
}

namespace frontdesk {

class Tfkxxxg : public QDialog {
    Q_OBJECT
public:
    explicit Tfkxxxg(MemberDesk &desk, QWidget *parent = nullptr);

    // A field by its caption ("客人姓名", "有效时间", "充值付款方式" ...).
    QWidget *field(const QString &caption) const;
    QPushButton *okButton() const { return ok_; }
    QPushButton *backButton() const { return back_; }

    // Reads the card of the card-number field into the fields (done on showing).
    void load();
    // 确定(F1).
    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void back();

    MemberDesk &desk_;
    QString card_;
    QString storedExpiry_;
    bool expiryTouched_ = false;

    QLineEdit *type_;
    QDateEdit *expiry_;
    QLineEdit *name_;
    QComboBox *sex_;
    QLineEdit *own_;
    QLineEdit *method_;
    QLineEdit *amount_;
    QLineEdit *gift_;
    QLineEdit *uses_;
    QLineEdit *cardAmount_;
    QLineEdit *mobile_;
    ::records::IdNumberEdit *idNumber_;
    QComboBox *month_;
    QComboBox *day_;
    QComboBox *verification_;
    QCheckBox *sms_;
    QLineEdit *company_;
    QLineEdit *phone_;
    QLineEdit *address_;
    QLineEdit *remark_;
    QPushButton *ok_;
    QPushButton *back_;
};

} // namespace frontdesk
