/*
 * Card swap dialog. open() keeps the member row id and shows the screen. confirm() requires both
 * fields, then runs swapCard through records::attempt with the desk's writer. A result carrying
 * refusals points the operator at the taken card or own number. Success hides the dialog, clears
 * the fields, returns focus to the desk's card-number field and emits swapped. back() hides and
 * clears without writing.
 */
#include "tfhkcz.h"

#include "recordops.h"
#include "recordparts.h"
#include "screenparts.h"

#include "kit/keys.h"
#include "kit/messages.h"

#include <QLineEdit>
#include <QPushButton>

namespace frontdesk {

Tfhkcz::Tfhkcz(MemberDesk &desk, QWidget *parent) : QDialog(parent), desk_(desk)
{
    setWindowTitle(QStringLiteral("会员换卡操作"));
    card_ = cards::makeTextField(QStringLiteral("新卡号"), false, this);
    own_ = cards::makeTextField(QStringLiteral("自编号"), false, this);
    ok_ = cards::makeButton(QStringLiteral("确定"), this);
    back_ = cards::makeButton(QStringLiteral("返回"), this);
    // With auto-default off, Enter does not press whichever button has focus; the KeyRouter below
    // decides what Enter does.
    for (QPushButton *b : {ok_, back_})
        b->setAutoDefault(false);
    cards::layOutScreen(this, nullptr, cards::DisplayAt::Above,
                        {{QStringLiteral("新卡号"), card_}, {QStringLiteral("自编号"), own_}},
                        {QStringLiteral("新的自编号必须输入，在输入后直接回车确认就可以了。")}, ok_, back_);
    connect(ok_, &QPushButton::clicked, this, &Tfhkcz::confirm);
    connect(back_, &QPushButton::clicked, this, &Tfhkcz::back);
    auto *keys = new kit::KeyRouter(this);
    keys->setEnterOrder({card_, own_}, ok_);
    keys->bindEscape(back_);
    keys->bindClose(back_);
}

void Tfhkcz::open(const QString &id, const QString &ownNumber)
{
    id_ = id;
    setWindowTitle(QStringLiteral("会员") + ownNumber + QStringLiteral("换卡操作"));
    show();
    raise();
    activateWindow();
    card_->setFocus(Qt::OtherFocusReason);
}

void Tfhkcz::confirm()
{
    if (card_->text().trimmed().isEmpty()) {
        kit::info(this, textSwapNoCard());
        card_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (own_->text().trimmed().isEmpty()) {
        kit::info(this, textSwapNoOwn());
        own_->setFocus(Qt::OtherFocusReason);
        return;
    }
    SwapResult result;
    // result is read only when attempt returns true, which means swapCard returned without
    // throwing.
    if (!records::attempt(this, [&] { result = swapCard(records::writerOf(desk_), id_, card_->text(), own_->text()); }))
        return;
    if (!result.refusals.isEmpty()) {
        // Both flags can be set at once: each shows its message, and the own-number field ends up
        // with focus because it is set last.
        if (result.cardTaken) {
            kit::info(this, textCardTaken());
            card_->setFocus(Qt::OtherFocusReason);
        }
        if (result.ownTaken) {
            kit::info(this, textOwnTaken());
            own_->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    hide();
    clearFields();
    desk_.focusCardNumber();
    emit swapped();
}

void Tfhkcz::back()
{
    hide();
    clearFields();
}

void Tfhkcz::clearFields()
{
    card_->clear();
    own_->clear();
}

} // namespace frontdesk
