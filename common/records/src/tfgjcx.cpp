/*
 * Advanced member search dialog. It collects pattern fields, numeric comparisons and a date period
 * into AdvancedConditions; on 查询 advancedStatement builds a MemberStatement and countMembers
 * counts the matches. On 确定 the statement last built is handed to the handOver_ callback with its
 * period rebound to the pickers' current values. Card types are reloaded from the store on each
 * show, with allCardTypes added last and selected. reset runs at construction, on 确定 and on 取消, so
 * each opening starts from default conditions and no earlier statement carries over.
 */
#include "records/tfgjcx.h"
#include "records/nameops.h"

#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "records/memberrecord.h"
#include "store/query.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QHash>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace records {

namespace {

// The longest number a comparison takes (more than any amount or count held).
constexpr int numberDigits = 9;
// The longest text typed into a pattern field.
constexpr int patternChars = 50;

QDateTimeEdit* picker(QWidget* parent)
{
    auto* p = new QDateTimeEdit(parent);
    p->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    p->setCalendarPopup(true);
    // The pickers accept times from 1900-01-01 00:00:00 to 9999-12-31 23:59:59.
    p->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    p->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    return p;
}

}  // namespace

Tfgjcx::Tfgjcx(store::Store& store, QWidget* parent) : QDialog(parent), store_(store)
{
    setWindowTitle(QStringLiteral("会员卡高级查询"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("这里的查询全部支持模糊查询。"), this));
    outer->addWidget(new QLabel(QStringLiteral("且所有条件可以任意组合，请根据要求需要筛选。"), this));

    auto* find = new QGroupBox(QStringLiteral("查找方式"), this);
    auto* grid = new QGridLayout(find);
    type_ = new QComboBox(find);
    ownNumber_ = new QLineEdit(find);
    issuer_ = new QLineEdit(find);
    name_ = new QLineEdit(find);
    // The three text pattern fields are capped at 50 characters, with their captions used in the
    // messages.
    for (auto [f, caption] : {std::pair{ownNumber_, "自编号"}, {issuer_, "开卡人"}, {name_, "姓名"}})
        kit::limitText(f, patternChars, QString::fromUtf8(caption));
    mobile_ = new kit::DigitEdit(11, find);
    month_ = new kit::DigitEdit(2, find);
    int row = 0;
    // Rows are laid out in this order, each label in column 0 and its field spanning columns 1 and
    // 2.
    const QList<QPair<const char*, QWidget*>> texts{{"卡类型", type_},     {"自编号", ownNumber_}, {"开卡人", issuer_},
                                                   {"姓名", name_},       {"手机号码", mobile_},  {"生日月份", month_}};
    for (const auto& [caption, w] : texts) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), find), row, 0);
        grid->addWidget(w, row, 1, 1, 2);
        ++row;
    }
    // Each comparison row puts an operator box and a number field side by side; ops_ and numbers_
    // share the index, and conditions() reads them as pairs.
    for (int i = 0; i < comparisonCount; ++i) {
        ops_[i] = new QComboBox(find);
        ops_[i]->addItems(comparisonOperators());
        numbers_[i] = new kit::DigitEdit(numberDigits, find);
        grid->addWidget(new QLabel(comparisonCaptions().at(i), find), row, 0);
        grid->addWidget(ops_[i], row, 1);
        grid->addWidget(numbers_[i], row, 2);
        ++row;
    }
    outer->addWidget(find);

    auto* dates = new QGroupBox(QStringLiteral("日期种类"), this);
    auto* dl = new QFormLayout(dates);
    kind_ = new QComboBox(dates);
    // The date-kind box is editable, so currentText can be a text not in dateKinds.
    kind_->setEditable(true);
    kind_->addItems(dateKinds());
    from_ = picker(dates);
    to_ = picker(dates);
    dl->addRow(QStringLiteral("日期种类"), kind_);
    dl->addRow(QStringLiteral("起始时间"), from_);
    dl->addRow(QStringLiteral("终止日期"), to_);
    outer->addWidget(dates);

    result_ = new QLineEdit(this);
    result_->setReadOnly(true);
    result_->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(result_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    query_ = new QPushButton(QStringLiteral("查询(F1)"), this);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* b : {query_, ok_, cancel_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    auto* keys = new kit::KeyRouter(this);
    keys->bindKey(Qt::Key_F1, query_);
    keys->bindEscape(cancel_);
    keys->bindClose(cancel_);
    keys->onEnter(type_, [this] { ownNumber_->setFocus(); });
    for (int i = 0; i < comparisonCount; ++i)
        keys->onEnter(ops_[i], [this, i] { numbers_[i]->setFocus(); });
    resize(420, sizeHint().height());
    connect(query_, &QPushButton::clicked, this, &Tfgjcx::query);
    connect(ok_, &QPushButton::clicked, this, &Tfgjcx::confirm);
    connect(cancel_, &QPushButton::clicked, this, &Tfgjcx::cancel);
    reset();
}

// Returns null for a caption not in the table; the table is built anew on each call.
QWidget* Tfgjcx::field(const QString& caption) const
{
    const QHash<QString, QWidget*> fields{{QStringLiteral("卡类型"), type_},   {QStringLiteral("自编号"), ownNumber_},
                                          {QStringLiteral("开卡人"), issuer_}, {QStringLiteral("姓名"), name_},
                                          {QStringLiteral("手机号码"), mobile_}, {QStringLiteral("生日月份"), month_},
                                          {QStringLiteral("日期种类"), kind_}};
    return fields.value(caption);
}

QPushButton* Tfgjcx::button(const QString& caption) const
{
    // The match is on the full button text, including the (F1) part; an unknown caption gives
    // null.
    for (QPushButton* b : {query_, ok_, cancel_})
        if (b->text() == caption)
            return b;
    return nullptr;
}

void Tfgjcx::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    loadCardTypes();
    type_->setFocus();
}

void Tfgjcx::loadCardTypes()
{
    kit::guard(this, [&] {
        // The names are read before the box is cleared, so a failed read leaves the previous list
        // in place.
        const QStringList names = cardTypeNames(store_);
        type_->clear();
        type_->addItems(names);
        type_->addItem(allCardTypes);
        // The all-types entry is added last and selected, so a new showing searches all card
        // types.
        type_->setCurrentIndex(type_->count() - 1);
    });
}

AdvancedConditions Tfgjcx::conditions() const
{
    AdvancedConditions c;
    c.cardType = type_->currentText();
    c.ownNumber = ownNumber_->text();
    c.issuer = issuer_->text();
    c.name = name_->text();
    c.mobile = mobile_->text();
    c.birthMonth = month_->text();
    for (int i = 0; i < comparisonCount; ++i)
        c.comparisons[i] = {ops_[i]->currentText(), numbers_[i]->text()};
    c.dateKind = kind_->currentText();
    c.from = from_->dateTime();
    c.to = to_->dateTime();
    return c;
}

void Tfgjcx::query()
{
    kit::guard(this, [&] {
        MemberStatement st = advancedStatement(store_.dialect(), conditions());
        // built_ is replaced only after the count succeeds, so a failed 查询 leaves the previously
        // built statement in place.
        const int n = countMembers(store_, st);
        built_ = std::move(st);
        result_->setText(QStringLiteral(" 当前找到的会员数共 ") + QString::number(n) + QStringLiteral(" 位！"));
    });
}

void Tfgjcx::confirm()
{
    // Without a successful 查询, 确定 does nothing and the dialog stays open.
    if (!built_)
        return;
    MemberStatement st = *built_;
    // The period as the pickers show it now.
    for (auto& [name, value] : st.binds) {
        // Only the period placeholders are rebound; any other field changed after 查询 still carries
        // its value from that query.
        if (name == QLatin1String(":sj1"))
            value = store::dateTimeText(from_->dateTime());
        else if (name == QLatin1String(":sj2"))
            value = store::dateTimeText(to_->dateTime());
    }
    // reset clears built_ before accept and the callback, but st is a local copy, so the
    // handed-over statement is intact.
    reset();
    accept();
    if (handOver_)
        handOver_(st);
}

void Tfgjcx::cancel()
{
    reset();
    reject();
}

void Tfgjcx::reset()
{
    built_.reset();
    const AdvancedConditions initial;
    // findText returns -1 in the constructor's call, before any card type is loaded, and the index
    // is then left unchanged.
    const int all = type_->findText(allCardTypes);
    if (all >= 0)
        type_->setCurrentIndex(all);
    for (QLineEdit* f : {ownNumber_, issuer_, name_, mobile_, month_, result_})
        f->clear();
    for (int i = 0; i < comparisonCount; ++i) {
        ops_[i]->setCurrentIndex(0);
        numbers_[i]->clear();
    }
    // The text is set first, then the matching item is selected, both from AdvancedConditions'
    // default date kind.
    kind_->setCurrentText(initial.dateKind);
    kind_->setCurrentIndex(kind_->findText(initial.dateKind));
    // The period returns to AdvancedConditions' defaults.
    from_->setDateTime(initial.from);
    to_->setDateTime(initial.to);
}

}  // namespace records
