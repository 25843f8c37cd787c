/*
 * A tabbed member browser with seven lists, each with its own filter row, query key and grid, held
 * in the arrays m_filters, m_grids and m_statements indexed by Tab. A query builds a statement in
 * browser:: and hands it to the tab's grid, which pages it; only an accepted statement is kept in
 * m_statements. Row actions act only on a tab with a kept statement, and rerun() repeats that
 * statement after an audit, a record save or a card change. The totals tab is read at once into
 * its grid.
 */
#include "browser/tfhyzl.h"
#include "records/nameops.h"

#include "browser/browserops.h"
#include "browser/tfhyzj.h"
#include "listparts.h"

#include "records/memberrecord.h"
#include "records/standingscreens.h"
#include "records/tfgjcx.h"
#include "records/tftaxx.h"
#include "signin/operator.h"

#include "kit/export.h"
#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/printing.h"
#include "store/errors.h"
#include "store/query.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QShowEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace backdesk {

namespace {

// The last entry of every card-type list. browser::allTypes has the same text, and it is that
// equality which makes choosing it drop the type condition from the statements.
const QString all = QStringLiteral("所有");

// Tab captions; also the first part of each export's file name.
const char *const tabCaptions[] = {"会员资料", "新开卡明细", "充值明细", "消费明细",
                                   "生日查询", "已删除的失效卡", "会员卡综合统计"};
// Bold page titles of the printed lists (none for the totals).
const char *const printTitles[] = {"会员资料表", "会员卡新开卡明细", "会员卡充值明细", "会员卡消费明细",
                                   "会员生日列表", "已删除的会员卡", ""};
// The query key of each tab.
const int queryKeys[] = {Qt::Key_F1, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F2, Qt::Key_F3, Qt::Key_F8};

// Every browser column is sortable. The UTF-8 caption, field and group texts are converted here,
// with an empty group for a column outside any group.
kit::Column col(const char *caption, const char *field, kit::Footer footer = {}, const char *group = "")
{
    return {QString::fromUtf8(caption), QString::fromUtf8(field), footer, kit::Sortable, QString::fromUtf8(group)};
}

kit::Footer sum() { return kit::footer::sum(); }

// The member columns from 基本资料 to 说明, shared by the member list and
// the deleted cards.
QList<kit::Column> memberDetails()
{
    // Caption and field differ where the stored column has another name: 当前金额 shows 金额, 终止时间 shows
    // 失效时间, 失效人 shows 挂失操作员 and 最近消费 shows 最后一次消费时间.
    return {
        col("姓名", "姓名", {}, "基本资料"),
        col("性别", "性别", {}, "基本资料"),
        col("手机", "手机", {}, "基本资料"),
        col("充值总额", "充值总额", sum(), "金额情况"),
        col("赠送总额", "赠送总额", sum(), "金额情况"),
        col("消费总额", "消费总额", sum(), "金额情况"),
        col("当前金额", "金额", sum(), "金额情况"),
        col("有效次数", "有效次数", sum()),
        kit::yesNo(col("稽核", "已稽核")),
        col("开卡人", "开卡人", {}, "操作人员"),
        col("稽核人", "稽核人", {}, "操作人员"),
        col("失效人", "挂失操作员", {}, "操作人员"),
        col("挂失原因", "挂失原因"),
        col("状态", "状态"),
        col("创建时间", "创建时间", {}, "时间属性"),
        col("终止时间", "失效时间", {}, "时间属性"),
        col("稽核时间", "稽核时间", {}, "时间属性"),
        col("失效时间", "挂失时间", {}, "时间属性"),
        col("最近消费", "最后一次消费时间", {}, "时间属性"),
        col("说明", "说明"),
    };
}

// Joins one editor's date with the other's time into the store's date-time text. With the
// constructor's default, a from date yields that day at 08:00:00.
QString bound(const kit::DateEdit *date, const kit::TimeEdit *time)
{
    return store::dateTimeText(QDateTime(date->date(), time->time()));
}

// Converts a browser:: statement into the grid's form, keeping sql, binds and key as they are.
kit::Statement gridStatement(const browser::PagedStatement &s)
{
    return {s.sql, s.binds, s.key};
}

// A boxed label with a fixed background and text colour. The two made in buildMembers use the same
// colours that the member grid gives expired and lost rows, so they serve as a key to those rows.
QLabel *legend(const QString &text, const QColor &background, const QColor &foreground)
{
    auto *l = new QLabel(text);
    l->setAutoFillBackground(true);
    l->setFrameShape(QFrame::Box);
    l->setMargin(2);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, foreground);
    l->setPalette(p);
    return l;
}

} // namespace

const QStringList &TFhyzl::searchFields()
{
    // The drop-down is filled from this list, which is the same one membersStatement checks the
    // chosen column against.
    return browser::searchFields();
}

TFhyzl::TFhyzl(Context &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), m_context(context)
{
    setObjectName(QStringLiteral("TFhyzl"));
    setWindowTitle(QStringLiteral("会员资料"));

    m_tabs = new QTabWidget;
    // Tabs are added in Tab order, so m_tabs->currentIndex() serves both as a Tab and as an index
    // into tabCaptions, printTitles and queryKeys.
    m_tabs->addTab(buildMembers(), QString::fromUtf8(tabCaptions[Members]));
    m_tabs->addTab(buildNewCards(), QString::fromUtf8(tabCaptions[NewCards]));
    m_tabs->addTab(buildJournal(Recharges), QString::fromUtf8(tabCaptions[Recharges]));
    m_tabs->addTab(buildJournal(Consumptions), QString::fromUtf8(tabCaptions[Consumptions]));
    m_tabs->addTab(buildBirthdays(), QString::fromUtf8(tabCaptions[Birthdays]));
    m_tabs->addTab(buildDeleted(), QString::fromUtf8(tabCaptions[Deleted]));
    m_tabs->addTab(buildTotals(), QString::fromUtf8(tabCaptions[Totals]));

    m_print = new QPushButton(QStringLiteral("打印明细"));
    m_export = new QPushButton(QStringLiteral("导出EXECL"));
    m_return = new QPushButton(QStringLiteral("返回  "));
    auto *header = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("会员资料"));
    QFont f = caption->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    caption->setFont(f);
    header->addWidget(caption);
    header->addStretch();
    header->addWidget(closePicture(m_return));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttonRow({m_print, m_export, m_return}));

    // The fund record, record view, card actions and advanced query are created once as children
    // of this dialog and reused every time they are opened.
    m_fund = new TFhyzj(context, this);
    m_record = new records::Tftaxx(context.session, records::Desk::Back, this);
    // After a save in the record view, the tab showing at that moment is rerun; this does nothing
    // if that tab has no kept statement.
    m_record->setAfterSave([this] { rerun(Tab(m_tabs->currentIndex())); });
    m_cardActions = new records::CardActions(context.session, records::Desk::Back, this);
    // A loss, restore or deletion changes member rows, so only the member list is rerun.
    m_cardActions->setAfterChange([this] { rerun(Members); });
    m_query = new records::Tfgjcx(context.session.store, this);
    // The advanced query's result replaces the member list.
    m_query->setHandOver([this](const records::MemberStatement &st) {
        m_tabs->setCurrentIndex(Members);
        // The advanced query's statement is paged by id and, once accepted, kept as the member
        // tab's statement, so row actions and rerun work on it as on a normal member query.
        kit::guard(this, [&] { showList(Members, browser::PagedStatement{st.sql, st.binds, QStringLiteral("id")}); });
    });

    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_print, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { printList(); }); });
    connect(m_export, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { exportList(); }); });

    auto *keys = new kit::KeyRouter(this);
    keys->bindEscape(m_return);
    keys->bindClose(m_return);
    // F1-F8 run the query keys whichever tab is showing.
    for (int t = 0; t < TabCount; ++t)
        keys->bindKey(queryKeys[t], m_filters[t].query);
    // F4 opens the advanced query. The loop above gives F1, F5, F6, F7, F2, F3 and F8 to the query
    // buttons in Tab order.
    keys->bindKey(Qt::Key_F4, m_advanced);

    // Enter moves through each tab's filters and runs its query at the end.
    keys->setEnterOrder({m_filters[Members].fromDate, m_filters[Members].fromTime, m_filters[Members].toDate,
                         m_filters[Members].toTime, m_filters[Members].type, m_field, m_search});
    // Enter in the search text runs the member query. The check boxes form a chain of their own,
    // from 不限制时间 through 失效卡, 已过期 and 未稽核 to the query button.
    keys->onEnter(m_search, m_filters[Members].query);
    keys->onEnter(m_anyTime, [this] { m_lost->setFocus(); });
    keys->onEnter(m_lost, [this] { m_expired->setFocus(); });
    keys->onEnter(m_expired, [this] { m_filters[Members].unaudited->setFocus(); });
    keys->onEnter(m_filters[Members].unaudited, [this] { m_filters[Members].query->setFocus(); });
    // For these tabs the chain runs from date, from time, to date, to time, then the type list and
    // own number where the tab has them. Enter on the last field presses the query, so on Deleted,
    // which has neither, Enter on the to time runs it.
    for (Tab t : {NewCards, Recharges, Consumptions, Deleted}) {
        const Filters &f = m_filters[t];
        QList<QWidget *> order{f.fromDate, f.fromTime, f.toDate, f.toTime};
        if (f.type)
            order << f.type;
        if (f.ownNumber)
            order << f.ownNumber;
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget *next = order[i + 1];
            // next is captured by value, so each lambda moves the focus to its own following
            // field.
            keys->onEnter(order[i], [next] { next->setFocus(); });
        }
        keys->onEnter(order.last(), f.query);
    }
    // The birthday tab has no range, so its chain is type, month, from day, to day, then the
    // query.
    keys->onEnter(m_filters[Birthdays].type, [this] { m_month->setFocus(); });
    keys->onEnter(m_month, [this] { m_fromDay->setFocus(); });
    keys->onEnter(m_fromDay, [this] { m_toDay->setFocus(); });
    keys->onEnter(m_toDay, m_filters[Birthdays].query);

    // Creation-time defaults: the from times at 08:00:00, the cutoff date
    // 2009-09-09 (kept from one showing to the next).
    for (Filters &f : m_filters)
        if (f.fromTime)
            f.fromTime->setTime(QTime(8, 0));
    resize(1100, 680);
}

TFhyzl::~TFhyzl() = default;

// Creates a tab's four range editors and lays them out. fromDate being set is what resetFilters
// and runQuery rely on to mark a tab with a range, and all four are made together. row is cast
// unchecked; every caller passes a QHBoxLayout.
void TFhyzl::addRange(Tab tab, QLayout *row, const QString &caption)
{
    Filters &f = m_filters[tab];
    f.fromDate = new kit::DateEdit;
    f.fromTime = new kit::TimeEdit;
    f.toDate = new kit::DateEdit;
    f.toTime = new kit::TimeEdit;
    auto *r = static_cast<QHBoxLayout *>(row);
    r->addWidget(new QLabel(caption));
    r->addWidget(f.fromDate);
    r->addWidget(f.fromTime);
    r->addWidget(new QLabel(QStringLiteral("到")));
    r->addWidget(f.toDate);
    r->addWidget(f.toTime);
}

// The list starts empty and is filled by resetFilters on every showing. A non-null type marks the
// tabs that filter by card type; Deleted and Totals have none.
QComboBox *TFhyzl::addTypeList(Tab tab)
{
    auto *list = new QComboBox;
    list->setMinimumContentsLength(8);
    m_filters[tab].type = list;
    return list;
}

QWidget *TFhyzl::buildMembers()
{
    auto *page = new QWidget;
    Filters &f = m_filters[Members];
    auto *row1 = new QHBoxLayout;
    addRange(Members, row1, QStringLiteral("开卡日期"));
    row1->addWidget(new QLabel(QStringLiteral("会员类型")));
    row1->addWidget(addTypeList(Members));
    row1->addStretch();

    m_field = new QComboBox;
    // The search column can only be chosen from this list, so membersStatement's own check
    // normally passes.
    m_field->addItems(searchFields());
    m_search = new QLineEdit;
    kit::limitText(m_search, 50, QStringLiteral("查询内容"));
    m_anyTime = new QCheckBox(QStringLiteral("不限制时间"));
    m_lost = new QCheckBox(QStringLiteral("失效卡"));
    m_expired = new QCheckBox(QStringLiteral("已过期"));
    f.unaudited = new QCheckBox(QStringLiteral("未稽核"));
    f.query = new QPushButton(QStringLiteral("开始查询(F1)"));
    // 查询本班信息 uses the context's shift range and ignores the type and search, while the four check
    // boxes still apply.
    f.shift = new QPushButton(QStringLiteral("查询本班信息"));
    m_advanced = new QPushButton(QStringLiteral("高级查询(F4)"));
    connect(m_advanced, &QPushButton::clicked, this, &TFhyzl::openAdvancedQuery);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(m_field);
    row2->addWidget(m_search, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{m_anyTime, m_lost, m_expired, f.unaudited, f.query, f.shift,
                                                       m_advanced})
        row2->addWidget(w);
    row2->addWidget(legend(QStringLiteral("过期"), QColor(255, 255, 128), Qt::black));
    row2->addWidget(legend(QStringLiteral("失效"), Qt::red, Qt::white));

    auto *grid = new kit::DataGrid;
    QList<kit::Column> columns{col("卡类型", "协议名称", kit::footer::text(QStringLiteral("合计："))),
                               col("自编号", "自编号", kit::footer::count())};
    columns += memberDetails();
    grid->setColumns(columns);
    // Rows in state 已过期 or 已挂失 get the same colours as the two legends beside the search row; rows
    // in other states keep the grid's defaults.
    grid->setRowColours([](const kit::Row &r) -> kit::RowColours {
        const QString state = r.text(QStringLiteral("状态"));
        if (state == QStringLiteral("已过期"))
            return {QColor(255, 255, 128), {}};
        if (state == QStringLiteral("已挂失"))
            return {Qt::red, Qt::white};
        return {};
    });
    m_grids[Members] = grid;
    // Each entry runs inside kit::guard through addRowMenu. The two audit entries also pass the
    // right check in audit().
    addRowMenu(Members, {{QStringLiteral("查看该会员资金信息(&C)"), [this] { openFundRecord(); }},
                         {QStringLiteral("修改该会员卡档案(&S)"), [this] { openRecordView(Members, true); }},
                         {QStringLiteral("失效/恢复该会员卡(&I)"), [this] { lossOrRestore(); }},
                         {QStringLiteral("删除该失效卡(&U)"), [this] { deleteInvalid(); }},
                         {QStringLiteral("标记该卡已稽核(&V)"), [this] { audit(Members, true); }},
                         {QStringLiteral("取消稽核(&Q)"), [this] { audit(Members, false); }}});
    // Activating a member row opens the fund record, while the other tabs' rows open the record
    // view.
    connect(grid, &kit::DataGrid::rowActivated, this, &TFhyzl::openFundRecord);

    connect(f.query, &QPushButton::clicked, this, [this] { runQuery(Members); });
    connect(f.shift, &QPushButton::clicked, this, [this] { runShift(Members); });
    // Every key in the search text runs the query with the text typed so far.
    connect(m_search, &QLineEdit::textEdited, this, [this] { runQuery(Members); });

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addWidget(grid, 1);
    return page;
}

QWidget *TFhyzl::buildNewCards()
{
    auto *page = new QWidget;
    Filters &f = m_filters[NewCards];
    auto *row = new QHBoxLayout;
    addRange(NewCards, row, QStringLiteral("开卡日期"));
    row->addWidget(new QLabel(QStringLiteral("会员类型")));
    row->addWidget(addTypeList(NewCards));
    row->addWidget(new QLabel(QStringLiteral("自编号为")));
    f.ownNumber = new QLineEdit;
    kit::limitText(f.ownNumber, 50, QStringLiteral("自编号"));
    row->addWidget(f.ownNumber);
    f.query = new QPushButton(QStringLiteral("开始查询(F5)"));
    f.shift = new QPushButton(QStringLiteral("查询本班信息"));
    row->addWidget(f.query);
    row->addWidget(f.shift);
    row->addStretch();
    auto *grid = new kit::DataGrid;
    grid->setColumns({
        col("卡类型", "协议名称", kit::footer::text(QStringLiteral("合计："))),
        col("自编号", "自编号", kit::footer::count()),
        col("姓名", "姓名"),
        col("开卡金额", "开卡额", sum(), "开卡情况"),
        col("开卡人", "开卡人", {}, "开卡情况"),
        col("当前金额", "金额", sum()),
        col("有效次数", "有效次数", sum()),
    });
    m_grids[NewCards] = grid;
    // New-card and birthday rows open the record view without blocking; the journal tabs and the
    // member menu open it as a modal dialog.
    connect(grid, &kit::DataGrid::rowActivated, this, [this] { openRecordView(NewCards, false); });
    connect(f.query, &QPushButton::clicked, this, [this] { runQuery(NewCards); });
    connect(f.shift, &QPushButton::clicked, this, [this] { runShift(NewCards); });
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(grid, 1);
    return page;
}

QWidget *TFhyzl::buildJournal(Tab tab)
{
    // One builder for both journal tabs; they differ in the range caption, the query key's text
    // and the columns.
    const bool recharges = tab == Recharges;
    auto *page = new QWidget;
    Filters &f = m_filters[tab];
    auto *row = new QHBoxLayout;
    addRange(tab, row, recharges ? QStringLiteral("充值日期") : QStringLiteral("消费日期"));
    row->addWidget(new QLabel(QStringLiteral("会员类型")));
    row->addWidget(addTypeList(tab));
    row->addWidget(new QLabel(QStringLiteral("自编号为")));
    f.ownNumber = new QLineEdit;
    kit::limitText(f.ownNumber, 50, QStringLiteral("自编号"));
    row->addWidget(f.ownNumber);
    f.unaudited = new QCheckBox(QStringLiteral("未稽核"));
    row->addWidget(f.unaudited);
    f.query = new QPushButton(recharges ? QStringLiteral("开始查询(F6)") : QStringLiteral("开始查询(F7)"));
    f.shift = new QPushButton(QStringLiteral("查询本班信息"));
    row->addWidget(f.query);
    row->addWidget(f.shift);
    row->addStretch();
    auto *grid = new kit::DataGrid;
    // Journal extras are shown by their stored names. expr3 is the mark that audit() reads and
    // that the unaudited filter tests, and expr2 is summed here as 充值次数.
    if (recharges) {
        grid->setColumns({
            col("卡类型", "协议名称", kit::footer::text(QStringLiteral("合计："))),
            col("自编号", "自编号", kit::footer::count()),
            col("姓名", "姓名"),
            col("流水号", "流水号", {}, "充值情况"),
            col("充值金额", "充值金额", sum(), "充值情况"),
            col("赠送金额", "赠送金额", sum(), "充值情况"),
            col("付款方式", "付款方式", {}, "充值情况"),
            col("收银员", "收银员", {}, "充值情况"),
            col("充值时间", "收银时间", {}, "充值情况"),
            col("当前金额", "金额", sum()),
            col("充值次数", "expr2", sum()),
            col("当前次数", "有效次数", sum()),
            kit::yesNo(col("稽核", "expr3")),
            col("稽核人", "expr4"),
            col("稽核时间", "expr5"),
        });
    } else {
        // Unlike 充值次数 on the recharge tab, 消费次数 has no sum, and expr1 is added as 说明.
        grid->setColumns({
            col("卡类型", "协议名称", kit::footer::text(QStringLiteral("合计："))),
            col("自编号", "自编号", kit::footer::count()),
            col("姓名", "姓名"),
            col("流水号", "流水号", {}, "消费情况"),
            col("消费金额", "消费额", sum(), "消费情况"),
            col("消费次数", "expr2", {}, "消费情况"),
            col("收银员", "收银员", {}, "消费情况"),
            col("收银时间", "收银时间", {}, "消费情况"),
            col("当前金额", "金额", sum()),
            col("当前次数", "有效次数", sum()),
            col("使用次数", "使用次数", sum()),
            kit::yesNo(col("稽核", "expr3")),
            col("稽核人", "expr4"),
            col("稽核时间", "expr5"),
            col("说明", "expr1"),
        });
    }
    m_grids[tab] = grid;
    // tab is captured by value, so each journal grid's menu acts on its own tab.
    addRowMenu(tab, {{QStringLiteral("稽核该记录(&Q)"), [this, tab] { audit(tab, true); }},
                     {QStringLiteral("取消稽核(&W)"), [this, tab] { audit(tab, false); }},
                     {QStringLiteral("查看会员信息(&C)"), [this, tab] { openRecordView(tab, true); }}});
    connect(grid, &kit::DataGrid::rowActivated, this, [this, tab] { openRecordView(tab, true); });
    connect(f.query, &QPushButton::clicked, this, [this, tab] { runQuery(tab); });
    connect(f.shift, &QPushButton::clicked, this, [this, tab] { runShift(tab); });
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(grid, 1);
    return page;
}

QWidget *TFhyzl::buildBirthdays()
{
    auto *page = new QWidget;
    Filters &f = m_filters[Birthdays];
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("会员类型为")));
    row->addWidget(addTypeList(Birthdays));
    // Two-digit fields watched by eventFilter. When focus leaves, a single digit is padded with a
    // zero, and a day of 32 or more is emptied.
    m_month = new kit::DigitEdit(2);
    m_fromDay = new kit::DigitEdit(2);
    m_toDay = new kit::DigitEdit(2);
    for (QLineEdit *e : {m_month, m_fromDay, m_toDay}) {
        e->setMaximumWidth(48);
        e->installEventFilter(this);
    }
    row->addWidget(new QLabel(QStringLiteral("生日月份为")));
    row->addWidget(m_month);
    row->addWidget(new QLabel(QStringLiteral("且生日日期")));
    row->addWidget(m_fromDay);
    row->addWidget(new QLabel(QStringLiteral("到")));
    row->addWidget(m_toDay);
    f.query = new QPushButton(QStringLiteral("开始查询(F2)"));
    row->addWidget(f.query);
    row->addStretch();
    auto *grid = new kit::DataGrid;
    grid->setColumns({
        col("卡类型", "协议名称", kit::footer::text(QStringLiteral("合计"))),
        col("自编号", "自编号", kit::footer::count()),
        col("姓名", "姓名"),
        col("性别", "性别"),
        col("月份", "生日月份", {}, "生日"),
        col("日期", "生日日期", {}, "生日"),
        col("手机", "手机"),
        col("电话", "电话"),
        col("有效次数", "有效次数", sum()),
        col("消费总额", "消费总额", sum()),
        col("说明", "说明"),
    });
    m_grids[Birthdays] = grid;
    connect(grid, &kit::DataGrid::rowActivated, this, [this] { openRecordView(Birthdays, false); });
    connect(f.query, &QPushButton::clicked, this, [this] { runQuery(Birthdays); });
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(grid, 1);
    return page;
}

QWidget *TFhyzl::buildDeleted()
{
    auto *page = new QWidget;
    Filters &f = m_filters[Deleted];
    auto *row = new QHBoxLayout;
    // Only a range here: no type list, own number, unaudited box or shift button.
    addRange(Deleted, row, QStringLiteral("删除日期"));
    f.query = new QPushButton(QStringLiteral("开始查询(F3)"));
    row->addWidget(f.query);
    row->addStretch();
    auto *grid = new kit::DataGrid;
    QList<kit::Column> columns{
        col("卡类型", "协议名称", kit::footer::text(QStringLiteral("合计："))),
        col("自编号", "自编号", kit::footer::count()),
        col("删除人", "删除人", {}, "删除信息"),
        col("删除时间", "删除时间", {}, "删除信息"),
        col("删除原因", "删除原因", {}, "删除信息"),
    };
    columns += memberDetails();
    grid->setColumns(columns);
    m_grids[Deleted] = grid;
    connect(f.query, &QPushButton::clicked, this, [this] { runQuery(Deleted); });
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(grid, 1);
    return page;
}

QWidget *TFhyzl::buildTotals()
{
    auto *page = new QWidget;
    Filters &f = m_filters[Totals];
    auto *row = new QHBoxLayout;
    // The cutoff starts at a fixed date and resetFilters never touches it, so the last chosen
    // cutoff stays from one showing to the next.
    m_cutoff = new kit::DateEdit(QDate(2009, 9, 9));
    auto *time = new kit::TimeEdit;
    // The time beside the cutoff is only shown and is disabled; runQuery sends the cutoff as a
    // date text alone.
    time->setEnabled(false);
    row->addWidget(new QLabel(QStringLiteral("截止日期")));
    row->addWidget(m_cutoff);
    row->addWidget(time);
    f.query = new QPushButton(QStringLiteral("开始查询(F8)"));
    row->addWidget(f.query);
    row->addStretch();
    auto *grid = new kit::DataGrid;
    grid->setColumns({
        col("卡类型", "协议名称", kit::footer::text(QStringLiteral("合计："))),
        col("总张数", "总张数", sum(), "累计发卡"),
        col("开卡总额", "开卡总额", sum(), "累计发卡"),
        col("赠送总额", "赠送总金额", sum(), "累计发卡"),
        col("充值总额", "充值总金额", sum(), "累计发卡"),
        col("消费总额", "消费总金额", sum(), "累计发卡"),
        col("当前总额", "当前金额", sum(), "累计发卡"),
        col("有效次数", "总次数", sum(), "累计发卡"),
        col("误收总额", "误收总金额", sum(), "累计发卡"),
        col("使用次数", "使用总次数", sum(), "累计发卡"),
        col("数量", "有效张数", sum(), "有效卡"),
        col("余额", "有效金额", sum(), "有效卡"),
        col("有效次数", "有效总次数", sum(), "有效卡"),
    });
    // Field names are the aliases of browser::totalsStatement. The 有效卡 group comes from its
    // left-joined part, so a type with no 正常 cards has empty values there.
    m_grids[Totals] = grid;
    connect(f.query, &QPushButton::clicked, this, [this] { runQuery(Totals); });
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(grid, 1);
    return page;
}

void TFhyzl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a showing by the program resets the filters. The grids are not cleared, so earlier
    // results stay visible under the reset filters.
    if (!event->spontaneous())
        kit::guard(this, [this] { resetFilters(); });
}

void TFhyzl::resetFilters()
{
    // Card types are read from the store on every showing, with 所有 appended and selected, so every
    // type list starts unfiltered.
    QStringList names = records::cardTypeNames(m_context.session.store);
    names << all;
    const QDateTime now = QDateTime::currentDateTime();
    for (int t = 0; t < TabCount; ++t) {
        Filters &f = m_filters[t];
        if (f.type) {
            f.type->clear();
            f.type->addItems(names);
            f.type->setCurrentIndex(int(names.size()) - 1);
        }
        // toDate and toTime exist whenever fromDate does, since addRange makes all four. The range
        // runs from a fixed early date to now, to the second, and the from time keeps whatever was
        // set before.
        if (f.fromDate) {
            f.fromDate->setDate(QDate(2000, 1, 1));
            f.toDate->setDate(now.date());
            f.toTime->setTime(now.time());
        }
        // The member tab and both journal tabs have an unaudited box; it is cleared on each
        // showing.
        if (f.unaudited)
            f.unaudited->setChecked(false);
    }
    // The search column goes back to 自编号 and the check boxes are cleared. The birthday fields and
    // the cutoff are left as they were.
    m_field->setCurrentText(QStringLiteral("自编号"));
    m_search->clear();
    m_anyTime->setChecked(false);
    m_lost->setChecked(false);
    m_expired->setChecked(false);
}

void TFhyzl::runQuery(Tab tab)
{
    // A query key pressed on another tab shows the list it runs.
    m_tabs->setCurrentIndex(tab);
    kit::guard(this, [&] {
        const Filters &f = m_filters[tab];
        switch (tab) {
        case Members:
            // shift is false here, so the type and the chosen search column and text are added to
            // the member statement.
            runMembers(bound(f.fromDate, f.fromTime), bound(f.toDate, f.toTime), false);
            break;
        case NewCards:
        case Recharges:
        case Consumptions:
            // New cards share this path; runJournal picks newCardsStatement for them and
            // journalStatement for the other two.
            runJournal(tab, bound(f.fromDate, f.fromTime), bound(f.toDate, f.toTime));
            break;
        case Birthdays:
            // The texts go in as typed: the month matches by containment, and the day range
            // applies only when both days are filled.
            showList(tab, browser::birthdaysStatement(m_context.session.store.dialect(), m_month->text(), m_fromDay->text(), m_toDay->text(),
                                                      f.type->currentText()));
            break;
        case Deleted:
            showList(tab, browser::deletedStatement(bound(f.fromDate, f.fromTime), bound(f.toDate, f.toTime)));
            break;
        // The totals are read at once and set as rows, not paged. Their statement is kept only
        // after the read succeeds, so a failed read keeps the previous one.
        case Totals: {
            const QString cutoff = m_cutoff->date().toString(QString::fromLatin1(store::dateFormat));
            const browser::Totals totals = browser::totalsPerType(m_context.session.store, cutoff);
            m_grids[Totals]->setRows(totals.columns, totals.rows);
            m_statements[Totals] = gridStatement(browser::totalsStatement(cutoff));
            break;
        }
        default:
            break;
        }
    });
}

// Uses the context's shift start and end to the second. Only the member, new-card and journal tabs
// have a shift button, so every other caller here takes the journal path.
void TFhyzl::runShift(Tab tab)
{
    m_tabs->setCurrentIndex(tab);
    kit::guard(this, [&] {
        const QString from = store::dateTimeText(m_context.shiftFrom);
        const QString to = store::dateTimeText(m_context.shiftTo);
        if (tab == Members)
            runMembers(from, to, true);
        else
            runJournal(tab, from, to);
    });
}

// The check boxes apply in both modes. With shift, search stays empty and membersStatement uses
// the creation-time range even when 不限制时间 is ticked.
void TFhyzl::runMembers(const QString &from, const QString &to, bool shift)
{
    const Filters &f = m_filters[Members];
    browser::MemberFilter filter;
    filter.from = from;
    filter.to = to;
    filter.anyTime = m_anyTime->isChecked();
    filter.lost = m_lost->isChecked();
    filter.expired = m_expired->isChecked();
    filter.unaudited = f.unaudited->isChecked();
    if (!shift) {
        filter.type = f.type->currentText();
        filter.search = qMakePair(m_field->currentText(), m_search->text());
    }
    const auto s = browser::membersStatement(m_context.session.store.dialect(), filter);
    // Nothing comes back only when the search column is not in searchFields(). The user is told,
    // and the list and kept statement stay as they were.
    if (!s) {
        kit::info(this, QStringLiteral("请从列表中选择查询的项目"));
        return;
    }
    showList(Members, *s);
}

void TFhyzl::runJournal(Tab tab, const QString &from, const QString &to)
{
    const Filters &f = m_filters[tab];
    // The new-card tab has no unaudited box, so only the journal branch reads it, behind a null
    // test.
    if (tab == NewCards)
        showList(tab, browser::newCardsStatement(m_context.session.store.dialect(), from, to, f.type->currentText(), f.ownNumber->text()));
    else
        showList(tab, browser::journalStatement(m_context.session.store.dialect(), tab == Recharges ? browser::Journal::Recharges
                                                                 : browser::Journal::Consumptions,
                                                from, to, f.type->currentText(), f.ownNumber->text(),
                                                f.unaudited && f.unaudited->isChecked()));
}

void TFhyzl::showList(Tab tab, const browser::PagedStatement &statement)
{
    showList(tab, gridStatement(statement));
}

// The statement is kept only when setStatement returns true. A rejected one leaves the previous
// statement for row actions and rerun.
void TFhyzl::showList(Tab tab, const kit::Statement &statement)
{
    if (m_grids[tab]->setStatement(m_context.session.store, statement))
        m_statements[tab] = statement;
}

// A single non-zero digit is padded: 7 becomes 07, and a lone 0 stays. A day of 32 or above, such
// as 45, is cleared and returns false; a month is only padded, so 13 stays.
bool TFhyzl::dayLeft(QLineEdit *text, bool isDay)
{
    if (text->text().size() == 1 && text->text() != QLatin1String("0"))
        text->setText(QLatin1Char('0') + text->text());
    if (isDay && !text->text().isEmpty() && text->text().toInt() >= 32) {
        text->clear();
        return false;
    }
    return true;
}

bool TFhyzl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == m_month || watched == m_fromDay || watched == m_toDay)) {
        auto *text = static_cast<QLineEdit *>(watched);
        if (!dayLeft(text, watched != m_month)) {
            // Back into the emptied day, once the focus has moved on.
            QMetaObject::invokeMethod(text, [text] { text->setFocus(); }, Qt::QueuedConnection);
        }
    }
    // The event is always passed on, so the focus does move away first; the queued call in the
    // branch above brings it back afterwards.
    return QDialog::eventFilter(watched, event);
}

// Totals is the last tab and has no print title, so tab >= Totals leaves it out along with any
// out-of-range index.
void TFhyzl::printList()
{
    const int tab = m_tabs->currentIndex();
    if (tab < 0 || tab >= Totals)
        return;
    kit::previewGrid(this, *m_grids[tab], QString::fromUtf8(printTitles[tab]));
}

void TFhyzl::exportList()
{
    const int tab = m_tabs->currentIndex();
    if (tab < 0 || tab >= TabCount)
        return;
    // Every tab, totals included, exports under its own tab caption made dated by kit::dated.
    kit::exportGrid(this, *m_grids[tab], kit::dated(QString::fromUtf8(tabCaptions[tab])));
}

// Acts only once the member list has been run. With no current row, the fund record still opens,
// with empty labels and an empty grid.
void TFhyzl::openFundRecord()
{
    if (m_statements[Members].sql.isEmpty())
        return;
    kit::guard(this, [this] {
        const auto row = m_grids[Members]->current();
        m_fund->load(row ? row->text(QStringLiteral("自编号")) : QString(),
                     row ? row->text(QStringLiteral("姓名")) : QString());
        kit::openModal(m_fund);
    });
}

namespace {

const QString kDenied = QStringLiteral("您没有该权限，请联系管理员！！");

} // namespace

// entries are copied into the lambda, and the menu is built afresh from them on each request. It
// lives on the stack only for the blocking exec call.
void TFhyzl::addRowMenu(Tab tab, const QList<QPair<QString, std::function<void()>>> &entries)
{
    kit::DataGrid *grid = m_grids[tab];
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid->view(), &QWidget::customContextMenuRequested, this, [this, grid, entries](const QPoint &at) {
        QMenu menu(this);
        for (const auto &[caption, action] : entries)
            connect(menu.addAction(caption), &QAction::triggered, this, [this, action = action] { kit::guard(this, action); });
        menu.exec(grid->view()->viewport()->mapToGlobal(at));
    });
}

// Returns nothing for a tab without a kept statement, so row actions never act on a tab that has
// not been run.
std::optional<kit::Row> TFhyzl::ranRow(Tab tab) const
{
    if (m_statements[tab].sql.isEmpty())
        return std::nullopt;
    return m_grids[tab]->current();
}

// Repeats the kept statement rather than reading the filters, so filter changes made since the
// last query do not change what comes back.
void TFhyzl::rerun(Tab tab)
{
    if (!m_statements[tab].sql.isEmpty())
        showList(tab, m_statements[tab]);
}

void TFhyzl::openRecordView(Tab tab, bool modal)
{
    kit::guard(this, [&] {
        const auto row = ranRow(tab);
        if (!row)
            return;
        // The card is opened by 卡号. If openCard returns false, the view is not shown.
        if (!m_record->openCard(row->text(QStringLiteral("卡号"))))
            return;
        if (modal) {
            kit::openModal(m_record);
        } else {
            m_record->show();
            m_record->raise();
            m_record->activateWindow();
        }
    });
}

void TFhyzl::lossOrRestore()
{
    const auto row = ranRow(Members);
    if (!row)
        return;
    // Hands over the row's own number, card number and state; the after-change hook set in the
    // constructor reruns the member list.
    m_cardActions->lossOrRestore(
        {row->text(QStringLiteral("自编号")), row->text(QStringLiteral("卡号")), row->text(QStringLiteral("状态"))});
}

void TFhyzl::deleteInvalid()
{
    const auto row = ranRow(Members);
    if (!row)
        return;
    m_cardActions->deleteInvalid(
        {row->text(QStringLiteral("自编号")), row->text(QStringLiteral("卡号")), row->text(QStringLiteral("状态"))});
}

void TFhyzl::audit(Tab tab, bool mark)
{
    const auto row = ranRow(tab);
    if (!row)
        return;
    // Checked after the row test: 会员卡消费稽核 for the consumption tab, 会员卡发行稽核 for members and
    // recharges.
    if (!signin::gate(this, m_context.session.current, browser::auditRight(tab == Consumptions), kDenied))
        return;
    const bool member = tab == Members;
    // Members are keyed by card number with their mark in 已稽核, and journal rows by serial with
    // their mark in expr3.
    const QString key = row->text(member ? QStringLiteral("卡号") : QStringLiteral("流水号"));
    const bool shownAudited = store::isTrue(row->value(member ? QStringLiteral("已稽核") : QStringLiteral("expr3")));
    // setAudit returns false for an un-audit of a row not shown as audited; nothing is then rerun.
    if (!browser::setAudit(m_context.session.store, member ? browser::AuditRow::Member : browser::AuditRow::Journal,
                           key, mark, shownAudited, m_context.session.current.name()))
        return;
    // The rerun repeats the kept statement so the new mark shows; if 未稽核 was ticked for that run,
    // a newly marked row drops out of the list.
    rerun(tab);
}

// Modal. Its hand-over, set in the constructor, replaces the member list with the query's result.
void TFhyzl::openAdvancedQuery()
{
    kit::openModal(m_query);
}

} // namespace backdesk
