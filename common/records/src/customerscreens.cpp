/*
 * Builds the dialogs for adding, changing and listing customers. CustomerForm lays out the shared
 * fields: typed() reads them into a Customer, show() fills them from one, and showMember() fills
 * the member-only boxes from a member row. TFtjkh resets itself on every show with a number made
 * from the current time, and can pre-fill from a member found by the typed name. TFxgkh loads the
 * number set by setNumber() on every show and saves under that number. TFkhzl searches or looks
 * for duplicates, keeps the last query in last_ so it can list again, opens one reused add dialog
 * and one reused change dialog, and checks the user's right before each action.
 */
#include "records/customerscreens.h"

#include "records/idnumber.h"

#include "kit/datagrid.h"
#include "kit/export.h"
#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/money.h"
#include "store/query.h"
#include "store/textforms.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace records {

namespace {

const QString kHint1 = QStringLiteral("客户编号一般是系统自动生成，请不要随意修改，否则可能会导致一些意外事故。");
const QString kHint2 = QStringLiteral("如果有客户的详细资料，请尽量进行填写，以便后期利用。");
const QString kDenied = QStringLiteral("对不起，您没有导出会员信息的权限，请联系管理员！！");
const QStringList kRatings{QStringLiteral("★★★★★"), QStringLiteral("★★★★"), QStringLiteral("★★★"),
                           QStringLiteral("★★"), QStringLiteral("★"), QStringLiteral("☆"), QStringLiteral("无")};
const QStringList kBottomCaptions{QStringLiteral("会员类型"), QStringLiteral("会员卡号"), QStringLiteral("开卡时间"),
                                  QStringLiteral("消费次数"), QStringLiteral("最后一次消费时间")};

// The caption becomes the object name, so field() and fieldText() can find the box by its caption;
// the same caption is also passed to kit::limitText with the character limit.
QLineEdit* textField(const QString& caption, int maxChars, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(caption);
    kit::limitText(f, maxChars, caption);
    return f;
}

// Editable boxes (month, day and the search column) also accept text that is not in the list; the
// others only take list entries.
QComboBox* choice(const QString& caption, const QStringList& items, bool editable, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(caption);
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

// Shows a stored value in a fixed list; a value the list lacks (or none)
// leaves the box blank rather than showing another entry.
void setChoice(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
}

// A column the record lacks gives an invalid QVariant and so an empty string, which callers treat
// as "no value".
QString value(const QSqlRecord& row, const char* column)
{
    return row.value(QString::fromUtf8(column)).toString().trimmed();
}

// Money with two decimals and thousands separators: "1,234.50".
QString spentText(const QString& stored)
{
    // The locale is fixed, so the separators do not depend on the workstation's system locale.
    const store::Cents cents = store::storedMoney(stored);
    return QLocale(QLocale::Chinese, QLocale::China).toString(store::toYuan(cents), 'f', 2);
}

QList<kit::Column> customerColumns()
{
    // Each entry pairs a grid caption with the result column it shows, and may add a footer and a
    // sort flag; here only the phone and sex columns are sortable.
    return {
        {QStringLiteral("客户名称"), QStringLiteral("客户名称"), kit::footer::text(QStringLiteral("合计："))},
        {QStringLiteral("性别"), QStringLiteral("性别"), kit::footer::count(), kit::Sortable},
        {QStringLiteral("客户手机"), QStringLiteral("手机")},
        {QStringLiteral("客户电话"), QStringLiteral("单位电话"), {}, kit::Sortable},
        {QStringLiteral("证件号码"), QStringLiteral("证件号码")},
        {QStringLiteral("生日月份"), QStringLiteral("生日月份")},
        {QStringLiteral("客户级别"), QStringLiteral("客户级别")},
        {QStringLiteral("客户类型"), QStringLiteral("客户类型")},
        {QStringLiteral("会员卡号"), QStringLiteral("会员卡编号")},
        {QStringLiteral("家庭住址"), QStringLiteral("家庭住址")},
    };
}

}  // namespace

// ---------------------------------------------------------------------------
// The add and change screens' shared fields.

CustomerForm::CustomerForm(const signin::Session& session, const QString& caption, const QString& header,
                           QWidget* parent)
    : QDialog(parent), session_(session)
{
    setWindowTitle(caption);
    resize(860, 720);
    // Read-only: the add screen fills it with a generated number and the change screen with the
    // number chosen in the list.
    number_ = textField(QStringLiteral("客户编号"), 14, this);
    number_->setReadOnly(true);
    name_ = textField(QStringLiteral("客户姓名"), 50, this);
    sex_ = choice(QStringLiteral("性别"), {QStringLiteral("男"), QStringLiteral("女")}, false, this);
    idType_ = choice(QStringLiteral("证件类型"),
                     {QStringLiteral("身份证"), QStringLiteral("驾驶证"), QStringLiteral("警官证"), QStringLiteral("军官证"),
                      QStringLiteral("学生证"), QStringLiteral("护照"), QStringLiteral("其他")},
                     false, this);
    idNumber_ = new IdNumberEdit(this);
    idNumber_->setObjectName(QStringLiteral("证件号码"));
    address_ = textField(QStringLiteral("通信地址"), 100, this);
    // Postcode is capped at 6 digits and the mobile below at 11.
    postcode_ = new kit::DigitEdit(6, this);
    postcode_->setObjectName(QStringLiteral("邮编"));
    mobile_ = new kit::DigitEdit(11, this);
    mobile_->setObjectName(QStringLiteral("移动电话"));
    // Months are zero-padded ("01" to "12") and days are not ("1" to "31"); both boxes are
    // editable, so a stored value outside these lists still shows through setEditText.
    QStringList months, days;
    for (int m = 1; m <= 12; ++m)
        months << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    month_ = choice(QStringLiteral("出生月份"), months, true, this);
    day_ = choice(QStringLiteral("日期"), days, true, this);
    workPhone_ = textField(QStringLiteral("单位电话"), 30, this);
    employer_ = textField(QStringLiteral("所属单位"), 100, this);
    email_ = textField(QStringLiteral("电子邮件"), 60, this);
    qq_ = textField(QStringLiteral("QQ号码"), 20, this);
    msn_ = textField(QStringLiteral("MSN号码"), 60, this);
    rating_ = choice(QStringLiteral("客户级别"), kRatings, false, this);
    // Read-only and never read by typed(): it only shows the member's spending, or "0.00".
    spent_ = textField(QStringLiteral("消费总额"), 20, this);
    spent_->setReadOnly(true);
    spent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Credit uses the same star list as the rating.
    credit_ = choice(QStringLiteral("客户信用"), kRatings, false, this);
    kind_ = choice(QStringLiteral("客户类型"), {QStringLiteral("普通客户"), QStringLiteral("会员客户")}, false, this);
    other_ = textField(QStringLiteral("其他信息"), 200, this);
    interests_ = textField(QStringLiteral("兴趣爱好"), 200, this);
    ok_ = new QPushButton(QStringLiteral("确定(F1)"), this);
    ok_->setObjectName(QStringLiteral("确定(F1)"));
    back_ = new QPushButton(QStringLiteral("退出"), this);
    back_->setObjectName(QStringLiteral("退出"));

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(header, this);
    QFont f = title->font();
    // The heading is 1.4 times the default point size, so a 9 pt default becomes 12.6 pt.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    layout->addWidget(new QLabel(kHint1, this));
    layout->addWidget(new QLabel(kHint2, this));

    // Two columns of captioned fields, in tab order down the first column.
    const QList<QPair<QString, QWidget*>> fields{
        {QStringLiteral("客户编号"), number_},   {QStringLiteral("客户姓名"), name_},
        {QStringLiteral("性别"), sex_},          {QStringLiteral("证件类型"), idType_},
        {QStringLiteral("证件号码"), idNumber_}, {QStringLiteral("通信地址"), address_},
        {QStringLiteral("邮编"), postcode_},     {QStringLiteral("移动电话"), mobile_},
        {QStringLiteral("出生月份"), month_},    {QStringLiteral("日期"), day_},
        {QStringLiteral("单位电话"), workPhone_}, {QStringLiteral("所属单位"), employer_},
        {QStringLiteral("电子邮件"), email_},    {QStringLiteral("QQ号码"), qq_},
        {QStringLiteral("MSN号码"), msn_},       {QStringLiteral("客户级别"), rating_},
        {QStringLiteral("消费总额"), spent_},    {QStringLiteral("客户信用"), credit_},
        {QStringLiteral("客户类型"), kind_},     {QStringLiteral("其他信息"), other_},
        {QStringLiteral("兴趣爱好"), interests_},
    };
    auto* grid = new QGridLayout;
    // With 21 fields, half = (21 + 1) / 2 = 11, so fields 0 to 10 fill rows 0 to 10 of grid
    // columns 0 and 1, and fields 11 to 20 fill rows 0 to 9 of grid columns 2 and 3.
    const int half = int(fields.size() + 1) / 2;
    for (int i = 0; i < fields.size(); ++i) {
        // Each field takes two grid columns, its label and its widget, so the second column of
        // fields starts at grid column 2.
        const int column = i < half ? 0 : 2;
        const int row = i < half ? i : i - half;
        grid->addWidget(new QLabel(fields[i].first, this), row, column);
        grid->addWidget(fields[i].second, row, column + 1);
    }
    layout->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    // The index follows kBottomCaptions. Box 1 shows the linked own number, set by show() or
    // pickUpMember(); boxes 0, 2, 3 and 4 are filled by showMember().
    for (int i = 0; i < 5; ++i) {
        bottom_[i] = new QLineEdit(this);
        bottom_[i]->setReadOnly(true);
        bottom_[i]->setObjectName(kBottomCaptions[i]);
        bottom->addWidget(new QLabel(kBottomCaptions[i], this));
        bottom->addWidget(bottom_[i], 1);
    }
    layout->addLayout(bottom);

    auto* tabs = new QTabWidget(this);
    auto* smsPage = new QWidget;
    auto* smsLayout = new QVBoxLayout(smsPage);
    messages_ = new kit::DataGrid;
    messages_->setColumns({{QStringLiteral("卡号"), QStringLiteral("卡号")},
                           {QStringLiteral("短信内容"), QStringLiteral("短信内容")}});
    smsLayout->addWidget(messages_, 1);
    auto* smsLine = new QHBoxLayout;
    smsLine->addWidget(new QPushButton(QStringLiteral("发送信息"), smsPage));  // no sending mechanism in this system
    smsLine->addWidget(new QLabel(QStringLiteral("发送失败"), smsPage));
    smsLine->addStretch();
    smsLayout->addLayout(smsLine);
    tabs->addTab(smsPage, QStringLiteral("短信记录"));
    auto* callPage = new QWidget;
    auto* callLayout = new QVBoxLayout(callPage);
    calls_ = new kit::DataGrid;
    calls_->setColumns({{QStringLiteral("电话号码"), QStringLiteral("电话号码")},
                        {QStringLiteral("来电时间"), QStringLiteral("来电时间")},
                        {QStringLiteral("接线员"), QStringLiteral("接线员")}});
    callLayout->addWidget(calls_, 1);
    auto* exportCalls = new QPushButton(QStringLiteral("导出到EXECL"), callPage);
    exportCalls->setObjectName(QStringLiteral("导出到EXECL"));
    // The export runs inside kit::guard like every other action in these dialogs.
    connect(exportCalls, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { this->exportCalls(); }); });
    callLayout->addWidget(exportCalls, 0, Qt::AlignLeft);
    tabs->addTab(callPage, QStringLiteral("来电记录"));
    layout->addWidget(tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(back_);
    layout->addLayout(buttons);

    // The id entry helper is handed the id box together with the address and birth month and day
    // fields.
    idEntry_ = new IdNumberEntry(session_.store, idNumber_, address_, month_, day_, this);
    auto* keys = new kit::KeyRouter(this);
    // Enter walks the fields in list order, down the first column and then down the second. The
    // read-only number and spending boxes are skipped, and OK comes last.
    QList<QWidget*> order;
    for (const auto& f : fields)
        if (f.second != number_ && f.second != spent_)
            order << f.second;
    order << ok_;
    keys->setEnterOrder(order);
    keys->onEnter(idNumber_, [this] {
        // If enter() leaves focus in the id box, the check below does not move it, so the user
        // stays on the id number.
        idEntry_->enter();
        // A number of the right length (or none) moves on to the address.
        if (!idNumber_->hasFocus())
            address_->setFocus(Qt::OtherFocusReason);
    });
    // F1 presses OK, and Escape or closing the window presses Exit, which rejects; each subclass
    // connects OK to its own confirm().
    keys->bindKey(Qt::Key_F1, ok_);
    keys->bindEscape(back_);
    keys->bindClose(back_);
    connect(back_, &QPushButton::clicked, this, &QDialog::reject);
}

// Finds a child by object name, which the constructor sets to the caption; returns null when no
// child has that name.
QWidget* CustomerForm::field(const QString& caption) const
{
    return findChild<QWidget*>(caption);
}

// Line edits give their text and combo boxes their current text; any other widget, or no match,
// gives an empty string.
QString CustomerForm::fieldText(const QString& caption) const
{
    QWidget* w = field(caption);
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->currentText();
    return {};
}

QString CustomerForm::bottomLine() const
{
    // The five bottom boxes are joined in order with '|', so five empty boxes give "||||".
    QStringList parts;
    for (const QLineEdit* f : bottom_)
        parts << f->text();
    return parts.join(QLatin1Char('|'));
}

Customer CustomerForm::typed() const
{
    // Free-text fields are trimmed, while fixed list picks are taken as shown. The own number
    // comes from linkedOwnNumber_, not from bottom box 1, and the spending and other bottom boxes
    // are not part of the result.
    Customer c;
    c.number = number_->text().trimmed();
    c.name = name_->text().trimmed();
    c.sex = sex_->currentText();
    c.idType = idType_->currentText();
    c.idNumber = idNumber_->text().trimmed();
    c.address = address_->text().trimmed();
    c.postcode = postcode_->text().trimmed();
    c.mobile = mobile_->text().trimmed();
    c.birthMonth = month_->currentText().trimmed();
    c.birthDay = day_->currentText().trimmed();
    c.workPhone = workPhone_->text().trimmed();
    c.employer = employer_->text().trimmed();
    c.email = email_->text().trimmed();
    c.qq = qq_->text().trimmed();
    c.msn = msn_->text().trimmed();
    c.rating = rating_->currentText();
    c.credit = credit_->currentText();
    c.kind = kind_->currentText();
    c.other = other_->text().trimmed();
    c.interests = interests_->text().trimmed();
    c.ownNumber = linkedOwnNumber_;
    return c;
}

// Fixed lists go through setChoice, so an unknown value leaves them blank, while month and day
// take any text. Spending and bottom boxes 0, 2, 3 and 4 are left for showMember().
void CustomerForm::show(const Customer& c)
{
    number_->setText(c.number);
    name_->setText(c.name);
    setChoice(sex_, c.sex);
    setChoice(idType_, c.idType);
    idNumber_->setText(c.idNumber);
    address_->setText(c.address);
    postcode_->setText(c.postcode);
    mobile_->setText(c.mobile);
    month_->setEditText(c.birthMonth);
    day_->setEditText(c.birthDay);
    workPhone_->setText(c.workPhone);
    employer_->setText(c.employer);
    email_->setText(c.email);
    qq_->setText(c.qq);
    msn_->setText(c.msn);
    setChoice(rating_, c.rating);
    setChoice(credit_, c.credit);
    setChoice(kind_, c.kind);
    other_->setText(c.other);
    interests_->setText(c.interests);
    linkedOwnNumber_ = c.ownNumber;
    bottom_[1]->setText(c.ownNumber);
}

void CustomerForm::clearAll()
{
    // Clears every line edit in the dialog, read-only ones included, then puts the five fixed
    // lists back on their first entry, blanks month and day, unlinks the own number and empties
    // both record grids.
    for (QLineEdit* f : findChildren<QLineEdit*>())
        f->clear();
    for (QComboBox* box : {sex_, idType_, rating_, credit_, kind_})
        box->setCurrentIndex(0);
    month_->setEditText(QString());
    day_->setEditText(QString());
    linkedOwnNumber_.clear();
    messages_->clear();
    calls_->clear();
}

void CustomerForm::showMember(const QSqlRecord& member)
{
    // Spending is stored text turned into formatted money. Box 1 is left alone, because the own
    // number is set by the caller.
    spent_->setText(spentText(value(member, "消费总额")));
    bottom_[0]->setText(value(member, "协议名称"));
    bottom_[2]->setText(value(member, "创建时间"));
    bottom_[3]->setText(value(member, "使用次数"));
    bottom_[4]->setText(value(member, "最后一次消费时间"));
}

void CustomerForm::loadCalls(const QString& name)
{
    // The column names are listed in the same order as the grid's columns; calls are matched by
    // customer name.
    calls_->setRows({QStringLiteral("电话号码"), QStringLiteral("来电时间"), QStringLiteral("接线员")},
                    callsOf(session_.store, name));
}

void CustomerForm::loadMessages(const QString& mobile)
{
    // Messages are matched by the mobile number.
    messages_->setRows({QStringLiteral("卡号"), QStringLiteral("短信内容")}, messagesTo(session_.store, mobile));
}

// Checks the name first and then the mobile; text that is only spaces counts as empty. The first
// empty field gets a message and the focus, and the result is false.
bool CustomerForm::requiredFilled()
{
    if (name_->text().trimmed().isEmpty()) {
        kit::info(this, QStringLiteral("客户姓名不能为空，请重新输入！！"));
        name_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (mobile_->text().trimmed().isEmpty()) {
        kit::info(this, QStringLiteral("客户手机不能为空，请重新输入！！"));
        mobile_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void CustomerForm::exportCalls()
{
    const QString name = name_->text().trimmed();
    // With no name there is nothing to put in the title, so the export does nothing.
    if (name.isEmpty())
        return;
    kit::exportGrid(this, *calls_, QStringLiteral("会员") + name + QStringLiteral("的详细来电记录"));
}

// ---------------------------------------------------------------------------

TFtjkh::TFtjkh(const signin::Session& session, QWidget* parent)
    : CustomerForm(session, QStringLiteral("添加客户"), QStringLiteral("客户添加"), parent)
{
    setObjectName(QStringLiteral("TFtjkh"));
    // The key router is the one built by CustomerForm's constructor; Enter in the name box is
    // rebound here to the member lookup.
    auto* keys = findChild<kit::KeyRouter*>();
    keys->onEnter(name_, [this] { kit::guard(this, [this] { pickUpMember(); }); });
    connect(ok_, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { confirm(); }); });
}

// Each show starts afresh: the last result is dropped, the fields are cleared, a new number is
// made from the current time, the defaults are set, and the focus goes to the name.
void TFtjkh::showEvent(QShowEvent* event)
{
    CustomerForm::showEvent(event);
    written_.clear();
    clearAll();
    number_->setText(customerNumberAt(QDateTime::currentDateTime()));
    sex_->setCurrentText(QStringLiteral("男"));
    idType_->setCurrentText(QStringLiteral("身份证"));
    spent_->setText(QStringLiteral("0.00"));
    kind_->setCurrentText(QStringLiteral("普通客户"));
    name_->setFocus(Qt::OtherFocusReason);
}

// When no member has the typed name, the fields stay as typed. When one does, its fields are
// copied in, its own number is linked and the customer type becomes member. In both cases the
// focus moves on to sex.
void TFtjkh::pickUpMember()
{
    const QString name = name_->text().trimmed();
    if (const std::optional<QSqlRecord> m = memberByName(session_.store, name)) {
        sex_->setCurrentText(value(*m, "性别"));
        linkedOwnNumber_ = value(*m, "自编号");
        bottom_[1]->setText(linkedOwnNumber_);
        showMember(*m);
        // The id type is switched to identity card only when the member has an id number, so a
        // type the user already picked otherwise stays.
        if (!value(*m, "身份证号").isEmpty()) {
            idType_->setCurrentText(QStringLiteral("身份证"));
            idNumber_->setText(value(*m, "身份证号"));
        }
        kind_->setCurrentText(QStringLiteral("会员客户"));
        address_->setText(value(*m, "住址"));
        month_->setEditText(value(*m, "生日月份"));
        day_->setEditText(value(*m, "生日日期"));
        workPhone_->setText(value(*m, "电话"));
        employer_->setText(value(*m, "公司"));
        loadCalls(name);
        const QString mobile = value(*m, "手机");
        // An empty member mobile keeps whatever the user typed, and no messages are loaded for it.
        if (!mobile.isEmpty()) {
            mobile_->setText(mobile);
            loadMessages(mobile);
        }
    }
    sex_->setFocus(Qt::OtherFocusReason);
}

void TFtjkh::confirm()
{
    if (!requiredFilled())
        return;
    // The result of the add is kept in written_ until the next show, and the signed-in user's name
    // is passed with the record.
    written_ = records::addCustomer(session_.store, typed(), session_.current.name());
    accept();
}

// ---------------------------------------------------------------------------

TFxgkh::TFxgkh(const signin::Session& session, QWidget* parent)
    : CustomerForm(session, QStringLiteral("客户信息修改"), QStringLiteral("客户信息修改"), parent)
{
    setObjectName(QStringLiteral("TFxgkh"));
    auto* keys = findChild<kit::KeyRouter*>();
    // Unlike the add screen, Enter in the name only moves on, without any member lookup.
    keys->onEnter(name_, [this] { sex_->setFocus(Qt::OtherFocusReason); });
    connect(ok_, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { confirm(); }); });
}

void TFxgkh::setNumber(const QString& number)
{
    // Must be called before the dialog is shown, because showEvent() loads this number.
    chosen_ = number;
}

void TFxgkh::showEvent(QShowEvent* event)
{
    CustomerForm::showEvent(event);
    // Reset on every show and set only by a successful confirm().
    changed_ = false;
    kit::guard(this, [this] { load(); });
    name_->setFocus(Qt::OtherFocusReason);
}

void TFxgkh::load()
{
    clearAll();
    const std::optional<Customer> c = customerByNumber(session_.store, chosen_);
    // A number with no customer row still shows the number and "0.00"; every other field stays
    // cleared.
    if (!c) {
        number_->setText(chosen_);
        spent_->setText(QStringLiteral("0.00"));
        return;
    }
    show(*c);
    loadCalls(c->name);
    loadMessages(c->mobile);
    std::optional<QSqlRecord> member;
    // A member row is looked up only when the customer has a linked own number; with no member
    // row, spending shows "0.00".
    if (!c->ownNumber.isEmpty())
        member = memberByOwnNumber(session_.store, c->ownNumber);
    if (member)
        showMember(*member);
    else
        spent_->setText(QStringLiteral("0.00"));
    if (c->ownNumber.isEmpty())
        bottom_[1]->clear();
}

void TFxgkh::confirm()
{
    if (!requiredFilled())
        return;
    Customer c = typed();
    c.number = chosen_;  // exactly the customer chosen in the list
    // Unlike the add, the change also passes the workstation name.
    records::changeCustomer(session_.store, c, session_.current.name(), session_.computer);
    changed_ = true;
    accept();
}

// ---------------------------------------------------------------------------

TFkhzl::TFkhzl(const signin::Session& session, Desk desk, QWidget* parent)
    : QDialog(parent), session_(session), desk_(desk)
{
    setObjectName(QStringLiteral("TFkhzl"));
    setWindowTitle(QStringLiteral("客户资料"));
    resize(1000, 640);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(kHint1, this));
    layout->addWidget(new QLabel(kHint2, this));

    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("查找"), this));
    // The column list comes from customerSearchColumns(), and the search starts on the name
    // column.
    column_ = choice(QStringLiteral("查找项目"), customerSearchColumns(), true, this);
    column_->setCurrentText(QStringLiteral("客户名称"));
    line->addWidget(column_);
    line->addWidget(new QLabel(QStringLiteral("为"), this));
    text_ = textField(QStringLiteral("查找内容"), 50, this);
    line->addWidget(text_, 1);
    line->addWidget(new QLabel(QStringLiteral("的客户"), this));
    auto* duplicates = new QToolButton(this);
    duplicates->setText(QStringLiteral("冗余数据查询"));
    duplicates->setObjectName(QStringLiteral("冗余数据查询"));
    duplicates->setPopupMode(QToolButton::InstantPopup);
    auto* finders = new QMenu(duplicates);
    finders->addAction(QStringLiteral("查询姓名重复的客户(&X)"), this, [this] { findDuplicates(Duplicates::Name); });
    finders->addAction(QStringLiteral("查询电话号码重复的客户(&Y)"), this,
                       [this] { findDuplicates(Duplicates::WorkPhone); });
    finders->addAction(QStringLiteral("查询手机号码重复的客户(&Z)"), this, [this] { findDuplicates(Duplicates::Mobile); });
    duplicates->setMenu(finders);
    line->addWidget(duplicates);
    layout->addLayout(line);

    grid_ = new kit::DataGrid(this);
    grid_->setColumns(customerColumns());
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Each caption is also the button's object name and its key in buttons_. The exit caption ends
    // with a space, and the Escape and close bindings below look it up by that exact string.
    const QList<QPair<QString, std::function<void()>>> actions{
        {QStringLiteral("新增"), [this] { addCustomer(); }},
        {QStringLiteral("删除"), [this] { deleteCustomer(); }},
        {QStringLiteral("修改"), [this] { changeCustomer(); }},
        {QStringLiteral("输出到ECEXL"), [this] { exportList(); }},
        {QStringLiteral("退出 "), [this] { reject(); }},
    };
    for (const auto& [caption, action] : actions) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(caption);
        buttons_.insert(caption, b);
        // The action is copied into the slot, because this list is local to the constructor.
        connect(b, &QPushButton::clicked, this, [this, action = action] { kit::guard(this, action); });
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    grid_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("新增客户(&T)"), this, [this] { kit::guard(this, [this] { addCustomer(); }); });
    menu->addAction(QStringLiteral("修改客户(&U)"), this, [this] { kit::guard(this, [this] { changeCustomer(); }); });
    menu->addAction(QStringLiteral("删除客户(&V)"), this, [this] { kit::guard(this, [this] { deleteCustomer(); }); });
    menu->addAction(QStringLiteral("输出到EXECL(&E)"), this, [this] { kit::guard(this, [this] { exportList(); }); });
    menu->addAction(QStringLiteral("给该客户发信息(&Z)"));  // no sending mechanism in this system
    connect(grid_->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(grid_->view()->viewport()->mapToGlobal(at)); });
    // Activating a row opens it in the change dialog.
    connect(grid_, &kit::DataGrid::rowActivated, this, [this](int) { kit::guard(this, [this] { changeCustomer(); }); });

    auto* keys = new kit::KeyRouter(this);
    keys->onEnter(text_, [this] { kit::guard(this, [this] { search(); }); });
    keys->bindEscape(buttons_.value(QStringLiteral("退出 ")));
    keys->bindClose(buttons_.value(QStringLiteral("退出 ")));

    // One add and one change dialog are built per list and reused; each one resets itself when it
    // is shown.
    add_ = new TFtjkh(session_, this);
    change_ = new TFxgkh(session_, this);
    // The front desk lists again after a change; the back office keeps its
    // rows until the next search.
    connect(change_, &QDialog::accepted, this, [this] {
        if (desk_ == Desk::Front)
            kit::guard(this, [this] { repeatLast(); });
    });
}

QPushButton* TFkhzl::button(const QString& caption) const
{
    return buttons_.value(caption);
}

void TFkhzl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the front desk puts the focus on the search column when the dialog opens.
    if (desk_ == Desk::Front)
        column_->setFocus(Qt::OtherFocusReason);
}

bool TFkhzl::allowed(const QString& right)
{
    // Checks the current user's right; a refusal shows kDenied, and callers stop when this returns
    // false.
    return signin::gate(this, session_.current, right, kDenied);
}

void TFkhzl::showRows(const QList<QVariantList>& rows)
{
    grid_->setRows(customerListColumns(), rows);
    // From now on chosenNumber() reads the grid; before the first listing it gives nothing.
    listed_ = true;
    grid_->view()->setFocus(Qt::OtherFocusReason);
}

void TFkhzl::search()
{
    const QString column = column_->currentText();
    const QString text = text_->text();
    const QList<QVariantList> rows = searchCustomers(session_.store, column, text);  // refuses other columns
    // The column and text are captured now, so repeatLast() runs this same search even after the
    // fields have changed.
    last_ = [this, column, text] { return searchCustomers(session_.store, column, text); };
    showRows(rows);
}

void TFkhzl::findDuplicates(Duplicates kind)
{
    // Menu actions are not wrapped elsewhere, so the guard is applied here.
    kit::guard(this, [&] {
        last_ = [this, kind] { return duplicateCustomers(session_.store, kind); };
        showRows(last_());
    });
}

void TFkhzl::repeatLast()
{
    // Before any search or duplicate query there is nothing to repeat, so the grid is left as it
    // is.
    if (last_)
        showRows(last_());
}

QString TFkhzl::chosenNumber() const
{
    // Empty before the first listing or when no row is current, which makes change and delete do
    // nothing.
    if (!listed_)
        return {};
    const std::optional<kit::Row> row = grid_->current();
    return row ? row->text(QStringLiteral("客户编号")) : QString();
}

void TFkhzl::addCustomer()
{
    if (!allowed(QStringLiteral("新增客户档案")))
        return;
    kit::openModal(add_);
}

void TFkhzl::changeCustomer()
{
    if (!allowed(QStringLiteral("修改客户档案")))
        return;
    const QString number = chosenNumber();
    if (number.isEmpty())
        return;
    change_->setNumber(number);
    kit::openModal(change_);
}

void TFkhzl::deleteCustomer()
{
    if (!allowed(QStringLiteral("删除客户档案")))
        return;
    const QString number = chosenNumber();
    if (number.isEmpty())
        return;
    records::deleteCustomer(session_.store, number, session_.current.name(), session_.computer);
    // Runs the last query again, so the deleted row leaves the grid.
    repeatLast();
}

void TFkhzl::exportList()
{
    if (!allowed(QStringLiteral("导出客户资料")))
        return;
    // Exports the grid as it is listed now.
    kit::exportGrid(this, *grid_, QStringLiteral("客户资料"));
}

}  // namespace records
