/*
 * A member-record dialog with two builds, chosen once at construction. The front-desk build shows
 * every value read-only and is filled by openOwnNumber. The back-office build offers editable
 * widgets, a visit-history tab and a save button; openCard fills it and save writes it back. Both
 * builds register their value widgets in fields_ under the caption they show, so fieldText and the
 * fill lambdas find a widget by caption. openCard must succeed before save or loadVisits, because
 * it sets cardNumber_ and storedExpiry_, which both reuse.
 */
#include "records/tftaxx.h"
#include "records/nameops.h"

#include "records/idnumber.h"

#include "kit/datagrid.h"
#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/query.h"
#include "store/textforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace records {

namespace {

// Column names are passed as UTF-8 literals because they are Chinese; a missing or null column
// yields an empty string after the trim.
QString text(const QSqlRecord& r, const char* column)
{
    return r.value(QString::fromUtf8(column)).toString().trimmed();
}

// A stored date-time text (with or without its time) as a date-time.
QDateTime readDateTime(const QString& text)
{
    // The full date-time format is tried first. A date-only text then parses at midnight. Text
    // matching neither format gives an invalid result, which openCard and save check with isValid.
    QDateTime t = QDateTime::fromString(text, QString::fromLatin1(store::dateTimeFormat));
    if (!t.isValid())
        t = QDateTime(QDate::fromString(text, QString::fromLatin1(store::dateFormat)), QTime(0, 0));
    return t;
}

// Wrapped, dark-blue note text placed under the tabs.
QLabel* hint(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #000080;"));
    return l;
}

// Items run from "01" to last with zero padding, so last = 12 gives twelve items, "01" through
// "12".
QComboBox* twoDigits(int last, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setEditable(true);  // the ID-number entry writes the number's own digits
    for (int i = 1; i <= last; ++i)
        c->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    return c;
}

// A stored birthday part shown with two digits ("3" as "03").
QString padded(const QString& part)
{
    // Empty and two-character parts pass through unchanged; only a single character gets the
    // leading zero.
    return part.size() == 1 ? QLatin1Char('0') + part : part;
}

}  // namespace

// Only the build for desk runs, so the back-office widgets exist only when desk is not
// Desk::Front.
Tftaxx::Tftaxx(const signin::Session& session, Desk desk, QWidget* parent)
    : QDialog(parent), session_(session), desk_(desk)
{
    if (desk == Desk::Front)
        buildFront();
    else
        buildBack();
}

// The pale-yellow background marks the box as not editable, matching the back-office hint.
// Registering under caption lets fieldText and the fill lambdas reach it.
QLineEdit* Tftaxx::readOnly(const QString& caption)
{
    auto* f = new QLineEdit(this);
    f->setObjectName(caption);
    f->setReadOnly(true);
    f->setStyleSheet(QStringLiteral("background: #ffffe0;"));
    fields_.insert(caption, f);
    return f;
}

// An unregistered caption gives a null widget, every cast fails, and the result is empty. Dates
// come out in store::dateFormat.
QString Tftaxx::fieldText(const QString& caption) const
{
    QWidget* w = fields_.value(caption);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* d = qobject_cast<QDateEdit*>(w))
        return d->date().toString(QString::fromLatin1(store::dateFormat));
    return {};
}

// Front desk -----------------------------------------------------------------

namespace {
// Twenty captions are laid two per row, giving ten rows. Every caption openOwnNumber fills must
// appear here, or its static_cast gets a null widget.
const char* const frontCaptions[] = {"会员类型", "有效时间", "客人姓名", "卡自编号", "金额/次数", "身份证号", "移动电话",
                                     "开卡人",   "客户公司", "通讯地址", "验证方式", "会员生日", "失效人",    "挂失时间",
                                     "失效原因", "稽核人",   "稽核时间", "消费总额", "使用次数", "说明备注"};
}

void Tftaxx::buildFront()
{
    auto* outer = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    auto* page = new QWidget(tabs_);
    auto* grid = new QGridLayout(page);
    int i = 0;
    for (const char* c : frontCaptions) {
        const QString caption = QString::fromUtf8(c);
        // Position i goes to row i / 2, with the label in column 0 or 2 and the field beside it.
        // For example, i = 3 puts the label at row 1, column 2 and the field at column 3.
        grid->addWidget(new QLabel(caption, page), i / 2, (i % 2) * 2);
        grid->addWidget(readOnly(caption), i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    tabs_->addTab(page, QStringLiteral("会员基本档案信息"));
    outer->addWidget(tabs_);
    outer->addWidget(hint(QStringLiteral("这里显示的客户的档案信息，如需修改请到主页的修改界面修改。"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    back_ = new QPushButton(QStringLiteral("返回"), this);
    // The button is not made the default on focus, so Enter is left to the key router.
    back_->setAutoDefault(false);
    buttons->addWidget(back_);
    outer->addLayout(buttons);
    resize(640, 420);

    // Escape and closing the window both act as the back button, which rejects.
    auto* keys = new kit::KeyRouter(this);
    keys->bindEscape(back_);
    keys->bindClose(back_);
    connect(back_, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tftaxx::openOwnNumber(const QString& ownNumber)
{
    setWindowTitle(ownNumber + QStringLiteral("的档案信息"));
    QSqlRecord m;
    // A failed lookup returns false and leaves the fields as they were; only the title has
    // changed.
    if (!kit::guard(this, [&] { m = memberRecordByOwnNumber(session_.store, ownNumber); }))
        return false;
    // The static_cast holds because the front build registers only read-only line edits under
    // these captions.
    auto set = [&](const char* caption, const QString& value) {
        static_cast<QLineEdit*>(fields_.value(QString::fromUtf8(caption)))->setText(value);
    };
    const bool found = !m.isEmpty();
    // With no member found, every field is blanked except 卡自编号, which shows the number asked for,
    // and the method still returns true.
    auto col = [&](const char* column) { return found ? text(m, column) : QString(); };
    set("会员类型", col("协议名称"));
    set("有效时间", col("失效时间"));
    set("客人姓名", found ? (col("姓名") + QLatin1Char(' ') + col("性别")).trimmed() : QString());
    set("卡自编号", ownNumber);
    set("金额/次数", found ? col("金额") + QStringLiteral(" / ") + col("有效次数") : QString());
    set("身份证号", col("身份证号"));
    set("移动电话", col("手机"));
    set("开卡人", col("开卡人"));
    set("客户公司", col("公司"));
    set("通讯地址", col("住址"));
    set("验证方式", col("验证方式"));
    set("会员生日", found && !(col("生日月份").isEmpty() && col("生日日期").isEmpty())
                        ? col("生日月份") + QStringLiteral("月") + col("生日日期") + QStringLiteral("日")
                        : QString());
    set("失效人", col("挂失操作员"));
    set("挂失时间", col("挂失时间"));
    set("失效原因", col("挂失原因"));
    set("稽核人", col("稽核人"));
    set("稽核时间", col("稽核时间"));
    set("消费总额", col("消费总额"));
    set("使用次数", col("使用次数"));
    set("说明备注", col("说明"));
    back_->setFocus();
    return true;
}

// Back office ----------------------------------------------------------------

void Tftaxx::buildBack()
{
    // The grid uses the same two-per-row placement as the front build. Editable widgets come
    // first, then the read-only boxes that fillBack writes through the caption map.
    setWindowTitle(QStringLiteral("会员资料"));
    auto* outer = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    auto* page = new QWidget(tabs_);
    auto* grid = new QGridLayout(page);

    type_ = new QComboBox(page);
    expiry_ = new kit::DateEdit(page);
    name_ = new QLineEdit(page);
    // The text limits apply to what the operator types.
    kit::limitText(name_, 20, QStringLiteral("客人姓名"));
    sex_ = new QComboBox(page);
    sex_->addItems({QStringLiteral("男"), QStringLiteral("女")});
    ownNumber_ = new QLineEdit(page);
    kit::limitText(ownNumber_, 20, QStringLiteral("卡自编号"));
    idNumber_ = new IdNumberEdit(page);
    month_ = twoDigits(12, page);
    day_ = twoDigits(31, page);
    verification_ = new QComboBox(page);
    verification_->addItems({QStringLiteral("无验证"), QStringLiteral("密码验证"), QStringLiteral("指纹验证")});
    mobile_ = new kit::DigitEdit(11, page);
    company_ = new QLineEdit(page);
    kit::limitText(company_, 50, QStringLiteral("客户公司"));
    address_ = new QLineEdit(page);
    kit::limitText(address_, 100, QStringLiteral("通讯地址"));
    lossReason_ = new QLineEdit(page);
    remarks_ = new QLineEdit(page);
    kit::limitText(remarks_, 100, QStringLiteral("说明备注"));
    sms_ = new QCheckBox(QStringLiteral("订阅短信"), page);
    audited_ = new QCheckBox(QStringLiteral("已稽核"), page);
    // The audit state is shown but cannot be changed here, and save does not send it.
    audited_->setEnabled(false);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(sex_);
    auto* birthday = new QHBoxLayout;
    birthday->addWidget(month_);
    birthday->addWidget(new QLabel(QStringLiteral("月"), page));
    birthday->addWidget(day_);
    birthday->addWidget(new QLabel(QStringLiteral("日"), page));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(sms_);
    boxes->addWidget(audited_);

    // 性别, 生日月份 and 生日日期 get their own captions for fieldText, although the grid shows them inside
    // combined rows.
    const QList<QPair<QString, QWidget*>> editable{
        {QStringLiteral("会员类型"), type_},      {QStringLiteral("有效时间"), expiry_},
        {QStringLiteral("客人姓名"), name_},      {QStringLiteral("性别"), sex_},
        {QStringLiteral("卡自编号"), ownNumber_}, {QStringLiteral("身份证号"), idNumber_},
        {QStringLiteral("生日月份"), month_},     {QStringLiteral("生日日期"), day_},
        {QStringLiteral("验证方式"), verification_}, {QStringLiteral("移动电话"), mobile_},
        {QStringLiteral("客户公司"), company_},   {QStringLiteral("通讯地址"), address_},
        {QStringLiteral("失效原因"), lossReason_}, {QStringLiteral("说明备注"), remarks_}};
    for (const auto& [caption, w] : editable) {
        w->setObjectName(caption);
        fields_.insert(caption, w);
    }

    int row = 0;
    // When a layout l is given, w is ignored and the layout fills the field cell.
    auto put = [&](const QString& caption, QWidget* w, QLayout* l = nullptr) {
        const int r = row / 2, c = (row % 2) * 2;
        grid->addWidget(new QLabel(caption, page), r, c);
        if (l)
            grid->addLayout(l, r, c + 1);
        else
            grid->addWidget(w, r, c + 1);
        ++row;
    };
    // The order of these calls sets each box's place: 14 calls here plus 11 read-only boxes make
    // 25 cells, so the last row holds one.
    put(QStringLiteral("会员卡号"), readOnly(QStringLiteral("会员卡号")));
    put(QStringLiteral("会员类型"), type_);
    put(QStringLiteral("有效时间"), expiry_);
    put(QStringLiteral("客人姓名"), nullptr, nameRow);
    put(QStringLiteral("卡自编号"), ownNumber_);
    put(QStringLiteral("身份证号"), idNumber_);
    put(QStringLiteral("会员生日"), nullptr, birthday);
    put(QStringLiteral("验证方式"), verification_);
    put(QStringLiteral("移动电话"), mobile_);
    put(QStringLiteral("客户公司"), company_);
    put(QStringLiteral("通讯地址"), address_);
    put(QStringLiteral("失效原因"), lossReason_);
    put(QStringLiteral("说明备注"), remarks_);
    put(QStringLiteral("其他属性"), nullptr, boxes);
    for (const char* c : {"金额/次数", "开卡额", "创建时间", "使用次数", "开卡人", "充值总额", "消费总额", "失效人",
                          "挂失时间", "稽核时间", "稽核人"})
        put(QString::fromUtf8(c), readOnly(QString::fromUtf8(c)));
    tabs_->addTab(page, QStringLiteral("会员基本资料"));

    // Each column pair is given the same caption and name. Rows are loaded only when this tab is
    // selected.
    visits_ = new kit::DataGrid(tabs_);
    visits_->setColumns({{QStringLiteral("回访时间"), QStringLiteral("回访时间")},
                         {QStringLiteral("回访人"), QStringLiteral("回访人")},
                         {QStringLiteral("回访内容"), QStringLiteral("回访内容")},
                         {QStringLiteral("客户态度"), QStringLiteral("客户态度")},
                         {QStringLiteral("再次联络时间"), QStringLiteral("再次联络时间")}});
    tabs_->addTab(visits_, QStringLiteral("回访记录"));
    outer->addWidget(tabs_);
    outer->addWidget(hint(QStringLiteral("在这里可以对会员的交班资料进行修改，输入框是淡黄色的不能修改。"), this));
    outer->addWidget(hint(QStringLiteral("如果客户资料有所更新，请及时修改，以便用于查询与统计，特别是会员生日。"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save_ = new QPushButton(QStringLiteral("修改"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    for (QPushButton* b : {save_, back_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    resize(720, 520);

    // The entry helper is handed the ID, address and birthday widgets it may write into when Enter
    // is pressed in the ID box.
    idEntry_ = new IdNumberEntry(session_.store, idNumber_, address_, month_, day_, this);
    auto* keys = new kit::KeyRouter(this);
    // Enter walks type, expiry and name in order. The explicit hops that follow skip the order;
    // for example, Enter on sms_ presses save_.
    keys->setEnterOrder({type_, expiry_, name_});
    keys->onEnter(sex_, [this] { ownNumber_->setFocus(); });
    keys->onEnter(idNumber_, [this] { idEntry_->enter(); });
    keys->onEnter(month_, [this] { day_->setFocus(); });
    keys->onEnter(day_, [this] { verification_->setFocus(); });
    keys->onEnter(verification_, [this] { mobile_->setFocus(); });
    keys->onEnter(mobile_, [this] { company_->setFocus(); });
    keys->onEnter(sms_, save_);
    keys->bindEscape(back_);
    keys->bindClose(back_);
    connect(save_, &QPushButton::clicked, this, &Tftaxx::save);
    connect(back_, &QPushButton::clicked, this, &QDialog::reject);
    // The visits are re-read every time their tab becomes current, so they follow the card opened
    // last.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (tabs_->widget(index) == visits_)
            loadVisits();
    });
}

bool Tftaxx::openCard(const QString& cardNumber)
{
    cardNumber_ = cardNumber;
    QSqlRecord m;
    // The type list is refilled on every open, before the member is read, so fillBack can select
    // the stored type.
    if (!kit::guard(this, [&] {
            const QStringList names = cardTypeNames(session_.store);
            type_->clear();
            type_->addItems(names);
            m = memberRecordByCard(session_.store, cardNumber);
        }))
        return false;
    if (m.isEmpty()) {
        kit::info(this, QStringLiteral("没有找到卡号为") + cardNumber + QStringLiteral("的会员，请刷新列表后再试！"));
        return false;
    }
    storedExpiry_ = text(m, "失效时间");
    // An empty expiry is allowed, but unreadable text refuses the open, because both fillBack and
    // save derive a date from it.
    if (!storedExpiry_.isEmpty() && !readDateTime(storedExpiry_).isValid()) {
        kit::info(this, QStringLiteral("该会员的有效时间“") + storedExpiry_ + QStringLiteral("”无法识别，不能打开档案！"));
        return false;
    }
    fillBack(m);
    // Selecting tab 0 and clearing the grid keeps the previous card's visits from showing. The
    // next switch to that tab loads the new card's visits.
    tabs_->setCurrentIndex(0);
    visits_->clear();
    type_->setFocus();
    return true;
}

void Tftaxx::fillBack(const QSqlRecord& m)
{
    auto set = [&](const char* caption, const QString& value) {
        static_cast<QLineEdit*>(fields_.value(QString::fromUtf8(caption)))->setText(value);
    };
    set("会员卡号", text(m, "卡号"));
    // findText gives -1 when the stored type is not in the list.
    type_->setCurrentIndex(type_->findText(text(m, "协议名称")));
    // A stored type no longer listed is appended and selected. An empty type leaves nothing
    // selected.
    if (type_->currentIndex() < 0 && !text(m, "协议名称").isEmpty()) {
        type_->addItem(text(m, "协议名称"));  // a type removed since keeps showing
        type_->setCurrentIndex(type_->count() - 1);
    }
    // A missing expiry shows today's date.
    expiry_->setDate(storedExpiry_.isEmpty() ? QDate::currentDate() : readDateTime(storedExpiry_).date());
    name_->setText(text(m, "姓名"));
    // Any value other than 女 shows as the first item.
    sex_->setCurrentIndex(text(m, "性别") == QStringLiteral("女") ? 1 : 0);
    ownNumber_->setText(text(m, "自编号"));
    idNumber_->setText(text(m, "身份证号"));
    // Padding lets a stored "3" match the "03" item.
    month_->setEditText(padded(text(m, "生日月份")));
    day_->setEditText(padded(text(m, "生日日期")));
    const int v = verification_->findText(text(m, "验证方式"));
    verification_->setCurrentIndex(v < 0 ? 0 : v);  // "无需验证" of the front desk is 无验证 here
    mobile_->setText(text(m, "手机"));
    company_->setText(text(m, "公司"));
    address_->setText(text(m, "住址"));
    lossReason_->setText(text(m, "挂失原因"));
    remarks_->setText(text(m, "说明"));
    sms_->setChecked(store::isTrue(m.value(QStringLiteral("订阅短信"))));
    audited_->setChecked(store::isTrue(m.value(QStringLiteral("已稽核"))));
    set("金额/次数", text(m, "金额") + QStringLiteral(" / ") + text(m, "有效次数"));
    set("开卡额", text(m, "开卡额"));
    set("创建时间", text(m, "创建时间"));
    set("使用次数", text(m, "使用次数"));
    set("开卡人", text(m, "开卡人"));
    set("充值总额", text(m, "充值总额"));
    set("消费总额", text(m, "消费总额"));
    set("失效人", text(m, "挂失操作员"));
    set("挂失时间", text(m, "挂失时间"));
    set("稽核时间", text(m, "稽核时间"));
    set("稽核人", text(m, "稽核人"));
}

void Tftaxx::loadVisits()
{
    // Rows are read for cardNumber_, the card opened last.
    kit::guard(this, [&] { visits_->setRows(visitColumns(), cardVisits(session_.store, cardNumber_)); });
}

void Tftaxx::save()
{
    // The checks run in this order and stop at the first failure, with focus on the offending
    // field. The ID number is checked only when it is not blank.
    if (name_->text().trimmed().isEmpty()) {
        kit::info(this, QStringLiteral("姓名不能为空！"));
        name_->setFocus();
        return;
    }
    if (ownNumber_->text().trimmed().isEmpty()) {
        kit::info(this, QStringLiteral("卡自编号不能为空！"));
        ownNumber_->setFocus();
        return;
    }
    if (!idNumber_->text().trimmed().isEmpty() && !splitIdNumber(idNumber_->text().trimmed())) {
        kit::info(this, textIdLength());
        idNumber_->setFocus();
        return;
    }
    MemberEdit e;
    e.cardNumber = cardNumber_;
    e.cardType = type_->currentText();
    // The stored time of day is kept; only the date is picked.
    const QDateTime stored = readDateTime(storedExpiry_);
    e.expiry = store::dateTimeText(QDateTime(expiry_->date(), stored.isValid() ? stored.time() : QTime(0, 0)));
    e.name = name_->text();
    e.sex = sex_->currentText();
    e.ownNumber = ownNumber_->text();
    e.idNumber = idNumber_->text();
    // Only the birthday parts are trimmed here; the other texts are sent as typed.
    e.birthMonth = month_->currentText().trimmed();
    e.birthDay = day_->currentText().trimmed();
    e.verification = verification_->currentText();
    e.mobile = mobile_->text();
    e.company = company_->text();
    e.address = address_->text();
    e.remarks = remarks_->text();
    e.sms = sms_->isChecked();
    // Gone is only a placeholder. If guard fails, the dialog stays open with the edits kept.
    EditResult result = EditResult::Gone;
    if (!kit::guard(this, [&] {
            result = saveMemberEdit(session_.store, e, session_.current.name(), session_.computer);
        }))
        return;
    if (result == EditResult::OwnNumberTaken) {
        kit::info(this, QStringLiteral("自编号重复，请重新输入！"));
        ownNumber_->setFocus();
        return;
    }
    // A vanished member is reported but the dialog still closes. after_, when set, runs after
    // accept.
    if (result == EditResult::Gone)
        kit::info(this, QStringLiteral("没有找到卡号为") + cardNumber_ + QStringLiteral("的会员，请刷新列表后再试！"));
    accept();
    if (after_)
        after_();
}

}  // namespace records
