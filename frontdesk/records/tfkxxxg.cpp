/*
 * Card record editing dialog. The constructor builds a two-column captioned grid and one list that
 * sets both tab and Enter order. Each non-spontaneous show calls load(), which reads the member
 * row and the opening load of the desk's current card number. save() gathers the editable fields
 * into a CardRecord for modifyCard. Type, money and count fields are disabled and only shown. The
 * expiry picker is enabled only for an operator holding the right, and its date is written only if
 * it changed after loading. Success accepts the dialog and pushes the own number back to the desk
 * panel.
 */
#include "tfkxxxg.h"
#include "utext.h"

#include "recordops.h"
#include "recordparts.h"
#include "screenparts.h"

#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "records/idnumber.h"
#include "store/money.h"
#include "store/query.h"
#include "store/textforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace frontdesk {

namespace {

// The drop-down's object name is its caption, so field() can find it through findChild.
QComboBox *choice(const QString &caption, bool editable, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(caption);
    c->setEditable(editable);
    return c;
}

// The stored expiry as a date: full date-time text or a date alone.
QDate expiryDate(const QString &text)
{
    const QString t = text.trimmed();
    // The full date-time form is tried first; failing that, the first ten characters are read as a
    // date alone. If both fail, the result is an invalid QDate.
    const QDateTime dt = QDateTime::fromString(t, QLatin1String(store::dateTimeFormat));
    if (dt.isValid())
        return dt.date();
    return QDate::fromString(t.left(10), QLatin1String(store::dateFormat));
}

// Shows a text in a drop-down, also one that is not among its entries.
void showChoice(QComboBox *box, const QString &text)
{
    // findText needs an exact match. An unknown value stays visible only in an editable box; a
    // fixed box such as sex keeps its previous selection.
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else if (box->isEditable())
        box->setEditText(text);
}

// Floor and placeholder date: as the picker's minimum, with the special value text set below, it
// shows as a blank.
const QDate kNoDate(1900, 1, 1);

} // namespace

Tfkxxxg::Tfkxxxg(MemberDesk &desk, QWidget *parent) : QDialog(parent), desk_(desk)
{
    setWindowTitle(u("卡信息修改"));

    type_ = cards::makeTextField(u("会员类型"), true, this);
    type_->setEnabled(false);
    expiry_ = new kit::DateEdit(this);
    expiry_->setObjectName(u("有效时间"));
    // A stored date that cannot be read shows as an empty picker.
    expiry_->setMinimumDate(kNoDate);
    expiry_->setSpecialValueText(u(" "));
    name_ = cards::makeTextField(u("客人姓名"), false, this);
    sex_ = choice(u("性别"), false, this);
    sex_->addItems({u("男"), u("女")});
    own_ = cards::makeTextField(u("卡自编号"), false, this);
    method_ = cards::makeTextField(u("充值付款方式"), true, this);
    amount_ = cards::makeTextField(u("充值金额"), true, this);
    gift_ = cards::makeTextField(u("赠送金额"), true, this);
    uses_ = cards::makeTextField(u("有效次数"), true, this);
    cardAmount_ = cards::makeTextField(u("卡上金额"), true, this);
    for (QLineEdit *f : {method_, amount_, gift_, uses_, cardAmount_})
        f->setEnabled(false);
    mobile_ = cards::makeTextField(u("手机号码"), false, this);
    idNumber_ = new ::records::IdNumberEdit(this);
    idNumber_->setObjectName(u("身份证号码"));
    month_ = choice(u("生日月份"), true, this);
    day_ = choice(u("生日日期"), true, this);
    // Months and days are zero-padded to two digits, e.g. 3 becomes "03".
    for (int m = 1; m <= 12; ++m)
        month_->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    for (int d = 1; d <= 31; ++d)
        day_->addItem(QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
    verification_ = choice(u("验证方式"), true, this);
    verification_->addItems({u("无需验证"), u("密码验证"), u("短信验证")});
    sms_ = new QCheckBox(u("定阅短信"), this);
    sms_->setObjectName(u("定阅短信"));
    company_ = cards::makeTextField(u("客户公司"), false, this);
    phone_ = cards::makeTextField(u("公司电话"), false, this);
    address_ = cards::makeTextField(u("通讯地址"), false, this);
    remark_ = cards::makeTextField(u("说明备注"), false, this);
    ok_ = cards::makeButton(u("确定(F1)"), this);
    back_ = cards::makeButton(u("返回"), this);
    for (QPushButton *b : {ok_, back_})
        b->setAutoDefault(false);

    // Two columns of captioned fields, as on the card issue screen.
    auto *grid = new QGridLayout;
    int row = 0, column = 0;
    // add fills the grid left to right, two caption-field pairs per row. The third call lands on
    // row 1 in grid columns 0 and 1, and the fourth in columns 2 and 3.
    auto add = [&](const QString &caption, QWidget *w) {
        grid->addWidget(new QLabel(caption, this), row, column * 2);
        grid->addWidget(w, row, column * 2 + 1);
        if (++column == 2) {
            column = 0;
            ++row;
        }
    };
    auto *birthdayBox = new QWidget(this);
    auto *birthday = new QHBoxLayout(birthdayBox);
    birthday->setContentsMargins(0, 0, 0, 0);
    birthday->addWidget(month_);
    birthday->addWidget(new QLabel(u("月"), this));
    birthday->addWidget(day_);
    add(u("会员类型"), type_);
    add(u("有效时间"), expiry_);
    add(u("客人姓名"), name_);
    add(QString(), sex_);
    add(u("卡自编号"), own_);
    add(u("充值付款方式"), method_);
    add(u("充值金额"), amount_);
    add(u("赠送金额"), gift_);
    add(u("卡上金额"), cardAmount_);
    add(u("有效次数"), uses_);
    add(u("手机号码"), mobile_);
    add(u("身份证号码"), idNumber_);
    add(u("会员生日"), birthdayBox);
    add(u("验证方式"), verification_);
    add(u("其他属性"), sms_);
    add(u("客户公司"), company_);
    add(u("公司电话"), phone_);
    add(u("通讯地址"), address_);
    add(u("说明备注"), remark_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(back_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // This one list sets the tab order and the KeyRouter's Enter order, which ends on ok_. The
    // disabled display fields are not in it.
    const QList<QWidget *> order{name_, sex_, own_, mobile_, idNumber_, month_, day_, verification_, sms_,
                                 company_, phone_, address_, remark_};
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(ok_, &QPushButton::clicked, this, &Tfkxxxg::save);
    connect(back_, &QPushButton::clicked, this, &Tfkxxxg::back);
    // Every date change sets the flag. load blocks this signal while it sets the date and then
    // resets the flag, so only operator edits count.
    connect(expiry_, &QDateEdit::dateChanged, this, [this] { expiryTouched_ = true; });

    // Enter in the ID number field goes to IdNumberEntry, which is also given the address and
    // birthday boxes.
    auto *idEntry = new ::records::IdNumberEntry(desk_.store(), idNumber_, address_, month_, day_, this);
    auto *keys = new kit::KeyRouter(this);
    keys->setEnterOrder(order, ok_);
    keys->onEnter(idNumber_, [idEntry] { idEntry->enter(); });
    keys->bindKey(Qt::Key_F1, ok_);
    keys->bindEscape(back_);
    keys->bindClose(back_);
}

QWidget *Tfkxxxg::field(const QString &caption) const
{
    // Three captions resolve directly to their members. Any other caption goes through findChild
    // on the object name, which returns null when nothing matches.
    if (caption == u("会员类型")) return type_;
    if (caption == u("有效时间")) return expiry_;
    if (caption == u("性别")) return sex_;
    return findChild<QWidget *>(caption);
}

void Tfkxxxg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only programmatic shows reload, so unsaved edits survive.
    if (!event->spontaneous())
        load();
}

void Tfkxxxg::load()
{
    // The card number is taken from the desk at load time and kept, so save writes to the card
    // that was loaded even if the desk field changes meanwhile.
    card_ = desk_.cardNumber();
    expiry_->setEnabled(desk_.holds(u("修改会员卡到期时间")));
    kit::guard(this, [&] {
        const QSqlRecord m = memberRow(desk_.store(), card_);
        auto text = [&](const char *column) { return m.value(u(column)).toString().trimmed(); };
        type_->setText(text("协议名称"));
        storedExpiry_ = m.value(u("失效时间")).toString();
        {
            const QSignalBlocker quiet(expiry_);
            const QDate d = expiryDate(storedExpiry_);
            expiry_->setDate(d.isValid() ? d : kNoDate);
        }
        expiryTouched_ = false;
        // A null or blank stored name shows as 无协议 instead of an empty field.
        name_->setText(m.value(u("姓名")).isNull() || text("姓名").isEmpty() ? u("无协议") : text("姓名"));
        showChoice(sex_, text("性别"));
        own_->setText(text("自编号"));
        cardAmount_->setText(store::numText(m.value(u("开卡额")).toDouble()));
        mobile_->setText(text("手机"));
        idNumber_->setText(text("身份证号"));
        // Birthday parts go straight into the edit text, so stored values outside the padded lists
        // still show.
        month_->setEditText(text("生日月份"));
        day_->setEditText(text("生日日期"));
        showChoice(verification_, text("验证方式"));
        sms_->setChecked(store::isTrue(m.value(u("订阅短信"))));
        company_->setText(text("公司"));
        phone_->setText(text("电话"));
        address_->setText(text("住址"));
        remark_->setText(text("说明"));

        // Payment method, amounts and uses come from the opening load, not from the member row,
        // and are only displayed.
        const OpeningLoad o = openingLoad(desk_.store(), card_);
        method_->setText(o.method);
        amount_->setText(o.amount);
        gift_->setText(o.gift);
        uses_->setText(o.uses);
    });
    name_->setFocus(Qt::OtherFocusReason);
}

void Tfkxxxg::save()
{
    CardRecord r;
    r.name = name_->text();
    r.sex = sex_->currentText();
    r.ownNumber = own_->text();
    r.mobile = mobile_->text();
    r.idNumber = idNumber_->text();
    r.birthMonth = month_->currentText();
    r.birthDay = day_->currentText();
    r.verification = verification_->currentText();
    r.sms = sms_->isChecked();
    r.company = company_->text();
    r.phone = phone_->text();
    r.address = address_->text();
    r.remark = remark_->text();
    // The stored text stays unless an operator with the right picked a new
    // date (an untouched picker would otherwise rewrite it in its own form).
    if (expiry_->isEnabled() && expiryTouched_ && expiry_->date() != kNoDate)
        r.expiry = expiry_->date().toString(QLatin1String(store::dateFormat));

    // A refusal whose message equals textNoName() puts focus on the name field; any other refusal
    // puts it on the own number.
    const bool done = records::attempt(this, [&] { modifyCard(desk_.store(), card_, r); },
                                       [this](const Refused &e) {
                                           if (e.message() == textNoName())
                                               name_->setFocus(Qt::OtherFocusReason);
                                           else
                                               own_->setFocus(Qt::OtherFocusReason);
                                       });
    if (!done)
        return;
    // This runs only after a successful write. The desk panel is given the trimmed own number.
    accept();
    desk_.focusCardNumber();
    desk_.setPanelOwnNumber(r.ownNumber.trimmed());
}

void Tfkxxxg::back()
{
    // Nothing is written; the next programmatic show reloads every field.
    reject();
    desk_.focusCardNumber();
}

} // namespace frontdesk
