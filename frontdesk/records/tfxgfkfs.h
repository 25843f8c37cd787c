#pragma once
// The payment-method correction ("修改付款方式"): rewrites the payment method
// of one recharge row of the member screen's journal, flags it "修改" and
// logs the change. Shown without waiting, opened from the journal grid.
#include "desk.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace frontdesk {

class Tfxgfkfs : public QDialog, public JournalRowScreen {
    Q_OBJECT
public:
    explicit Tfxgfkfs(MemberDesk &desk, QWidget *parent = nullptr);

    // The row to correct: its serial number, amount and current method.
    void takeRow(const QString &serial, const QString &amount, const QString &method) override;

    QComboBox *methodField() const { return method_; }
    QLineEdit *remarkField() const { return remark_; }
    QLineEdit *serialField() const { return serial_; }
    QLineEdit *amountField() const { return amount_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *backButton() const { return back_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();
    void back();

    MemberDesk &desk_;
    QComboBox *method_;
    QLineEdit *remark_;
    QLineEdit *amount_;
    QLineEdit *serial_;
    QPushButton *ok_;
    QPushButton *back_;
};

} // namespace frontdesk
