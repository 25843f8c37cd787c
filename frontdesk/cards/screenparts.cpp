/*
 * Helpers shared by the card-operation dialogs: an amount field that carries its caption, a
 * focus-out watch, parsers for typed amounts and counts, an operation runner, receipt prefill and
 * builders for widgets and layout. Every parser passes the text to store::parseAmount or
 * store::parseCount and turns a store::ConversionError into an empty optional. The silent forms
 * pass an empty caption. The typed forms pass the field's caption, show the error's message and
 * put the focus back. runOperation turns refusals and store errors into messages in the same way,
 * so a screen only checks whether a result came back.
 */
#include "screenparts.h"
#include "records/nameops.h"

#include "deskops.h"

#include "kit/messages.h"
#include "store/money.h"
#include "store/query.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

namespace frontdesk::cards {

AmountEdit::AmountEdit(const QString& pattern, const QString& caption, QWidget* parent)
    : kit::MoneyEdit(pattern, parent), caption_(caption)
{
    // The object name is the caption, the same as makeTextField and makeButton give their widgets,
    // so the field can be found by that name.
    setObjectName(caption);
}

namespace {

// Parented to the watched field, so the watch is destroyed with it and no caller has to own or
// delete it.
class LeaveWatch : public QObject {
public:
    LeaveWatch(QWidget* field, std::function<void()> action) : QObject(field), action_(std::move(action))
    {
        // Because the filter sits on the field itself, it sees the FocusOut before the field's own
        // focus-out handling runs.
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // running_ blocks re-entry: a FocusOut that arrives on this field while the action is
        // still running, for example because the action moves the focus, is ignored.
        if (event->type() != QEvent::FocusOut || running_)
            return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        auto* field = static_cast<QWidget*>(watched);
        // Focus lost to a window activation or to a popup, or lost while the window is hidden,
        // does not run the action.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
            || !field->window()->isVisible())
            return false;
        running_ = true;
        action_();
        running_ = false;
        // Every path returns false, so the field still receives the FocusOut and handles it as
        // usual.
        return false;
    }

private:
    std::function<void()> action_;
    bool running_ = false;
};

}  // namespace

void onLeave(QWidget* field, std::function<void()> action)
{
    // No handle is returned. Calling this twice on one field installs two watches, and both
    // actions run.
    new LeaveWatch(field, std::move(action));
}

void focusLater(QWidget* field)
{
    // The QPointer turns null if the field is deleted before the timer fires, so the lambda never
    // touches a dead widget.
    QPointer<QWidget> guarded(field);
    // A zero-delay timer runs the lambda only after control returns to the event loop, which is
    // after the focus change now under way has finished.
    QTimer::singleShot(0, field, [guarded] {
        if (guarded && guarded->isVisible())
            guarded->setFocus(Qt::OtherFocusReason);
    });
}

std::optional<Cents> amountOf(const QString& text)
{
    try {
        return store::parseAmount(text, QString());
    } catch (const store::ConversionError&) {
        return std::nullopt;
    }
}

std::optional<qint64> countOf(const QString& text)
{
    try {
        return store::parseCount(text, QString());
    } catch (const store::ConversionError&) {
        return std::nullopt;
    }
}

// A nullopt never equals Cents(0), so text that does not parse counts as not zero: "abc" gives
// false and "0.00" gives true.
bool isZeroAmount(const QString& text) { return amountOf(text) == Cents(0); }
bool isZeroCount(const QString& text) { return countOf(text) == qint64(0); }

std::optional<Cents> typedAmount(QWidget* screen, AmountEdit* field)
{
    try {
        // Passing the caption lets the ConversionError message name the field that was wrong.
        return store::parseAmount(field->text(), field->caption());
    } catch (const store::ConversionError& e) {
        kit::info(screen, e.message());
        field->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
}

std::optional<qint64> typedCount(QWidget* screen, AmountEdit* field)
{
    try {
        return store::parseCount(field->text(), field->caption());
    } catch (const store::ConversionError& e) {
        kit::info(screen, e.message());
        field->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
}

OpContext opContext(MemberDesk& desk)
{
    // The fourth member of OpContext is left value-initialised by {}.
    return {desk.store(), desk.operatorName(), desk.cashPoint(), {}};
}

std::optional<OpResult> runOperation(QWidget* screen, const std::function<OpResult()>& operation,
                                     const std::function<void(const Refused&)>& onRefused)
{
    try {
        // Refused is caught before store::Error, so a refusal always reaches onRefused. Exceptions
        // of any other type are not caught here and propagate.
        return operation();
    } catch (const Refused& e) {
        kit::info(screen, e.message());
        // onRefused defaults to an empty function, and an empty one is skipped.
        if (onRefused)
            onRefused(e);
    } catch (const store::Error& e) {
        // The transaction has been rolled back: nothing of the operation stays.
        kit::info(screen, e.message());
    }
    // Reached only after one of the two handlers has shown its message.
    return std::nullopt;
}

QString memberText(const QSqlRecord& row, const char* column)
{
    // The column name is converted from a UTF-8 literal, which matches the Chinese column names
    // callers pass.
    return row.value(QString::fromUtf8(column)).toString().trimmed();
}

QString memberMoney(const QSqlRecord& row, const char* column)
{
    // The stored text goes through storedMoney into Cents and back out through moneyText, so the
    // result is in the display form.
    return store::moneyText(store::storedMoney(memberText(row, column)));
}

Receipt receiptOf(MemberDesk& desk, ReceiptLayout layout, const QString& title, const OpResult& result)
{
    Receipt r;
    r.layout = layout;
    r.title = title;
    r.header = desk.receiptHeader();
    r.cashier = desk.operatorName();
    // The serial number of the operation's result, written as decimal text.
    r.id = QString::number(result.serial);
    r.time = store::receiptTime(store::nowText());
    // The own number comes from the row the operation returned, not from the panel, so the receipt
    // matches what was written.
    r.ownNumber = memberText(result.member, "自编号");
    return r;
}

void loadPaymentMethods(store::Store& store, QComboBox* box)
{
    // Clearing first means calling this again replaces the list instead of adding to it.
    box->clear();
    kit::guard(box, [&] { box->addItems(::records::paymentMethodNames(store)); });
    // Because the box is editable, the text shows even when no payment method named 现金 is in the
    // list.
    box->setEditText(QStringLiteral("现金"));
}

QLabel* makeLargeDisplay(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("display"));
    QFont f = label->font();
    f.setPointSize(28);
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(220);
    label->setStyleSheet(QStringLiteral("color: #c00000;"));
    return label;
}

QLabel* makeHint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLineEdit* makeTextField(const QString& caption, bool readOnly, QWidget* parent, int maxChars)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(caption);
    f->setReadOnly(readOnly);
    // Read-only fields get no length limit.
    if (!readOnly)
        kit::limitText(f, maxChars, caption);
    return f;
}

QPushButton* makeButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    return b;
}

void layOutScreen(QDialog* screen, QLabel* display, DisplayAt where, const QList<FormRow>& rows,
                  const QStringList& hints, QPushButton* ok, QPushButton* back)
{
    auto* form = new QFormLayout;
    for (const FormRow& r : rows) {
        // A row without a note adds the field directly. A row with a note puts the field and a
        // label for the note in one horizontal line.
        if (r.note.isEmpty()) {
            form->addRow(r.caption, r.field);
            continue;
        }
        auto* row = new QHBoxLayout;
        row->addWidget(r.field);
        row->addWidget(new QLabel(r.note, screen));
        form->addRow(r.caption, row);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(back);
    // Constructing the layout with screen as parent installs it as the dialog's layout, so this is
    // called once per dialog.
    auto* layout = new QVBoxLayout(screen);
    // With no display, where is ignored.
    if (!display) {
        layout->addLayout(form);
    } else if (where == DisplayAt::Above) {
        layout->addWidget(display);
        layout->addLayout(form);
    } else {
        // Beside puts the form on the left and the display on its right.
        auto* top = new QHBoxLayout;
        top->addLayout(form);
        top->addWidget(display);
        layout->addLayout(top);
    }
    for (const QString& h : hints)
        layout->addWidget(makeHint(h, screen));
    layout->addLayout(buttons);
}

}  // namespace frontdesk::cards
