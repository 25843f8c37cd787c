/*
 * Builds the card-type screen and its two dialogs, which share one field widget, CardTypeForm. The
 * form turns its fields into a CardType with value() and fills them from one with show(). TFklxsz
 * reloads its list each time it is shown, colours expired rows, and owns one TFtjklx and one
 * TFxgklx for its whole life. Adding runs openAdd, then prepare(), then the dialog, whose add()
 * checks the name, the date order and duplicates before addCardType. Modifying calls load() on the
 * selected id before the dialog opens, and modify() writes through modifyCardType. Each dialog
 * ends by emitting a signal that the screen answers with refresh().
 */
#include "tfklxsz.h"

#include "screenparts.h"

#include "kit/datagrid.h"
#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/money.h"
#include "store/query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace backdesk::settings {

namespace {

const auto emptyName = QStringLiteral("会员卡名称不能为空！");

// A type valid from a day after its end could never be used: refused, with
// both dates, and the end picker gets the focus.
bool refuseDatesOutOfOrder(QWidget *dialog, CardTypeForm *form)
{
    // Equal dates pass, so a type valid for one day is allowed. With a start on the 2nd and an end
    // on the 1st the check fails, and the message names the end date first, then the start.
    if (form->start->date() <= form->end->date())
        return false;
    kit::info(dialog, QStringLiteral("有效结束时间%1早于有效开始时间%2，请重新选择！")
                          .arg(form->end->date().toString(QStringLiteral("yyyy-MM-dd")),
                               form->start->date().toString(QStringLiteral("yyyy-MM-dd"))));
    form->end->setFocus();
    return true;
}
const auto duplicateName = QStringLiteral("会员卡名称重复，请重新输入！");
const auto gone = QStringLiteral("该卡类型已不存在！");
const QStringList dialogHeader{QStringLiteral("在这里设置会员卡的类型，以供前台开卡使用。"),
                               QStringLiteral("卡类型可视位客户在店里贵宾身份的象征，名称应大气，尊贵。")};

// Amounts are whole yuan, at most seven digits.
constexpr int amountDigits = 7;

// Every button in both dialogs' rows gets auto-default off, so Enter never presses one by itself
// and only the KeyRouter chooses what Enter does.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    return row;
}

} // namespace

// ---- the form ---------------------------------------------------------------

CardTypeForm::CardTypeForm(QWidget *parent) : QWidget(parent)
{
    name = new QLineEdit;
    name->setObjectName(QStringLiteral("会员卡名称"));
    kit::limitText(name, 50, QStringLiteral("会员卡名称"));
    start = new kit::DateEdit;
    start->setObjectName(QStringLiteral("有效开始时间"));
    end = new kit::DateEdit;
    end->setObjectName(QStringLiteral("有效结束时间"));
    autoTopUp = new QCheckBox(QStringLiteral("储值卡累计消费满"));
    threshold = new kit::DigitEdit(amountDigits);
    threshold->setObjectName(QStringLiteral("自动储值消费额"));
    topUp = new kit::DigitEdit(amountDigits);
    topUp->setObjectName(QStringLiteral("自动储值返还额"));
    verify = new QCheckBox(QStringLiteral("消费时需要进行身份验证"));
    method = new QComboBox;
    method->setObjectName(QStringLiteral("验证方式"));
    method->addItems({QStringLiteral("无需验证"), QStringLiteral("密码验证"), QStringLiteral("指纹验证")});
    storedValue = new QRadioButton(QStringLiteral("是储值卡"));
    countCard = new QRadioButton(QStringLiteral("是次卡（注：与是储值卡只能选择一个）"));
    remark = new QLineEdit;
    remark->setObjectName(QStringLiteral("说明"));
    kit::limitText(remark, 100, QStringLiteral("说明"));
    for (QLineEdit *f : {static_cast<QLineEdit *>(threshold), static_cast<QLineEdit *>(topUp)})
        f->setMaximumWidth(80);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // caption puts a label in column 0 of the current row; the field added next goes into column 1
    // and row++ moves down, so each caption must come just before its field.
    auto caption = [&](const QString &text) { grid->addWidget(new QLabel(text), row, 0); };
    caption(QStringLiteral("会员卡名称"));
    grid->addWidget(name, row++, 1);
    caption(QStringLiteral("有效开始时间"));
    grid->addWidget(start, row++, 1);
    caption(QStringLiteral("有效结束时间"));
    grid->addWidget(end, row++, 1);
    caption(QStringLiteral("能自动储值"));
    auto *topUpRow = new QHBoxLayout;
    topUpRow->addWidget(autoTopUp);
    topUpRow->addWidget(threshold);
    topUpRow->addWidget(new QLabel(QStringLiteral("元，自动储值")));
    topUpRow->addWidget(topUp);
    topUpRow->addWidget(new QLabel(QStringLiteral("元")));
    topUpRow->addStretch();
    grid->addLayout(topUpRow, row++, 1);
    caption(QStringLiteral("消费验证"));
    auto *verifyRow = new QHBoxLayout;
    verifyRow->addWidget(verify);
    verifyRow->addWidget(new QLabel(QStringLiteral("验证方式")));
    verifyRow->addWidget(method);
    verifyRow->addStretch();
    grid->addLayout(verifyRow, row++, 1);
    caption(QStringLiteral("卡类型选择"));
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(storedValue);
    kindRow->addWidget(countCard);
    kindRow->addStretch();
    grid->addLayout(kindRow, row++, 1);
    caption(QStringLiteral("说明"));
    grid->addWidget(remark, row++, 1);

    // The amounts only while the top-up rule is ticked, the method only
    // while verification is.
    connect(autoTopUp, &QCheckBox::toggled, this, [this](bool on) {
        threshold->setEnabled(on);
        topUp->setEnabled(on);
    });
    connect(verify, &QCheckBox::toggled, method, &QWidget::setEnabled);
    // The start state is set by hand because toggled fires only on a change: the boxes begin
    // unticked, so no handler would ever disable their fields.
    threshold->setEnabled(false);
    topUp->setEnabled(false);
    method->setEnabled(false);
    // A new form describes a stored-value card; the two radio buttons share a parent and so
    // exclude each other.
    storedValue->setChecked(true);
}

CardType CardTypeForm::value() const
{
    CardType t;
    // Only the name is trimmed; the remark is taken exactly as typed.
    t.name = name->text().trimmed();
    t.start = start->date();
    t.end = end->date();
    t.autoTopUp = autoTopUp->isChecked();
    t.threshold = store::storedMoney(threshold->text());
    t.topUp = store::storedMoney(topUp->text());
    t.verify = verify->isChecked();
    t.method = method->currentText();
    t.storedValue = storedValue->isChecked();
    t.remark = remark->text();
    return t;
}

void CardTypeForm::show(const CardType &t)
{
    name->setText(t.name);
    start->setDate(t.start);
    end->setDate(t.end);
    autoTopUp->setChecked(t.autoTopUp);
    // The fields are enabled here as well as by the toggled handlers, because setChecked emits
    // toggled only when the tick changes. Loading a ticked type into a form that is already ticked
    // would leave the handlers silent.
    threshold->setEnabled(t.autoTopUp);
    topUp->setEnabled(t.autoTopUp);
    threshold->setText(store::moneyText(t.threshold));
    topUp->setText(store::moneyText(t.topUp));
    verify->setChecked(t.verify);
    method->setEnabled(t.verify);
    // A stored method that is not among the three items falls back to index 0, the first item.
    const int i = method->findText(t.method);
    method->setCurrentIndex(i >= 0 ? i : 0);
    // Both buttons are set; because they exclude each other, the call that checks one is what
    // moves the selection.
    storedValue->setChecked(t.storedValue);
    countCard->setChecked(!t.storedValue);
    remark->setText(t.remark);
}

// ---- add dialog ---------------------------------------------------------------

TFtjklx::TFtjklx(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    makeFixedOnTop(this, QStringLiteral("添加卡类型"), QStringLiteral("TFtjklx"));
    m_form = new CardTypeForm;
    m_add = new QPushButton(QStringLiteral("添加"));
    m_return = new QPushButton(QStringLiteral("返回"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLines(dialogHeader));
    layout->addWidget(m_form);
    layout->addLayout(buttonRow({m_add, m_return}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_add, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { add(); }); });
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    auto *keys = new kit::KeyRouter(this);
    CardTypeForm *f = m_form;
    // Enter walks all eleven fields in screen order and presses 添加 after the remark; the modify
    // dialog instead routes the amounts and the verification box by hand.
    keys->setEnterOrder({f->name, f->start, f->end, f->autoTopUp, f->threshold, f->topUp, f->verify, f->method,
                         f->storedValue, f->countCard, f->remark},
                        m_add);
    keys->bindEscape(m_return);
}

void TFtjklx::prepare()
{
    // Each opening presets a validity window from yesterday to a year ahead. On the 10th of a
    // month, start is the 9th and end is 365 days after the 10th.
    const QDate today = QDate::currentDate();
    m_form->start->setDate(today.addDays(-1));
    m_form->end->setDate(today.addDays(365));
    m_form->name->clear();
    m_form->remark->clear();
    // The amounts and the method keep what they held last time.
    m_form->autoTopUp->setChecked(false);
    m_form->verify->setChecked(false);
    // The amount fields and the method are disabled directly, since unticking a box that is
    // already unticked emits no toggled.
    m_form->threshold->setEnabled(false);
    m_form->topUp->setEnabled(false);
    m_form->method->setEnabled(false);
    m_form->storedValue->setChecked(true);
    m_form->name->setFocus();
}

void TFtjklx::add()
{
    // The form is read once, so the checks below and addCardType all see the same CardType, with
    // the name already trimmed.
    const CardType t = m_form->value();
    if (t.name.isEmpty()) {
        kit::info(this, emptyName);
        m_form->name->setFocus();
        return;
    }
    if (refuseDatesOutOfOrder(this, m_form))
        return;
    // Only a duplicate name keeps the dialog open. The name is not cleared on success, because
    // prepare() clears it at the next opening.
    if (addCardType(m_session, t) == Change::Duplicate) {
        kit::info(this, duplicateName);
        m_form->name->setFocus();
        return;
    }
    accept();
    emit added(t.name);
}

// ---- modify dialog --------------------------------------------------------------

TFxgklx::TFxgklx(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    makeFixedOnTop(this, QStringLiteral("修改卡类型"), QStringLiteral("TFxgklx"));
    m_form = new CardTypeForm;
    // The name is read-only here because modifyCardType writes every column but the name, so an
    // edited name would be dropped.
    m_form->name->setReadOnly(true);
    m_modify = new QPushButton(QStringLiteral("修改"));
    m_return = new QPushButton(QStringLiteral("返回"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLines(dialogHeader));
    layout->addWidget(m_form);
    layout->addLayout(buttonRow({m_modify, m_return}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_modify, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { modify(); }); });
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    auto *keys = new kit::KeyRouter(this);
    CardTypeForm *f = m_form;
    // threshold, topUp and verify are left out of the plain order; they get their own Enter
    // handlers below.
    keys->setEnterOrder({f->name, f->start, f->end, f->autoTopUp, f->method, f->storedValue, f->countCard, f->remark},
                        m_modify);
    // The amounts have their own way on: first → second → the verification box.
    keys->onEnter(f->threshold, [f] { f->topUp->setFocus(); });
    keys->onEnter(f->topUp, [f] { f->verify->setFocus(); });
    // From the verification box, Enter skips the method combo while it is disabled (verification
    // unticked) and goes to the stored-value button.
    keys->onEnter(f->verify, [f] {
        if (f->method->isEnabled())
            f->method->setFocus();
        else
            f->storedValue->setFocus();
    });
    keys->bindEscape(m_return);
}

bool TFxgklx::load(qint64 id)
{
    const auto loaded = loadCardType(m_session.store, id);
    if (!loaded)
        return false;
    // m_id changes only when the row was found, so a failed load leaves the last loaded id in
    // place.
    m_id = id;
    m_form->show(loaded->type);
    // The form still shows the defaults for the unreadable fields. The message lists one line per
    // problem, and 修改 then saves whatever the form holds.
    if (!loaded->unusable.isEmpty())
        kit::info(this, QStringLiteral("卡类型“%1”的以下内容无法读取：\n%2\n请改正后点“修改”保存。")
                            .arg(loaded->type.name, loaded->unusable.join(QLatin1Char('\n'))));
    return true;
}

void TFxgklx::modify()
{
    // Only the date order is checked, because the name here is read-only.
    if (refuseDatesOutOfOrder(this, m_form))
        return;
    // If the row was deleted meanwhile, the manager is told, yet the dialog still closes and
    // modified is emitted, so the list reloads without that row.
    if (modifyCardType(m_session, m_id, m_form->value()) == Change::Missing)
        kit::info(this, gone);
    accept();
    emit modified(m_id);
}

// ---- the list screen -------------------------------------------------------------

TFklxsz::TFklxsz(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    makeFixedOnTop(this, QStringLiteral("卡类型设置"), QStringLiteral("TFklxsz"));

    m_list = new kit::DataGrid;
    m_list->setColumns({
        {QStringLiteral("编号"), QStringLiteral("id")},
        {QStringLiteral("卡类型名称"), QStringLiteral("卡名称")},
        {QStringLiteral("储值"), QStringLiteral("是否储值")},
        {QStringLiteral("计次"), QStringLiteral("是记次卡")},
        {QStringLiteral("开始时间"), QStringLiteral("有效开始时间")},
        {QStringLiteral("结束时间"), QStringLiteral("有效结束时间")},
        {QStringLiteral("说明"), QStringLiteral("说明")},
    });
    // Rows whose record has 状态 equal to 过期 are drawn white on red, and the 过期 label beside the
    // buttons uses the same colours as a legend.
    m_list->setRowColours([](const kit::Row &r) -> kit::RowColours {
        if (r.text(QStringLiteral("状态")) == QStringLiteral("过期"))
            return {QColor(255, 0, 0), QColor(255, 255, 255)};
        return {};
    });
    m_list->setMinimumSize(640, 300);
    auto *tabs = new QTabWidget;
    tabs->addTab(m_list, QStringLiteral("会员卡类型"));

    auto *expired = new QLabel(QStringLiteral("过期"));
    expired->setAutoFillBackground(true);
    QPalette p = expired->palette();
    p.setColor(QPalette::Window, Qt::red);
    p.setColor(QPalette::WindowText, Qt::white);
    expired->setPalette(p);
    expired->setAlignment(Qt::AlignCenter);
    expired->setMinimumWidth(48);

    m_add = new QPushButton(QStringLiteral("新增(&A)"));
    m_delete = new QPushButton(QStringLiteral("删除(&D)"));
    m_modify = new QPushButton(QStringLiteral("修改（&M）"));
    m_return = new QPushButton(QStringLiteral("返回（&E）"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(expired);
    buttons->addStretch();
    for (QPushButton *b : {m_add, m_delete, m_modify, m_return}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLines({QStringLiteral("如果该卡能是储值卡，则支持储值操作。"),
                                   QStringLiteral("如果该卡是次卡，则每次消费只需扣除次数。")}));
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_addDialog = new TFtjklx(session, this);
    m_modifyDialog = new TFxgklx(session, this);
    connect(m_addDialog, &TFtjklx::added, this, [this] { refresh(); });
    // After a modification the edited id is passed to refresh as keepId; an addition refreshes
    // with the default -1.
    connect(m_modifyDialog, &TFxgklx::modified, this, [this](qint64 id) { refresh(id); });
    // Closing the add dialog, by 添加 or 返回, puts the focus on 新增.
    connect(m_addDialog, &QDialog::finished, this, [this] { m_add->setFocus(); });
    connect(m_add, &QPushButton::clicked, this, &TFklxsz::openAdd);
    connect(m_modify, &QPushButton::clicked, this, &TFklxsz::modifyCurrent);
    // Activating a row does the same as pressing 修改.
    connect(m_list, &kit::DataGrid::rowActivated, this, &TFklxsz::modifyCurrent);
    connect(m_delete, &QPushButton::clicked, this, &TFklxsz::deleteCurrent);
    connect(m_return, &QPushButton::clicked, this, &QDialog::close);

    auto *keys = new kit::KeyRouter(this);
    keys->bindKey(Qt::Key_Escape, [this] { close(); });
}

void TFklxsz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refresh();
}

void TFklxsz::refresh(qint64 keepId)
{
    kit::guard(this, [&] {
        fillList(m_list, listCardTypes(m_session.store), keepId, {QStringLiteral("是否储值"), QStringLiteral("是记次卡")});
    });
}

void TFklxsz::openAdd()
{
    m_addDialog->prepare();
    kit::openModal(m_addDialog);
}

void TFklxsz::modifyCurrent()
{
    const qint64 id = currentId(m_list);
    // A negative id from currentId ends the action with nothing shown.
    if (id < 0)
        return;
    bool found = false;
    // load runs through kit::guard, and nothing more happens when guard reports failure. When the
    // row is simply gone, the manager is told and the list is reloaded so the stale row
    // disappears.
    if (!kit::guard(this, [&] { found = m_modifyDialog->load(id); }))
        return;
    if (!found) {
        kit::info(this, gone);
        refresh();
        return;
    }
    kit::openModal(m_modifyDialog);
}

void TFklxsz::deleteCurrent()
{
    // Nothing deleted (No, a built-in row): the list and its cursor stay.
    if (deleteCurrentRow(this, m_list, {QStringLiteral("卡名称"), QStringLiteral("确定要删除卡类型"), {}, gone},
                     [this](qint64 id) { return deleteCardType(m_session, id); }))
        refresh();
}

} // namespace backdesk::settings
