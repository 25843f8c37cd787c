#pragma once
// The card swap ("会员换卡操作"): gives the member record chosen in the member
// search list a new card number and own number; the card's journal and
// return visits move with it. Shown without waiting.
#include "desk.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace frontdesk {

class Tfhkcz : public QDialog {
    Q_OBJECT
public:
    explicit Tfhkcz(MemberDesk &desk, QWidget *parent = nullptr);

    // Shows the screen for member row `id`, whose own number is `ownNumber`.
    void open(const QString &id, const QString &ownNumber);

    QLineEdit *cardField() const { return card_; }
    QLineEdit *ownField() const { return own_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *backButton() const { return back_; }

    void confirm();

signals:
    // The swap was written; the search list reads its rows again.
    void swapped();

private:
    void back();
    void clearFields();

    MemberDesk &desk_;
    QString id_;
    QLineEdit *card_;
    QLineEdit *own_;
    QPushButton *ok_;
    QPushButton *back_;
};

} // namespace frontdesk
