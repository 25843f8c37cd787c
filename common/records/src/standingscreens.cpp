/*
 * Dialogs that ask for a reason and run the card standing changes, and CardActions, which checks
 * rights and status before it opens them. ReasonScreen holds the shared reason field, buttons and
 * keys. Tfgscz reports a loss and Tfsccz deletes an invalid card, and each ends in finish, which
 * shows the outcome, clears the reason, closes the dialog and calls the after-change callback.
 * CardActions owns one dialog of each kind, sets the card on it before showing it, gives both the
 * same callback, and restores a lost card itself after a yes or no question.
 */
#include "records/standingscreens.h"

#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace records {

namespace {

// The longest reason kept: what the lists showing it hold.
constexpr int reasonChars = 100;

QString denial(Desk desk, const char* front)
{
    // The front desk gets the caller's message; the back desk always gets the same general one.
    return desk == Desk::Front ? QString::fromUtf8(front) : QStringLiteral("您没有该权限，请联系管理员！！");
}

}  // namespace

ReasonScreen::ReasonScreen(const signin::Session& session, Desk desk, const QString& caption, const QString& prompt,
                           QWidget* parent)
    : QDialog(parent), session_(session), desk_(desk)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt, this));
    reason_ = new QLineEdit(this);
    // The caption drops the first three characters and the final colon of the prompt, which leaves
    // the names shown.
    kit::limitText(reason_, reasonChars, prompt.mid(3).chopped(1));  // "失效原因", "删除原因"
    layout->addWidget(reason_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    for (QPushButton* b : {ok_, back_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    resize(360, 120);

    auto* keys = new kit::KeyRouter(this);
    keys->onEnter(reason_, ok_);
    keys->bindEscape(back_);
    keys->bindClose(back_);
    // The lambda makes a virtual call, so each subclass's own confirm runs.
    connect(ok_, &QPushButton::clicked, this, [this] { confirm(); });
    // Leaving with 返回 clears the reason, so the next opening starts empty.
    connect(back_, &QPushButton::clicked, this, [this] {
        reason_->clear();
        reject();
    });
}

Actor ReasonScreen::actor() const
{
    return {desk_, session_.current.name(), session_.computer};
}

void ReasonScreen::finish(Standing result, const QString& done)
{
    // Any result other than Done shows the standard status-changed text; the dialog closes either
    // way.
    kit::info(this, result == Standing::Done ? done : textStatusChanged());
    reason_->clear();
    accept();
    if (after_)
        after_();
}

Tfgscz::Tfgscz(const signin::Session& session, Desk desk, QWidget* parent)
    : ReasonScreen(session, desk, QStringLiteral("挂失会员卡"), QStringLiteral("请输入失效原因："), parent)
{
}

void Tfgscz::confirm()
{
    // The reason is trimmed first, so a reason of only spaces is refused.
    const QString reason = reason_->text().trimmed();
    if (reason.isEmpty()) {
        kit::info(this, QStringLiteral("挂失原因不能为空，请输入。。。。"));
        reason_->setFocus();
        return;
    }
    Standing result = Standing::StatusChanged;
    // When the call fails, the dialog stays open with the reason kept; result starts as
    // StatusChanged and is overwritten only by a completed call.
    if (!kit::guard(this, [&] { result = reportLoss(session_.store, actor(), card_.ownNumber, reason); }))
        return;
    finish(result, QStringLiteral("会员") + card_.ownNumber + QStringLiteral("挂失已成功，该卡停止使用！"));
}

Tfsccz::Tfsccz(const signin::Session& session, Desk desk, QWidget* parent)
    : ReasonScreen(session, desk, QStringLiteral("删除失效卡"), QStringLiteral("请输入删除原因："), parent)
{
}

void Tfsccz::confirm()
{
    const QString reason = reason_->text().trimmed();
    if (reason.isEmpty()) {
        kit::info(this, QStringLiteral("删除原因不能为空，请输入。。。。"));
        reason_->setFocus();
        return;
    }
    // The yes or no question comes only after the reason has passed its check.
    if (!kit::ask(this, QStringLiteral("删除操作后将不能恢复，您确认要删除此会员卡吗？")))
        return;
    Standing result = Standing::StatusChanged;
    // The exception is caught here rather than through kit::guard so the message can say what
    // stayed unchanged. The commit is deleteLocked's last step, so any throw comes before it.
    try {
        result = deleteInvalidCard(session_.store, actor(), card_.ownNumber, card_.cardNumber, reason);
    } catch (const std::exception& e) {
        // Nothing was changed: the screen stays open with the reason typed.
        kit::info(this, QStringLiteral("删除失败，会员资料、流水和历史记录均未改动。\n") + QString::fromUtf8(e.what()));
        return;
    }
    finish(result, QStringLiteral("会员") + card_.ownNumber + QStringLiteral("删除成功！"));
}

CardActions::CardActions(const signin::Session& session, Desk desk, QWidget* parent)
    : QObject(parent), session_(session), desk_(desk)
{
    // Both dialogs have the same parent widget as CardActions, not CardActions itself, which is
    // only a QObject.
    loss_ = new Tfgscz(session, desk, parent);
    deletion_ = new Tfsccz(session, desk, parent);
}

QWidget* CardActions::parentWidget() const
{
    return qobject_cast<QWidget*>(parent());
}

void CardActions::setAfterChange(std::function<void()> after)
{
    // The callback is kept for restore and copied into both dialogs.
    after_ = after;
    loss_->setAfterChange(after);
    deletion_->setAfterChange(after);
}

void CardActions::lossOrRestore(const CardRow& row)
{
    // An empty own number means no row is chosen, so nothing happens.
    if (row.ownNumber.isEmpty())
        return;
    if (!signin::gate(parentWidget(), session_.current, QStringLiteral("会员卡挂失"),
                      denial(desk_, "对不起，您没有会员卡挂失的权限，请联系管理员！！")))
        return;
    // A normal card opens the loss dialog, and a lost card is restored; any other status does
    // nothing after the rights check.
    if (row.status == stateNormal) {
        loss_->setCard(row);
        loss_->reasonField()->setFocus();
        kit::openModal(loss_);
    } else if (row.status == stateLost) {
        restore(row);
    }
}

void CardActions::deleteInvalid(const CardRow& row)
{
    if (row.ownNumber.isEmpty())
        return;
    const QString right = desk_ == Desk::Front ? QStringLiteral("前台删除失效卡") : QStringLiteral("后台删除失效卡");
    if (!signin::gate(parentWidget(), session_.current, right,
                      denial(desk_, "对不起，您没有删除失效卡的权限，请联系管理员！！")))
        return;
    // Rights are checked before status, so a user without the right is refused even for a card
    // that could not be deleted.
    if (row.status != stateLost && row.status != stateExpired)
        return;
    deletion_->setCard(row);
    // At the front desk the dialog is shown without blocking; at the back desk it opens through
    // kit::openModal.
    if (desk_ == Desk::Front) {
        // Shown without waiting, the cashier types the reason at once.
        deletion_->show();
        deletion_->raise();
        deletion_->activateWindow();
        deletion_->reasonField()->setFocus();
    } else {
        deletion_->reasonField()->setFocus();
        kit::openModal(deletion_);
    }
}

void CardActions::restore(const CardRow& row)
{
    QWidget* parent = parentWidget();
    // Nothing happens unless the user answers yes; a failed call returns before any message or
    // callback.
    if (!kit::ask(parent, QStringLiteral("您真的要恢复此会员卡吗？")))
        return;
    Standing result = Standing::StatusChanged;
    const Actor by{desk_, session_.current.name(), session_.computer};
    if (!kit::guard(parent, [&] { result = restoreCard(session_.store, by, row.ownNumber); }))
        return;
    if (result == Standing::Done)
        kit::info(parent, row.ownNumber + QStringLiteral("会员卡恢复成功，正常使用！"));
    else
        kit::info(parent, textStatusChanged());
    if (after_)
        after_();
}

}  // namespace records
