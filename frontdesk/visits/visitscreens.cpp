/*
 * Builds the two return-visit dialogs on one VisitScreen base, which creates the six fields and
 * two buttons and lays them out under two hint lines. Tftjhf refills itself whenever code shows
 * it: it takes the desk's card number, the member's name, the operator and the current time, and
 * on 确定 adds a visit for the card it read at that moment. Tfxghfjl is filled by open from a stored
 * visit id, and on 确定 it changes that visit. After a successful save both accept, the desk's visit
 * list is reloaded, and a failed save leaves the dialog open with what was typed.
 */
#include "visitscreens.h"
#include "utext.h"

#include "recordops.h"
#include "recordparts.h"
#include "screenparts.h"

#include "kit/keys.h"
#include "kit/messages.h"
#include "store/query.h"
#include "store/textforms.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace frontdesk {

namespace {

QDateTimeEdit *timePicker(const QString &caption, QWidget *parent)
{
    auto *t = new QDateTimeEdit(parent);
    // The caption becomes the object name, so each picker can be found by it.
    t->setObjectName(caption);
    t->setDisplayFormat(QLatin1String(store::dateTimeFormat));
    t->setCalendarPopup(true);
    return t;
}

} // namespace

VisitScreen::VisitScreen(MemberDesk &desk, const QString &title, bool nameReadOnly, QWidget *parent)
    : QDialog(parent), desk_(desk)
{
    setWindowTitle(title);
    name_ = cards::makeTextField(u("客户姓名"), nameReadOnly, this);
    visited_ = timePicker(u("回访时间"), this);
    content_ = new QPlainTextEdit(this);
    content_->setObjectName(u("回访情况"));
    // Tab moves to the next field instead of typing a tab character, so the field order can be
    // walked by keyboard.
    content_->setTabChangesFocus(true);
    attitude_ = cards::makeTextField(u("客人态度"), false, this);
    visitor_ = cards::makeTextField(u("回访人"), false, this);
    next_ = timePicker(u("再次联络时间"), this);
    ok_ = cards::makeButton(u("确定"), this);
    back_ = cards::makeButton(u("返回"), this);
    // Neither button is auto-default, so Enter is left to the KeyRouter bindings instead of
    // pressing a button.
    for (QPushButton *b : {ok_, back_})
        b->setAutoDefault(false);
    cards::layOutScreen(this, nullptr, cards::DisplayAt::Above,
                        {{u("客户姓名"), name_},
                         {u("回访时间"), visited_},
                         {u("回访情况"), content_},
                         {u("客人态度"), attitude_},
                         {u("回访人"), visitor_},
                         {u("再次联络时间"), next_}},
                        {u("再这里输入会员的回访信息，以便于会员回访查询。"),
                         u("请尽量输入完整的回访信息，以及再联络时间，方便进行跟踪。")},
                        ok_, back_);
}

// A new visit ------------------------------------------------------------------

Tftjhf::Tftjhf(MemberDesk &desk, QWidget *parent) : VisitScreen(desk, u("添加回访"), true, parent)
{
    connect(ok_, &QPushButton::clicked, this, &Tftjhf::confirm);
    connect(back_, &QPushButton::clicked, this, &Tftjhf::back);
    auto *keys = new kit::KeyRouter(this);
    keys->onEnter(visited_, [this] { content_->setFocus(Qt::TabFocusReason); });
    // Enter in the attitude field presses 确定 directly, passing over the visitor and next-contact
    // fields.
    keys->onEnter(attitude_, ok_);
    keys->bindEscape(back_);
    keys->bindClose(back_);
}

void Tftjhf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restore, and keeps what was
    // typed. Only a show started by code resets the fields.
    if (event->spontaneous())
        return;
    // The card is fixed at show time, and confirm saves against this card even if the desk's
    // card-number field changes while the dialog is open.
    card_ = desk_.cardNumber();
    name_->clear();
    kit::guard(this, [&] {
        const QSqlRecord member = memberRow(desk_.store(), card_);
        // An unknown card leaves the name empty. In this screen the name field is read-only, so it
        // cannot be typed in.
        if (!member.isEmpty())
            name_->setText(store::fieldText(member, u("姓名")));
    });
    const QDateTime now = QDateTime::currentDateTime();
    visited_->setDateTime(now);
    visitor_->setText(desk_.operatorName());
    // The next contact defaults to seven days after the moment the screen was shown.
    next_->setDateTime(now.addDays(7));
    visited_->setFocus(Qt::OtherFocusReason);
}

void Tftjhf::confirm()
{
    Visit v;
    v.name = name_->text();
    v.visitedAt = visited_->dateTime();
    v.content = content_->toPlainText();
    v.attitude = attitude_->text();
    v.visitor = visitor_->text();
    v.nextContact = next_->dateTime();
    // When the save fails, attempt returns false and the dialog stays open with its fields
    // unchanged.
    if (!records::attempt(this, [&] { addVisit(records::writerOf(desk_), card_, v); }))
        return;
    // Only attitude and content are cleared, because the name, the times and the visitor are set
    // again on the next show.
    clearTexts();
    accept();
    desk_.reloadVisits();
}

void Tftjhf::back()
{
    clearTexts();
    reject();
    // Focus goes back to the desk's card-number field after the dialog closes.
    desk_.focusCardNumber();
}

void Tftjhf::clearTexts()
{
    attitude_->clear();
    content_->clear();
}

// The change of a visit ------------------------------------------------------------

Tfxghfjl::Tfxghfjl(MemberDesk &desk, QWidget *parent) : VisitScreen(desk, u("修改回访记录"), false, parent)
{
    connect(ok_, &QPushButton::clicked, this, &Tfxghfjl::confirm);
    connect(back_, &QPushButton::clicked, this, [this] { reject(); });
    auto *keys = new kit::KeyRouter(this);
    keys->onEnter(visited_, [this] { content_->setFocus(Qt::TabFocusReason); });
    keys->setEnterOrder({attitude_, visitor_, next_}, ok_);
    keys->bindEscape(back_);
    keys->bindClose(back_);
}

void Tfxghfjl::open(const QString &id)
{
    Visit v;
    // The failure is reported against the parent, because this dialog is not shown yet.
    const bool read = records::attempt(parentWidget(), [&] { v = readVisit(desk_.store(), id); });
    if (!read)
        return;
    // id_ is set only after a successful read, so a failed open leaves the earlier id and fields
    // as they were.
    id_ = id;
    name_->setText(v.name);
    visited_->setDateTime(v.visitedAt);
    content_->setPlainText(v.content);
    attitude_->setText(v.attitude);
    visitor_->setText(v.visitor);
    next_->setDateTime(v.nextContact);
    visited_->setFocus(Qt::OtherFocusReason);
    kit::openModal(this);
}

void Tfxghfjl::confirm()
{
    // v.name is left unset here, so edits to the name field are not passed to changeVisit.
    Visit v;
    v.visitedAt = visited_->dateTime();
    v.content = content_->toPlainText();
    v.attitude = attitude_->text();
    v.visitor = visitor_->text();
    v.nextContact = next_->dateTime();
    if (!records::attempt(this, [&] { changeVisit(records::writerOf(desk_), id_, v); }))
        return;
    accept();
    // Focus goes back to the card-number field before the visit list is read again.
    desk_.focusCardNumber();
    desk_.reloadVisits();
}

} // namespace frontdesk
