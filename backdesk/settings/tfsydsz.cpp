/*
 * Builds the cash-point screen and its add dialog. TFsydsz lists cash points from listCashPoints.
 * Whenever the cursor moves or a row is clicked, loadCurrent copies that row's settings into the
 * controls and records its id in m_loaded. save writes the controls back to m_loaded. Delete goes
 * through deleteCurrentRow and then refreshes the list. TFtjsyd adds names one after another and
 * emits added for each; the screen answers with refresh(m_loaded, false), which brings in the new
 * row without disturbing unsaved edits.
 */
#include "tfsydsz.h"

#include "screenparts.h"
#include "settingsops.h"

#include "kit/datagrid.h"
#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace backdesk::settings {

namespace {

// Messages shared by the add dialog, deleteCurrentRow and save. gone is shown both when a delete
// finds no row and when a save finds its row missing.
const auto emptyName = QStringLiteral("收银点名称不能为空！");
const auto duplicateName = QStringLiteral("收银点名称重复，请重新输入！");
const auto builtIn = QStringLiteral("该收银点为系统内定不能删除！");
const auto gone = QStringLiteral("该收银点已不存在！");

// A one-digit field: a key is taken only while the field is empty, and
// only a digit of the allowed range (backspace and Enter always pass).
QLineEdit *digitField(const QString &name, QChar first)
{
    auto *f = new kit::DigitEdit(1);
    // Callers pass '1' for copies and '0' for the margins, so copies take 1–9 and margins take
    // 0–9.
    f->setDigits(first, QLatin1Char('9'));
    f->setObjectName(name);
    f->setMaximumWidth(40);
    return f;
}

// Editable lists (reader, port) also accept free text; the size list is fixed to its items.
QComboBox *pickList(const QString &name, const QStringList &items, bool editable)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    c->setEditable(editable);
    return c;
}

// Shows text in a list: the matching entry, or (for free text) the text.
void showText(QComboBox *c, const QString &text)
{
    // findText gives -1 when the text is absent. In an editable list the index is cleared first
    // and then the text is put in the edit box. So a stored port of COM12, which is not among
    // COM1–COM10, still shows as COM12.
    const int i = c->findText(text);
    if (c->isEditable()) {
        c->setCurrentIndex(i);
        c->setEditText(text);
    } else {
        // A non-editable list with no match gets index -1 and shows blank.
        c->setCurrentIndex(i);
    }
}

} // namespace

// ---- add dialog ---------------------------------------------------------------

TFtjsyd::TFtjsyd(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    makeFixedOnTop(this, QStringLiteral("添加收银点"), QStringLiteral("TFtjsyd"));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("收银点名称"));
    kit::limitText(m_name, 50, QStringLiteral("收银点名称"));
    m_add = new QPushButton(QStringLiteral("添加"));
    m_return = new QPushButton(QStringLiteral("返回"));
    // Auto-default is off so that Enter is handled by the KeyRouter binding below rather than by a
    // focused button.
    for (QPushButton *b : {m_add, m_return})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_return);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请在此输入收银点名称")));
    layout->addWidget(m_name);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_add, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { add(); }); });
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    auto *keys = new kit::KeyRouter(this);
    keys->onEnter(m_name, m_add);
    keys->bindEscape(m_return);
}

void TFtjsyd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_name->setFocus();
}

// The name is trimmed before both checks, so "  前台 " is stored as "前台", and a name of only spaces
// counts as empty. Any result other than Change::Duplicate is treated as added.
void TFtjsyd::add()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        kit::info(this, emptyName);
        m_name->setFocus();
        return;
    }
    if (addCashPoint(m_session, name) == Change::Duplicate) {
        kit::info(this, duplicateName);
        m_name->setFocus();
        return;
    }
    // The dialog stays open for the next name.
    m_name->clear();
    m_name->setFocus();
    // Emitted after the field is cleared; the screen's handler re-reads its list from the store.
    emit added(name);
}

// ---- the screen ------------------------------------------------------------

TFsydsz::TFsydsz(signin::Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    makeFixedOnTop(this, QStringLiteral("收银点设置"), QStringLiteral("TFsydsz"));

    m_list = new kit::DataGrid;
    // Each column pairs a header with the field it shows.
    m_list->setColumns({
        {QStringLiteral("编号"), QStringLiteral("id")},
        {QStringLiteral("收银点名称"), QStringLiteral("收银点名称")},
        {QStringLiteral("发行卡"), QStringLiteral("能发行各类卡")},
    });
    m_list->setMinimumSize(300, 300);

    m_issueAll = new QCheckBox(QStringLiteral("能发行各类会员卡"));
    m_preview = new QCheckBox(QStringLiteral("先预览后打印"));
    m_shiftReport = new QCheckBox(QStringLiteral("能打印交接班报表"));
    m_shiftAmounts = new QCheckBox(QStringLiteral("交接班报表打印具体金额"));
    // Shown as stored and saved back unchanged.
    m_preview->setEnabled(false);

    m_size = pickList(QStringLiteral("POS账单尺寸"), {QStringLiteral("57MM"), QStringLiteral("75MM"), QStringLiteral("80MM")},
                      false);
    // Like the preview box, the size list stays disabled. loadCurrent's enable list leaves both
    // out, so save writes back whatever was loaded.
    m_size->setEnabled(false);
    m_copies = digitField(QStringLiteral("POS账单份数"), QLatin1Char('1'));
    m_left = digitField(QStringLiteral("左边距"), QLatin1Char('0'));
    m_top = digitField(QStringLiteral("顶边距"), QLatin1Char('0'));
    auto *bill = new QGroupBox(QStringLiteral("账单设置"));
    auto *billForm = new QFormLayout(bill);
    billForm->addRow(QStringLiteral("POS账单尺寸"), m_size);
    billForm->addRow(QStringLiteral("POS账单份数"), m_copies);
    billForm->addRow(QStringLiteral("左边距"), m_left);
    billForm->addRow(QStringLiteral("顶边距"), m_top);

    m_reader = pickList(QStringLiteral("读卡器类型"),
                        {QStringLiteral("普通磁卡"), QStringLiteral("普通ID卡"), QStringLiteral("西门子4442卡"),
                         QStringLiteral("奥汉SIEM442卡"), QStringLiteral("RF25非接触式IC卡")},
                        true);
    QStringList ports;
    // The port list offers COM1 to COM10.
    for (int i = 1; i <= 10; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    m_port = pickList(QStringLiteral("读卡器端口"), ports, true);
    auto *hardware = new QGroupBox(QStringLiteral("硬件设置"));
    auto *hardwareForm = new QFormLayout(hardware);
    hardwareForm->addRow(QStringLiteral("读卡器类型"), m_reader);
    hardwareForm->addRow(QStringLiteral("读卡器端口"), m_port);

    auto *settings = new QVBoxLayout;
    for (QCheckBox *b : {m_issueAll, m_preview, m_shiftReport, m_shiftAmounts})
        settings->addWidget(b);
    settings->addWidget(bill);
    settings->addWidget(hardware);
    settings->addStretch();

    // The & marks make Alt+A and Alt+D press these buttons.
    m_add = new QPushButton(QStringLiteral("新增(&A)"));
    m_delete = new QPushButton(QStringLiteral("删除(&D)"));
    m_save = new QPushButton(QStringLiteral("保存设置"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_add, m_delete, m_save}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto *body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addLayout(settings);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLines({QStringLiteral("在这里设置所使用的工作站以及工作站的相关参数。"),
                                   QStringLiteral("虽然有的站点所需功能一样，为了更好的统计，请分开设置。")}));
    layout->addLayout(body);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Created once and reused on every 新增 click; it is a child of this screen.
    m_addDialog = new TFtjsyd(session, this);
    // A new cash point joins the list; the controls keep what the manager
    // may have changed but not saved yet.
    connect(m_addDialog, &TFtjsyd::added, this, [this] { refresh(m_loaded, false); });
    connect(m_add, &QPushButton::clicked, this, [this] { kit::openModal(m_addDialog); });
    connect(m_delete, &QPushButton::clicked, this, &TFsydsz::deleteCurrent);
    connect(m_save, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { save(); }); });
    // The controls always show the cash point under the cursor, however the
    // cursor got there, so 保存设置 writes to the one the manager sees.
    connect(m_list, &kit::DataGrid::currentRowChanged, this, &TFsydsz::loadCurrent);
    // A click also reloads when the row does not change. Clicking the current row again therefore
    // throws away unsaved edits.
    connect(m_list->view(), &QTableView::clicked, this, &TFsydsz::loadCurrent);

    auto *keys = new kit::KeyRouter(this);
    // The screen has no Return button; Escape closes it directly.
    keys->bindKey(Qt::Key_Escape, [this] { close(); });
}

// refresh() with its defaults puts the cursor on the first row and always reloads the controls.
void TFsydsz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refresh();
}

// Example: with m_loaded 3 and a cash point just added, refresh(3, false) keeps the cursor on id
// 3, finds currentId equal to m_loaded, and leaves the edits alone. If the list was empty
// (m_loaded -1) and the new row takes the cursor, the ids differ and the controls load.
void TFsydsz::refresh(qint64 keepId, bool reload)
{
    kit::guard(this, [&] {
        {
            // Blocks currentRowChanged while fillList moves the cursor, so loadCurrent does not
            // fire in the middle of the fill. The block ends before the reload decision below.
            const QSignalBlocker quiet(m_list);
            fillList(m_list, listCashPoints(m_session.store), keepId, {QStringLiteral("能发行各类卡")});
        }
        if (reload || currentId(m_list) != m_loaded)
            loadCurrent();
    });
}

void TFsydsz::loadCurrent()
{
    kit::guard(this, [this] {
        const qint64 id = currentId(m_list);
        // A row deleted elsewhere gives nullopt. The controls are then disabled and m_loaded
        // becomes -1, so save does nothing.
        const auto row = id >= 0 ? loadCashPoint(m_session.store, id) : std::nullopt;
        m_loaded = row ? id : -1;
        // The save button is in this list, so it is disabled whenever no row is loaded. The
        // preview box and size list are not in it and stay disabled.
        for (QWidget *w : std::initializer_list<QWidget *>{m_issueAll, m_shiftReport, m_shiftAmounts, m_copies, m_left,
                                                           m_top, m_reader, m_port, m_save})
            w->setEnabled(bool(row));
        if (!row)
            return;
        // Replaces empty stored text with the given default. For example, an empty 份数 shows as 1.
        auto text = [&](const char *column, const QString &whenEmpty = {}) {
            const QString t = store::fieldText(*row, QString::fromUtf8(column));
            return t.isEmpty() ? whenEmpty : t;
        };
        m_issueAll->setChecked(store::fieldTrue(*row, QStringLiteral("能发行各类卡")));
        m_preview->setChecked(store::fieldTrue(*row, QStringLiteral("先预览后打印")));
        m_shiftReport->setChecked(store::fieldTrue(*row, QStringLiteral("能打印交接班报表")));
        m_shiftAmounts->setChecked(store::fieldTrue(*row, QStringLiteral("交接班报表显示具体金额")));
        // The width list offers three entries; a stored value outside them
        // is kept as the item it is, so that saving writes it back.
        const QString size = text("POS账单尺寸");
        if (m_size->findText(size) < 0)
            m_size->addItem(size);
        // Example: a stored 58MM is added as a fourth item and selected. An added item stays in
        // the list when later rows are loaded.
        m_size->setCurrentIndex(m_size->findText(size));
        m_copies->setText(text("POS账单份数", QStringLiteral("1")));
        m_left->setText(text("左边距", QStringLiteral("0")));
        m_top->setText(text("顶边距", QStringLiteral("0")));
        showText(m_reader, text("读卡器类型"));
        // A port that was never set shows as COM1.
        showText(m_port, text("读卡器端口", QStringLiteral("COM1")));
    });
}

// Writes to m_loaded, which loadCurrent keeps equal to the row under the cursor. With nothing
// loaded, it returns silently.
void TFsydsz::save()
{
    if (m_loaded < 0)
        return;
    CashPointSettings s;
    s.issueAll = m_issueAll->isChecked();
    s.preview = m_preview->isChecked();
    s.shiftReport = m_shiftReport->isChecked();
    s.shiftAmounts = m_shiftAmounts->isChecked();
    s.size = m_size->currentText();
    s.copies = m_copies->text();
    s.left = m_left->text();
    s.top = m_top->text();
    s.reader = m_reader->currentText();
    s.port = m_port->currentText();
    // If the row has vanished, the user is told, and refresh() moves the cursor to the first row
    // and reloads it.
    if (saveCashPoint(m_session, m_loaded, s) == Change::Missing) {
        kit::info(this, gone);
        refresh();
    }
}

// The list holds the name column, the confirmation prompt and the built-in and gone messages; the
// lambda deletes by id. After a deletion, refresh() puts the cursor on the first row.
void TFsydsz::deleteCurrent()
{
    // Nothing deleted (No, a built-in row): the list and its cursor stay.
    if (deleteCurrentRow(this, m_list, {QStringLiteral("收银点名称"), QStringLiteral("确定要删除收银点"), builtIn, gone},
                     [this](qint64 id) { return deleteCashPoint(m_session, id); }))
        refresh();
}

} // namespace backdesk::settings
