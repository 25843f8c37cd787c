/*
 * Builds the payment-method screen and the dialog that adds to it. TFfkfs reloads its list from
 * listPaymentMethods each time it is shown. It owns one TFtjfkfs for its whole life, and deletes
 * the selected row through deleteCurrentRow and deletePaymentMethod. TFtjfkfs checks the trimmed
 * name and passes it with its two boxes to addPaymentMethod. After a successful add it clears the
 * name, closes and emits added, and the screen answers that by reloading its list.
 */
#include "tffkfs.h"

#include "screenparts.h"
#include "settingsops.h"

#include "kit/fields.h"
#include "kit/datagrid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/query.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace backdesk::settings {

namespace {

// These are the screen's four refusals: the first two are shown by the add dialog, and the last
// two go to deleteCurrentRow for a built-in row and for a row that is already gone.
const auto emptyName = QStringLiteral("付款方式名称不能为空！");
const auto duplicateName = QStringLiteral("付款方式名称重复，请重新输入！");
const auto builtIn = QStringLiteral("该付款方式为系统内定不能删除！");
const auto gone = QStringLiteral("该付款方式已不存在！");

} // namespace

// ---- add dialog ---------------------------------------------------------------

TFtjfkfs::TFtjfkfs(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    makeFixedOnTop(this, QStringLiteral("添加付款方式"), QStringLiteral("TFtjfkfs"));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("付款方式"));
    kit::limitText(m_name, 50, QStringLiteral("付款方式"));
    m_turnover = new QCheckBox(QStringLiteral("参与营业额统计"));
    m_sms = new QCheckBox(QStringLiteral("发送短信到手机"));
    m_add = new QPushButton(QStringLiteral("添加"));
    m_return = new QPushButton(QStringLiteral("返回"));

    auto *frame = new QGroupBox(QStringLiteral("请输入付款方式名称"));
    auto *inFrame = new QVBoxLayout(frame);
    inFrame->addWidget(m_name);
    inFrame->addWidget(m_turnover);
    inFrame->addWidget(m_sms);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Auto-default is off so that Enter in the dialog never presses a button by itself; the
    // KeyRouter below decides where Enter goes.
    for (QPushButton *b : {m_add, m_return}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_add, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { add(); }); });
    connect(m_return, &QPushButton::clicked, this, &TFtjfkfs::reject);
    auto *keys = new kit::KeyRouter(this);
    // Enter moves from the name to the turnover box to the SMS box, then presses 添加; Esc presses
    // 返回, which goes through reject() and so clears the name.
    keys->setEnterOrder({m_name, m_turnover, m_sms}, m_add);
    keys->bindEscape(m_return);
}

void TFtjfkfs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_name->setFocus();
}

void TFtjfkfs::reject()
{
    m_name->clear();
    QDialog::reject();
}

void TFtjfkfs::add()
{
    // The name is trimmed before the emptiness check, so a name of only spaces is refused here and
    // never reaches addPaymentMethod.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        kit::info(this, emptyName);
        m_name->setFocus();
        return;
    }
    // Only Change::Duplicate keeps the dialog open; any other result of addPaymentMethod counts as
    // added.
    if (addPaymentMethod(m_session, name, m_turnover->isChecked(), m_sms->isChecked()) == Change::Duplicate) {
        kit::info(this, duplicateName);
        m_name->setFocus();
        return;
    }
    // The name is cleared before closing, as reject() also does, while the two boxes keep their
    // ticks for the next addition.
    m_name->clear();
    accept();
    emit added(name);
}

// ---- the screen ------------------------------------------------------------

TFfkfs::TFfkfs(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    makeFixedOnTop(this, QStringLiteral("付款方式设置"), QStringLiteral("TFfkfs"));
    m_list = new kit::DataGrid;
    m_list->setColumns({
        {QStringLiteral("编号"), QStringLiteral("id")},
        {QStringLiteral("付款方式名称"), QStringLiteral("付款方式")},
        {QStringLiteral("参与营业额"), QStringLiteral("参与营业额")},
        {QStringLiteral("发送短信"), QStringLiteral("是否发送短信")},
        {QStringLiteral("添加人"), QStringLiteral("添加人")},
        {QStringLiteral("添加时间"), QStringLiteral("添加时间")},
    });
    m_list->setMinimumSize(560, 280);
    m_add = new QPushButton(QStringLiteral("新增"));
    m_delete = new QPushButton(QStringLiteral("删除"));
    m_return = new QPushButton(QStringLiteral("返回"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_add, m_delete, m_return}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLines({QStringLiteral("不参与营业额的项目，后台统计时将不统计进营业额。"),
                                   QStringLiteral("如需要发送该付款方式的收款信息到手机，请打开发送短信项。")}));
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // One add dialog is built here and reused. Its added signal reloads the list with the default
    // keepId, and its closing, by either button, puts the focus back on 新增.
    m_addDialog = new TFtjfkfs(session, this);
    connect(m_addDialog, &TFtjfkfs::added, this, [this] { refresh(); });
    connect(m_addDialog, &QDialog::finished, this, [this] { m_add->setFocus(); });
    connect(m_add, &QPushButton::clicked, this, [this] { kit::openModal(m_addDialog); });
    connect(m_delete, &QPushButton::clicked, this, &TFfkfs::deleteCurrent);
    connect(m_return, &QPushButton::clicked, this, &QDialog::close);
    auto *keys = new kit::KeyRouter(this);
    keys->bindEscape(m_return);
}

void TFfkfs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is reloaded every time the screen is shown, so rows changed since the last opening
    // appear.
    refresh();
}

void TFfkfs::refresh(qint64 keepId)
{
    kit::guard(this, [&] {
        fillList(m_list, listPaymentMethods(m_session.store), keepId,
                 {QStringLiteral("参与营业额"), QStringLiteral("是否发送短信")});
    });
}

void TFfkfs::deleteCurrent()
{
    // Nothing deleted (No, a built-in row): the list and its cursor stay.
    if (deleteCurrentRow(this, m_list, {QStringLiteral("付款方式"), QStringLiteral("确定要删除付款方式"), builtIn, gone},
                     [this](qint64 id) { return deletePaymentMethod(m_session, id); }))
        refresh();
}

} // namespace backdesk::settings
