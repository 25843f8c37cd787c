/*
 * Payment-method correction dialog. takeRow fills it with a journal row's serial, amount and
 * method. Each non-spontaneous show refills the method list from the store and keeps the typed
 * text. confirm sends serial, method and remark to correctPaymentMethod through records::attempt
 * with the desk's writer. Success hides the dialog, refocuses the desk's card number and reloads
 * its journal; a refusal puts focus back on the method box.
 */
#include "tfxgfkfs.h"
#include "records/nameops.h"

#include "deskops.h"

#include "recordparts.h"
#include "screenparts.h"

#include "kit/keys.h"
#include "kit/messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace frontdesk {

Tfxgfkfs::Tfxgfkfs(MemberDesk &desk, QWidget *parent) : QDialog(parent), desk_(desk)
{
    setWindowTitle(QStringLiteral("修改付款方式"));
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("付款方式"));
    method_->setEditable(true);
    remark_ = cards::makeTextField(QStringLiteral("备注说明"), false, this);
    amount_ = cards::makeTextField(QStringLiteral("充值金额"), true, this);
    // Amount and serial show the chosen row but cannot be edited; the serial is what confirm sends
    // to identify the row.
    amount_->setEnabled(false);
    serial_ = cards::makeTextField(QStringLiteral("流水号"), true, this);
    serial_->setEnabled(false);
    ok_ = cards::makeButton(QStringLiteral("确定"), this);
    back_ = cards::makeButton(QStringLiteral("返回"), this);
    for (QPushButton *b : {ok_, back_})
        b->setAutoDefault(false);
    cards::layOutScreen(this, nullptr, cards::DisplayAt::Above,
                        {{QStringLiteral("付款方式"), method_},
                         {QStringLiteral("备注说明"), remark_},
                         {QStringLiteral("充值金额"), amount_},
                         {QStringLiteral("流水号"), serial_}},
                        {QStringLiteral("充值的时候由于操作错误或者客人原因导致付款方式错误在此修改。"),
                         QStringLiteral("请尽量说明照成错误的原因，以便用以统计。")},
                        ok_, back_);

    connect(ok_, &QPushButton::clicked, this, &Tfxgfkfs::confirm);
    connect(back_, &QPushButton::clicked, this, &Tfxgfkfs::back);
    auto *keys = new kit::KeyRouter(this);
    keys->setEnterOrder({method_, remark_}, ok_);
    keys->bindEscape(back_);
    keys->bindClose(back_);
}

void Tfxgfkfs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // clear() also empties the edit text, so the text is saved first and put back after the names
    // are added.
    const QString typed = method_->currentText();
    method_->clear();
    kit::guard(this, [&] { method_->addItems(::records::paymentMethodNames(desk_.store())); });
    method_->setEditText(typed);
}

void Tfxgfkfs::takeRow(const QString &serial, const QString &amount, const QString &method)
{
    serial_->setText(serial);
    amount_->setText(amount);
    // setEditText shows the row's method even when it is not among the listed names.
    method_->setEditText(method);
    method_->setFocus(Qt::OtherFocusReason);
}

void Tfxgfkfs::confirm()
{
    // For an editable box, currentText is the edit text, so a typed method that is not in the list
    // is sent as typed.
    const QString method = method_->currentText();
    const bool done = records::attempt(this, [&] {
        correctPaymentMethod(records::writerOf(desk_), serial_->text(), method, remark_->text());
    }, [this](const Refused &) { method_->setFocus(Qt::OtherFocusReason); });
    if (!done)
        return;
    // The remark stays for the next use of the screen.
    hide();
    desk_.focusCardNumber();
    desk_.reloadJournal();
}

void Tfxgfkfs::back()
{
    hide();
    desk_.focusCardNumber();
}

} // namespace frontdesk
