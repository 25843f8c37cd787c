/*
 * Builds and runs the cashier's member screen: the card-number line with its function buttons,
 * then the tabs. One tab holds the member panel with its journal and visit lists; the others are
 * the member search and four shift lists. Enter in the card field looks the member up and fills
 * the panel and journal. Each function button goes through passGate, which checks the operator's
 * right and the card's current database state, then picks the stored-value or count-card screen
 * for openScreen to show. Dialogs are registered from outside through addScreen, and the operator
 * through setOperator; until an operator is set, every right check fails.
 */
#include "memberscreen.h"
#include "utext.h"

#include "cardops.h"
#include "deskops.h"
#include "memberlist.h"
#include "receiptform.h"
#include "recordparts.h"
#include "recordscreens.h"
#include "reprint.h"
#include "shiftlist.h"
#include "visitlist.h"

#include "kit/export.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/money.h"
#include "store/query.h"
#include "store/textforms.h"

#include <QAction>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace frontdesk {

namespace {

// The member panel: caption, column, and whether an empty column shows "0".
struct PanelField {
    const char *caption;
    const char *column;
    bool number;
};
// The order matters: buildMemberTab creates one field per entry in this order, and showMember
// pairs field i with entry i.
const PanelField kPanel[] = {
    {"客人姓名", "姓名", false},   {"客人手机", "手机", false},     {"客人电话", "电话", false},
    {"卡自编号", "自编号", false}, {"会员类型", "协议名称", false}, {"到期时间", "失效时间", false},
    {"开卡金额", "开卡额", true},  {"充值总额", "充值总额", true},  {"消费总额", "消费总额", true},
    {"当前金额", "金额", true},    {"有效次数", "有效次数", true},  {"使用次数", "使用次数", true},
    {"开卡人", "开卡人", false},
};

// A column of a member row as the panel shows it: trimmed text, amounts
// without floating-point noise.
QString panelText(const QSqlRecord &row, const PanelField &f)
{
    const QString column = u(f.column);
    // A column the row lacks reads as an empty variant, so it shows blank, or "0" for a number
    // field.
    const QVariant v = row.contains(column) ? row.value(column) : QVariant();
    QString text;
    // Only Double values go through numText; integers and text are shown as their trimmed string.
    if (v.typeId() == QMetaType::Double)
        text = store::numText(v.toDouble());
    else
        text = v.toString().trimmed();
    if (text.isEmpty() && f.number)
        text = QStringLiteral("0");
    return text;
}

// What a gate asks for: the right the operator must hold, the text shown when it is missing, and
// whether the card must be valid (checksState) or only needs to exist.
struct GateRule {
    const char *right;
    const char *denial;
    bool checksState;
};

GateRule ruleOf(Gate g)
{
    switch (g) {
    case Gate::Deduct: return {"会员卡扣款", "对不起，您没有扣款权限，请联系管理员！！", true};
    case Gate::Recharge: return {"会员卡充值", "对不起，您没有充值的权限，请联系管理员！！", true};
    case Gate::Mischarge: return {"会员卡误收", "对不起，您没有操作误收的权限，请联系管理员！！", true};
    case Gate::Modify: return {"会员卡修改", "对不起，您没有修改会员信息的权限，请联系管理员！！", false};
    case Gate::Visit: return {"会员回访", "对不起，您没有回访的权限，请联系管理员！！", false};
    }
    // Fallback for a value outside the cases listed.
    return {"", "", false};
}

// Journal rows coloured by 标志: recharges and new cards light yellow,
// mis-charge corrections and corrected rows white on red.
kit::RowColours journalColours(const kit::Row &r)
{
    const QString flag = r.text(QStringLiteral("标志"));
    if (flag == QStringLiteral("充值") || flag == QStringLiteral("新开卡"))
        return {QColor(255, 255, 128), {}};
    if (flag == QStringLiteral("误收") || flag == QStringLiteral("修改"))
        return {QColor(255, 0, 0), QColor(255, 255, 255)};
    return {};
}

// Tab focus only, so a click does not take the focus away from the card field; with auto-default
// off, Enter never presses a button just because it last had focus.
QPushButton *plainButton(const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

TFMemberMain::TFMemberMain(store::Store &store, TFprint &printer, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_store(store), m_printer(printer)
{
    setWindowTitle(QStringLiteral("会员卡主界面"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 4);
    buildTopBar(outer);
    buildCardLine(outer);

    m_tabs = new QTabWidget;
    // Index 0 is the member panel; currentChanged and lookUpCard both depend on that index.
    m_tabs->addTab(buildMemberTab(), QStringLiteral("会员管理(F8)"));
    // The list tabs: the member search and the four shift lists, each loaded
    // when its tab is chosen.
    m_memberList = new MemberList(*this);
    m_tabs->addTab(m_memberList, u("会员查询"));
    connect(m_memberList, &MemberList::memberShown, this, [this] { m_tabs->setCurrentIndex(0); });
    for (ShiftKind kind : {ShiftKind::NewCards, ShiftKind::Recharges, ShiftKind::Deductions, ShiftKind::Corrections}) {
        auto *list = new ShiftList(*this, kind);
        m_shiftLists << list;
        m_tabs->addTab(list, ShiftList::caption(kind));
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto *list = qobject_cast<ShiftList *>(m_tabs->widget(index)))
            list->load();
        // Back on the member panel the cashier swipes or types the next card:
        // the focus goes to the card number, not to the first panel field
        // that the hidden list handed it to.
        if (index == 0)
            focusCardNumber();
    });
    // The outer tabs take no focus, so the card field keeps it; F8 switches the tabs instead.
    m_tabs->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(m_tabs, 1);

    buildBottomBar(outer);
    buildKeys();
    // Tab moves from the card field through the five card-line buttons in the order they appear.
    QWidget *previous = m_card;
    for (const char *caption : {"扣款(F2)", "充值(F3)", "修改(F4)", "误收(F5)", "退出"}) {
        setTabOrder(previous, m_buttons.value(u(caption)));
        previous = m_buttons.value(u(caption));
    }

    // Loss, deletion, advanced query, record view and problem records.
    m_records = new MemberRecords(*this);

    // The header is also kept in m_header for reprints, so the title and receipts use the same
    // shop name.
    kit::guard(this, [this] { readHeader(); });
    m_weekday->setText(store::weekdayText(QDate::currentDate()));
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TFMemberMain::tick);
    m_timer->start();
    // Called once now so the clock is filled before the first timeout.
    tick();
}

TFMemberMain::~TFMemberMain() = default;

void TFMemberMain::buildTopBar(QVBoxLayout *outer)
{
    auto *bar = new QHBoxLayout;
    m_title = new QLabel;
    QFont f = m_title->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    m_title->setFont(f);
    bar->addWidget(m_title);
    bar->addStretch(1);
    auto *minimise = new QToolButton;
    minimise->setText(QStringLiteral("—"));
    minimise->setToolTip(QStringLiteral("最小化"));
    minimise->setFocusPolicy(Qt::NoFocus);
    auto *exit = new QToolButton;
    exit->setText(QStringLiteral("×"));
    exit->setToolTip(QStringLiteral("退出"));
    exit->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(minimise);
    bar->addWidget(exit);
    outer->addLayout(bar);
    connect(minimise, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    // The title-bar × clicks the 退出 button, so both routes emit quitRequested the same way.
    connect(exit, &QToolButton::clicked, this, [this] { m_buttons.value(QStringLiteral("退出"))->click(); });
}

void TFMemberMain::buildCardLine(QVBoxLayout *outer)
{
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("卡号F1")));
    m_card = new QLineEdit;
    m_card->setEchoMode(QLineEdit::Password);
    // The card number shows as "*" whatever the platform's password character.
    m_card->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    m_card->setMinimumWidth(220);
    line->addWidget(m_card);
    auto *reader = new QLabel(QStringLiteral("●"));
    reader->setStyleSheet(QStringLiteral("color: red;"));
    reader->setToolTip(QStringLiteral("红灯表示串口读卡器可用"));
    line->addWidget(reader);
    line->addStretch(1);
    for (const char *caption : {"扣款(F2)", "充值(F3)", "修改(F4)", "误收(F5)", "退出"}) {
        QPushButton *b = plainButton(u(caption));
        m_buttons.insert(u(caption), b);
        line->addWidget(b);
    }
    outer->addLayout(line);

    // Each card-line button goes through runGate, so the right and the card are checked before any
    // screen opens.
    connect(m_buttons.value(u("扣款(F2)")), &QPushButton::clicked, this, [this] { runGate(Gate::Deduct); });
    connect(m_buttons.value(u("充值(F3)")), &QPushButton::clicked, this, [this] { runGate(Gate::Recharge); });
    connect(m_buttons.value(u("修改(F4)")), &QPushButton::clicked, this, [this] { runGate(Gate::Modify); });
    connect(m_buttons.value(u("误收(F5)")), &QPushButton::clicked, this, [this] { runGate(Gate::Mischarge); });
    connect(m_buttons.value(u("退出")), &QPushButton::clicked, this, &TFMemberMain::quitRequested);
}

QWidget *TFMemberMain::buildMemberTab()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);

    auto *left = new QVBoxLayout;
    auto *form = new QFormLayout;
    for (const PanelField &f : kPanel) {
        auto *field = new QLineEdit;
        if (QByteArray(f.caption) == "当前金额") {
            QFont bold = field->font();
            bold.setBold(true);
            field->setFont(bold);
            field->setStyleSheet(QStringLiteral("color: red;"));
        }
        form->addRow(u(f.caption), field);
        // m_panel keeps caption and field in kPanel order: panelField finds a field by its
        // caption, and showMember finds it by index.
        m_panel.append({u(f.caption), field});
    }
    left->addLayout(form);
    for (const char *caption : {"修改密码(&X)", "问题记录(&H)", "交班结算(&J)", "关于系统(F7)"}) {
        QPushButton *b = plainButton(u(caption));
        m_buttons.insert(u(caption), b);
        left->addWidget(b);
    }
    left->addStretch(1);
    layout->addLayout(left);
    connect(m_buttons.value(u("关于系统(F7)")), &QPushButton::clicked, this, &TFMemberMain::aboutRequested);

    m_inner = new QTabWidget;
    m_inner->setFocusPolicy(Qt::NoFocus);

    auto *journalPage = new QWidget;
    auto *jl = new QVBoxLayout(journalPage);
    m_journal = new kit::DataGrid;
    // Each entry gives the caption and the source column. The footers show the label 合计, a count
    // of 流水号, and sums of the money and count columns.
    m_journal->setColumns({
        {u("收银时间"), u("收银时间"), kit::footer::text(u("合计"))},
        {u("流水号"), u("流水号"), kit::footer::count(), kit::Sortable},
        {u("付款方式"), u("付款方式")},
        {u("充值金额"), u("充值金额"), kit::footer::sum(), kit::Sortable},
        {u("消费额"), u("消费额"), kit::footer::sum(), kit::Sortable},
        {u("赠送金额"), u("赠送金额"), kit::footer::sum(), kit::Sortable},
        {u("有效次数"), u("有效次数"), kit::footer::sum(), kit::Sortable},
        {u("收银员"), u("收银员")},
        {u("收银点名称"), u("收银点名称")},
        {u("说明"), u("说明")},
    });
    m_journal->setRowColours(journalColours);
    jl->addWidget(m_journal, 1);
    auto *jb = new QHBoxLayout;
    for (const char *caption : {"补打凭证(&B)", "导出EXECL(&E)"}) {
        QPushButton *b = plainButton(u(caption));
        m_buttons.insert(u(caption), b);
        jb->addWidget(b);
    }
    jb->addStretch(1);
    jl->addLayout(jb);
    connect(m_buttons.value(u("补打凭证(&B)")), &QPushButton::clicked, this, &TFMemberMain::reprint);
    connect(m_buttons.value(u("导出EXECL(&E)")), &QPushButton::clicked, this, &TFMemberMain::exportJournal);
    // A double-click corrects the payment method; Enter on a row opens nothing.
    connect(m_journal->view(), &QTableView::doubleClicked, this, [this] { correctPaymentMethod(); });

    // The grid's menu. Its 补打凭证 entry does nothing: the button reprints.
    QTableView *view = m_journal->view();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *exportAction = new QAction(u("导出EXECL(&E)"), view);
    auto *methodAction = new QAction(u("修改付款方式(&M)"), view);
    auto *reprintAction = new QAction(u("补打凭证(&B)"), view);
    // With ActionsContextMenu, these three actions make up the grid's right-click menu.
    view->addActions({exportAction, methodAction, reprintAction});
    connect(exportAction, &QAction::triggered, this, &TFMemberMain::exportJournal);
    connect(methodAction, &QAction::triggered, this, &TFMemberMain::correctPaymentMethod);
    m_inner->addTab(journalPage, u("储值或消费记录"));

    m_visitList = new VisitList(*this);
    m_visits = m_visitList->grid();
    QPushButton *addVisit = plainButton(u("添加回访(&T)"));
    m_buttons.insert(u("添加回访(&T)"), addVisit);
    m_visitList->addButton(addVisit);
    connect(addVisit, &QPushButton::clicked, this, [this] { runGate(Gate::Visit); });
    m_inner->addTab(m_visitList, u("会员回访记录"));
    // Choosing the visit tab lists the visits of the card in the field.
    connect(m_inner, &QTabWidget::currentChanged, this, [this](int index) {
        // Only the visit tab reloads when it is chosen; the journal tab is filled by lookups.
        if (m_inner->widget(index) == m_visitList)
            m_visitList->reload();
    });
    connect(m_buttons.value(u("修改密码(&X)")), &QPushButton::clicked, this, &TFMemberMain::cardPassword);

    layout->addWidget(m_inner, 1);
    return page;
}

void TFMemberMain::buildBottomBar(QVBoxLayout *outer)
{
    auto *bar = new QHBoxLayout;
    m_operatorLabel = new QLabel(QStringLiteral("操作员："));
    bar->addWidget(m_operatorLabel);
    bar->addSpacing(30);
    // The cash point comes from cashPoint once, when the bar is built.
    bar->addWidget(new QLabel(QStringLiteral("收银点：") + cashPoint()));
    bar->addSpacing(30);
    QPushButton *change = plainButton(u("更换操作员(F10)"));
    m_buttons.insert(u("更换操作员(F10)"), change);
    bar->addWidget(change);
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("当前时间：")));
    m_clock = new QLabel;
    bar->addWidget(m_clock);
    bar->addSpacing(20);
    m_weekday = new QLabel;
    bar->addWidget(m_weekday);
    outer->addLayout(bar);
    connect(change, &QPushButton::clicked, this, &TFMemberMain::changeOperatorRequested);
}

void TFMemberMain::buildKeys()
{
    auto *keys = new kit::KeyRouter(this);
    // Enter in the card field runs the lookup. Escape clears the field and F1 refocuses it, while
    // F8 cycles the outer tabs. The other keys click their buttons, so a key goes through the same
    // checks as a click.
    keys->onEnter(m_card, [this] { lookUp(); });
    keys->bindKey(Qt::Key_F1, [this] { focusCardNumber(); });
    keys->bindKey(Qt::Key_F2, m_buttons.value(u("扣款(F2)")));
    keys->bindKey(Qt::Key_F3, m_buttons.value(u("充值(F3)")));
    keys->bindKey(Qt::Key_F4, m_buttons.value(u("修改(F4)")));
    keys->bindKey(Qt::Key_F5, m_buttons.value(u("误收(F5)")));
    keys->bindKey(Qt::Key_F7, m_buttons.value(u("关于系统(F7)")));
    keys->bindKey(Qt::Key_F8, [this] { nextTab(); });
    keys->bindKey(Qt::Key_F10, m_buttons.value(u("更换操作员(F10)")));
    keys->bindKey(Qt::Key_Escape, [this] { clearCardNumber(); });
}

void TFMemberMain::readHeader()
{
    m_header = readReceiptHeader(m_store);
    m_title->setText(m_header.shopName + QStringLiteral("管理系统"));
}

QString TFMemberMain::title() const
{
    return m_title->text();
}

QString TFMemberMain::cashPoint() const
{
    return QStringLiteral("前台收银");
}

QString TFMemberMain::cardNumber() const
{
    return m_card->text();
}

ReceiptPrinter &TFMemberMain::printer()
{
    return m_printer;
}

bool TFMemberMain::holds(const QString &right) const
{
    if (m_operator.isNull())
        return false;
    bool held = false;
    // guard takes a non-const widget, hence the const_cast; held stays false unless the lambda
    // sets it.
    kit::guard(const_cast<TFMemberMain *>(this), [&] { held = m_operator.holds(right); });
    return held;
}

void TFMemberMain::setOperator(const signin::Operator &op)
{
    m_operator = op;
    m_operatorLabel->setText(QStringLiteral("操作员：") + op.name());
}

QLineEdit *TFMemberMain::panelField(const QString &caption) const
{
    for (const auto &[c, field] : m_panel)
        if (c == caption)
            return field;
    return nullptr;
}

QPushButton *TFMemberMain::button(const QString &caption) const
{
    return m_buttons.value(caption);
}

void TFMemberMain::showMember(const QSqlRecord &row)
{
    // The row is kept in m_member; field i shows entry i of kPanel, because both follow the same
    // order.
    m_member = row;
    for (int i = 0; i < m_panel.size(); ++i)
        m_panel[i].second->setText(panelText(row, kPanel[i]));
}

void TFMemberMain::focusCardNumber()
{
    m_card->setFocus(Qt::OtherFocusReason);
}

void TFMemberMain::clearCardNumber()
{
    m_card->clear();
    focusCardNumber();
}

void TFMemberMain::nextTab()
{
    // Wraps from the last tab to the member panel: with 6 tabs, index 5 goes to (5 + 1) % 6 = 0.
    m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count());
}

void TFMemberMain::tick()
{
    m_clock->setText(store::nowText());
}

QString TFMemberMain::textNewCardQuestion()
{
    return QStringLiteral("该卡是新卡，您真的要开卡吗?");
}

void TFMemberMain::lookUp()
{
    const QString card = cardNumber();
    // An empty field does nothing and shows no message.
    if (card.isEmpty())
        return;
    kit::guard(this, [&] {
        const QSqlRecord row = memberRow(m_store, card);
        // An empty record means that no member has this number.
        if (!row.isEmpty()) {
            showCard(card, row);
            return;
        }
        // A number that no member has: a new card, if this operator may issue one.
        if (!holds(QStringLiteral("会员卡发行")))
            return;
        if (kit::ask(this, textNewCardQuestion())) {
            // Card issue opens modeless (see openScreen), so the journal for the number is loaded
            // while the issue dialog stays open.
            openScreen(Screen::CardIssue);
            loadJournal(card);
        } else {
            kit::info(this, QStringLiteral("该卡是新卡，请联系财务！！"));
        }
    });
}

void TFMemberMain::showCard(const QString &card, const QSqlRecord &row)
{
    showMember(row);
    loadJournal(card);
}

bool TFMemberMain::lookUpCard(const QString &card)
{
    bool found = false;
    kit::guard(this, [&] {
        const QSqlRecord row = memberRow(m_store, card);
        if (row.isEmpty())
            return; // gone since the list was read: the panel keeps its card
        // The field first: the panel, the journal and every function key
        // then work on the same card.
        m_card->setText(card);
        showCard(card, row);
        found = true;
    });
    if (!found)
        return false;
    // The panel comes to the front only when the card was found; otherwise the caller gets false
    // and the view stays as it was.
    m_tabs->setCurrentIndex(0);
    focusCardNumber();
    return true;
}

void TFMemberMain::loadJournal(const QString &card)
{
    const JournalRows j = journalRows(m_store, card);
    m_journal->setRows(j.columns, j.rows);
    // The first row is selected, so reprint and payment-method correction have a current row
    // without a click.
    if (!j.rows.isEmpty())
        m_journal->setCurrentRow(0);
    // Once set, this stays set; reprint and correctPaymentMethod do nothing before the first
    // journal load.
    m_journalLoaded = true;
}

void TFMemberMain::reloadJournal()
{
    kit::guard(this, [this] { loadJournal(cardNumber()); });
}

std::optional<kit::Row> TFMemberMain::currentJournalRow() const
{
    return m_journal->current();
}

std::optional<Screen> TFMemberMain::passGate(Gate gate)
{
    const GateRule rule = ruleOf(gate);
    // The right is checked before the card field; an empty field then returns with no message.
    if (!holds(u(rule.right))) {
        kit::info(this, u(rule.denial));
        return std::nullopt;
    }
    const QString card = cardNumber();
    if (card.isEmpty())
        return std::nullopt;

    std::optional<Screen> target;
    kit::guard(this, [&] {
        // The card as it stands in the database now, whatever the panel
        // showed: the operation works on the number in the field.
        // The same check runs again inside the operation when it writes.
        const QSqlRecord row = memberRow(m_store, card);
        // Deduct, recharge and mis-charge need a valid card, while modify and visit only need one
        // that exists. When there is no card, the focus goes back to the field so the number can
        // be typed again.
        if (const auto refusal = standingRefusal(row, rule.checksState ? CardUse::Valid : CardUse::Existing)) {
            kit::info(this, refusal->message());
            if (refusal->reason() == Refused::Reason::NoCard)
                focusCardNumber();
            return;
        }
        // The panel and journal are refreshed from the row just read, before the screen opens.
        showCard(card, row);
        // 是记次卡 sends the money gates to the count-card screens: a count card on Deduct opens
        // CountDeduction, a stored-value card opens Deduction.
        const bool count = store::fieldTrue(row, QStringLiteral("是记次卡"));
        switch (gate) {
        case Gate::Deduct: target = count ? Screen::CountDeduction : Screen::Deduction; break;
        case Gate::Recharge: target = count ? Screen::CountRecharge : Screen::Recharge; break;
        case Gate::Mischarge: target = count ? Screen::CountCorrection : Screen::Mischarge; break;
        case Gate::Modify: target = Screen::CardRecord; break;
        case Gate::Visit: target = Screen::NewVisit; break;
        }
    });
    return target;
}

void TFMemberMain::runGate(Gate gate)
{
    // An empty target, after a refusal or an empty card field, opens nothing.
    if (const auto target = passGate(gate))
        openScreen(*target);
}

void TFMemberMain::addScreen(Screen screen, const ScreenFactory &create)
{
    // The factory runs at once, so each dialog is built at registration with this widget as its
    // parent; registering the same Screen again replaces the entry.
    m_screens.insert(int(screen), create(*this, this));
}

QDialog *TFMemberMain::screen(Screen screen) const
{
    // Gives null for a screen that was never registered.
    return m_screens.value(int(screen));
}

void TFMemberMain::openScreen(Screen s)
{
    // Emitted even when no dialog is registered for s, as for card issue in a build without
    // FRONTDESK_WITH_CARDS.
    emit screenOpened(s);
    QDialog *dialog = screen(s);
    if (!dialog)
        return;
    // Card issue and payment-method correction open modeless and return at once.
    // correctPaymentMethod depends on that, handing its row to the dialog after it is shown. Every
    // other screen runs modal, and the member screen takes the front back after it closes.
    if (s == Screen::CardIssue || s == Screen::PaymentMethod) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    kit::openModal(dialog);
    comeForward();
}

void TFMemberMain::comeForward()
{
    // Some window managers hand the activation to the backdrop when a screen
    // on top closes; the member screen takes it back.
    raise();
    activateWindow();
    focusCardNumber();
}

void TFMemberMain::correctPaymentMethod()
{
    if (!holds(QStringLiteral("修改会员卡付款方式"))) {
        kit::info(this, QStringLiteral("对不起，您没有修改付款方式的权限，请联系管理员！！"));
        return;
    }
    if (!m_journalLoaded)
        return;
    const auto row = currentJournalRow();
    // Only rows with a positive 充值金额 can be corrected: a consumption row with 0 there is ignored
    // with no message.
    if (!row || row->number(QStringLiteral("充值金额")) <= 0)
        return;
    openScreen(Screen::PaymentMethod);
    // If the registered dialog is not a JournalRowScreen, the row is not delivered.
    if (auto *target = dynamic_cast<JournalRowScreen *>(screen(Screen::PaymentMethod)))
        target->takeRow(row->text(QStringLiteral("流水号")), row->text(QStringLiteral("充值金额")),
                        row->text(QStringLiteral("付款方式")));
}

QString TFMemberMain::panelOwnNumber() const
{
    // 卡自编号 is always in kPanel, so panelField finds it here.
    return panelField(QStringLiteral("卡自编号"))->text().trimmed();
}

void TFMemberMain::setPanelOwnNumber(const QString &ownNumber)
{
    panelField(QStringLiteral("卡自编号"))->setText(ownNumber);
}

void TFMemberMain::reloadVisits()
{
    m_visitList->reload();
}

void TFMemberMain::cardPassword()
{
    if (!holds(QStringLiteral("会员卡密码修改"))) {
        kit::info(this, records::textNoPasswordRight());
        return;
    }
    if (cardNumber().isEmpty())
        return;
    // The member row is read from the store at the moment of the change, not taken from the panel.
    kit::guard(this, [&] { records::cardPassword(this, memberRow(m_store, cardNumber())); });
}

void TFMemberMain::reprint()
{
    if (!holds(QStringLiteral("补打凭证"))) {
        kit::info(this, QStringLiteral("你没有补打账单的权限，请联系管理员！！！"));
        return;
    }
    if (!m_journalLoaded)
        return;
    const auto row = currentJournalRow();
    if (!row)
        return;
    // Only the 57 mm layout exists, so every cash point's 账单尺寸 gets it
    // filled (a 75 mm setting once printed an empty form).
    kit::guard(this, [&] {
        // The 自编号 comes from the panel, and the current time is passed along with the journal row.
        const QString ownNumber = panelField(QStringLiteral("卡自编号"))->text().trimmed();
        m_printer.print(reprintReceipt(*row, m_header, ownNumber, operatorName(), store::nowText()));
    });
}

QString TFMemberMain::journalExportName() const
{
    // For 自编号 A01 on 2009-09-09 this gives 会员A01的详细消费记录09-09-09.
    return QStringLiteral("会员") + panelField(QStringLiteral("卡自编号"))->text().trimmed() +
           QStringLiteral("的详细消费记录") + store::fileDateText();
}

void TFMemberMain::exportJournal()
{
    const QString name = journalExportName();
    // The focus moves to the grid even when nothing is exported; with no 自编号 on the panel the
    // export stops here.
    m_journal->view()->setFocus();
    if (panelField(QStringLiteral("卡自编号"))->text().trimmed().isEmpty())
        return;
    kit::exportGrid(this, *m_journal, name);
}

} // namespace frontdesk
