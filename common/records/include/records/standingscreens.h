// The loss screen (Tfgscz, "挂失会员卡"), the deletion screen (Tfsccz,
// "删除失效卡") and the entries of a member list that lead to them or to the
// restore, built into both programs.
//
//     records::CardActions actions(session, records::Desk::Back, this);
//     actions.setAfterChange([this] { requery(); });
//     actions.lossOrRestore({row.text("自编号"), row.text("卡号"), row.text("状态")});
//     actions.deleteInvalid({...});
#pragma once

#include "records/standing.h"
#include "signin/operator.h"

#include <QDialog>
#include <QObject>

#include <functional>

class QLineEdit;
class QPushButton;

namespace records {

// The current row of a member list as the entries need it.
struct CardRow {
    QString ownNumber;   // 自编号
    QString cardNumber;  // 卡号
    QString status;      // 状态 as the list shows it
};

// One reason field under a prompt with 确定 and 返回; the base of both screens.
class ReasonScreen : public QDialog {
    Q_OBJECT
public:
    QLineEdit* reasonField() const { return reason_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* backButton() const { return back_; }
    // The card the screen works on.
    const CardRow& card() const { return card_; }
    // Called after the screen changed the card or found it changed (re-run
    // the list, focus the card number).
    void setAfterChange(std::function<void()> after) { after_ = std::move(after); }
    void setCard(const CardRow& card) { card_ = card; }

protected:
    ReasonScreen(const signin::Session& session, Desk desk, const QString& caption, const QString& prompt,
                 QWidget* parent);
    virtual void confirm() = 0;
    // Tells the outcome (`done`, or that the status changed), closes the
    // screen, empties the reason and calls the after-change action.
    void finish(Standing result, const QString& done);
    Actor actor() const;

    const signin::Session& session_;
    Desk desk_;
    CardRow card_;
    std::function<void()> after_;
    QLineEdit* reason_;
    QPushButton* ok_;
    QPushButton* back_;
};

// 挂失会员卡: the reason of the loss.
class Tfgscz : public ReasonScreen {
    Q_OBJECT
public:
    Tfgscz(const signin::Session& session, Desk desk, QWidget* parent = nullptr);

protected:
    void confirm() override;
};

// 删除失效卡: the reason of the deletion; asks before deleting.
class Tfsccz : public ReasonScreen {
    Q_OBJECT
public:
    Tfsccz(const signin::Session& session, Desk desk, QWidget* parent = nullptr);

protected:
    void confirm() override;
};

// The entries of a member list: each checks the operator's right, then the
// row's status, and opens the screen or restores the card. A row without an
// own number, or in a status the entry does not serve, makes it do nothing.
class CardActions : public QObject {
    Q_OBJECT
public:
    CardActions(const signin::Session& session, Desk desk, QWidget* parent);

    // Re-runs the list (and at the front desk focuses the card number) after a change.
    void setAfterChange(std::function<void()> after);

    // "挂失/恢复": the loss screen for a normal card, the restore for a lost one.
    void lossOrRestore(const CardRow& row);
    // "删除失效卡": the deletion screen for a lost or expired card.
    void deleteInvalid(const CardRow& row);
    // The restore of a lost card: asks, restores, tells, re-runs the list.
    void restore(const CardRow& row);

    Tfgscz* lossScreen() const { return loss_; }
    Tfsccz* deletionScreen() const { return deletion_; }

private:
    QWidget* parentWidget() const;

    const signin::Session& session_;
    Desk desk_;
    std::function<void()> after_;
    Tfgscz* loss_;
    Tfsccz* deletion_;
};

}  // namespace records
