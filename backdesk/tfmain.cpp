/*
 * Runs the frameless main window: a title bar, a shift bar with the period's date and time
 * editors, a menu of entry buttons, a body with the version and contact lines, and a bottom line
 * with the operator, the workstation and a clock updated each second. The screens are built once
 * in the constructor, most given m_context or its session. The period editors write the shift
 * period into the context, where the statistics read it at each query. signIn sets the operator
 * and, the first time, shows the window and loads the parameters that set the period. open checks
 * the operator's right before showing a screen modally.
 */
#include "tfmain.h"
#include "mainops.h"

#include "books/tfjbjslb.h"
#include "books/tfyskye.h"
#include "browser/tfhyzl.h"
#include "log/tfczrz.h"
#include "sms/tfdxzx.h"

#include "records/customerscreens.h"
#include "records/problemscreens.h"

#include "signin/tfyhsz.h"
#include "statistics/tfhyxstj.h"

#include "tffkfs.h"
#include "tfklxsz.h"
#include "tfsjwh.h"
#include "tfsydsz.h"
#include "tfxtcs.h"

#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/version.h"
#include "store/errors.h"
#include "store/query.h"
#include "store/scramble.h"
#include "store/textforms.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace backdesk {

namespace {

const QColor maroon(128, 0, 0);
const QColor navy(0, 0, 128);

// Placeholder captions of the four contact lines, shown until loadParameters puts the store's
// contact lines in their place.
const QStringList contactCaptions{QStringLiteral("公司地址："), QStringLiteral("联系电话："),
                                  QStringLiteral("电子邮件："), QStringLiteral("联系人：")};

// Without auto-fill the frame paints no background of its own, so the Window colour would not show
// and the bar would keep its parent's background.
void fill(QWidget *w, const QColor &background, const QColor &text)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

// The default, invalid colour leaves the style's text colour.
QLabel *label(const QString &text, const QColor &colour = {})
{
    auto *l = new QLabel(text);
    if (colour.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
    }
    return l;
}

// Example: a 9-point font with factor 1.8 becomes 16.2 points.
void scaleFont(QWidget *w, double factor, bool bold)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * factor);
    f.setBold(bold);
    w->setFont(f);
}

} // namespace

TFmain::TFmain(store::Store &store, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_context{{store, {}, workstation}, {}, {}}
{
    setObjectName(QStringLiteral("TFmain"));
    setWindowTitle(QStringLiteral("管理系统"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar());
    layout->addWidget(buildShiftBar());

    // Every screen is built before buildMenu, which hands these pointers to the entries. A screen
    // built later would be null there, and its entry would be disabled as not provided.
    m_operators = new signin::TFyhsz(m_context.session, this);
    m_browser = new TFhyzl(m_context, this);
    m_statistics = new TFhyxstj(m_context, this);
    m_balances = new TFyskye(m_context, this);
    m_shiftCloses = new TFjbjslb(m_context, this);
    m_log = new TFczrz(m_context, this);
    m_customers = new records::TFkhzl(m_context.session, records::Desk::Back, this);
    m_sms = new TFdxzx(this);
    m_problems = new records::TFwtjl(m_context.session, records::Desk::Back, this);
    m_cashPoints = new settings::TFsydsz(m_context.session, this);
    m_cardTypes = new settings::TFklxsz(m_context.session, this);
    m_paymentMethods = new settings::TFfkfs(m_context.session, this);
    m_parameters = new settings::TFxtcs(m_context.session, this);
    m_maintenance = new maintenance::TFsjwh(m_context.session, this);
    layout->addWidget(buildMenu());
    layout->addWidget(buildBody(), 1);
    layout->addWidget(buildBottomLine());

    auto *keys = new kit::KeyRouter(this);
    keys->bindKey(Qt::Key_F10, m_changeOperator);

    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &TFmain::tick);
    clock->start(1000);
    // Called once straight away, so the clock is not blank for the first second.
    tick();
}

TFmain::~TFmain() = default;

QWidget *TFmain::buildTitleBar()
{
    auto *bar = new QFrame;
    fill(bar, navy, Qt::white);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 4, 4);

    auto *picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    m_title = new QLabel(QStringLiteral("管理系统"));
    scaleFont(m_title, 1.8, true);

    auto *minimise = new QToolButton;
    minimise->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    minimise->setToolTip(QStringLiteral("最小化"));
    minimise->setAccessibleName(QStringLiteral("最小化"));
    minimise->setAutoRaise(true);
    auto *exit = new QToolButton;
    exit->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    exit->setToolTip(QStringLiteral("退出"));
    exit->setAccessibleName(QStringLiteral("退出"));
    exit->setAutoRaise(true);
    connect(minimise, &QToolButton::clicked, this, &QWidget::showMinimized);
    // 退出 does not close the window itself; it emits quitRequested.
    connect(exit, &QToolButton::clicked, this, &TFmain::quitRequested);

    row->addWidget(picture);
    row->addWidget(m_title);
    row->addStretch();
    row->addWidget(minimise);
    row->addWidget(exit);
    return bar;
}

QWidget *TFmain::buildShiftBar()
{
    auto *bar = new QFrame;
    fill(bar, maroon, Qt::white);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    m_fromDate = new kit::DateEdit;
    m_fromTime = new kit::TimeEdit;
    m_toDate = new kit::DateEdit;
    m_toTime = new kit::TimeEdit;
    m_fromDate->setObjectName(QStringLiteral("开始日期"));
    m_fromTime->setObjectName(QStringLiteral("开始时间"));
    m_toDate->setObjectName(QStringLiteral("结束日期"));
    m_toTime->setObjectName(QStringLiteral("结束时间"));
    row->addWidget(label(QStringLiteral("开始时间"), Qt::white));
    row->addWidget(m_fromDate);
    row->addWidget(m_fromTime);
    row->addSpacing(24);
    row->addWidget(label(QStringLiteral("结束时间"), Qt::white));
    row->addWidget(m_toDate);
    row->addWidget(m_toTime);
    row->addStretch();
    // Any of the four editors writes the whole period into the context. The dates and times set by
    // loadParameters reach it the same way.
    connect(m_fromDate, &QDateEdit::dateChanged, this, &TFmain::periodChanged);
    connect(m_fromTime, &QTimeEdit::timeChanged, this, &TFmain::periodChanged);
    connect(m_toDate, &QDateEdit::dateChanged, this, &TFmain::periodChanged);
    connect(m_toTime, &QTimeEdit::timeChanged, this, &TFmain::periodChanged);
    return bar;
}

QToolButton *TFmain::addEntry(const QString &caption, const QString &right, QWidget *screen, int iconKind)
{
    auto *b = new QToolButton;
    b->setText(caption);
    b->setObjectName(caption);
    // Some themes have only small pictures of these icons: they are drawn
    // scaled up, so that the menu's pictures are all of one size.
    const QPixmap picture = style()->standardIcon(QStyle::StandardPixmap(iconKind)).pixmap(48, 48);
    b->setIcon(QIcon(picture.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // Entries are keyed by the full caption with its mnemonic, such as 收款统计(&1).
    m_entries.insert(caption, b);
    // An empty right marks 退出, which asks to quit. A null screen gives a disabled entry, and
    // otherwise a click opens the screen after the right is checked.
    if (right.isEmpty()) {
        connect(b, &QToolButton::clicked, this, &TFmain::quitRequested);
    } else if (!screen) {
        // The screen of this entry is not part of the program yet.
        b->setEnabled(false);
        b->setToolTip(QStringLiteral("该功能尚未提供"));
    } else {
        // right and screen are captured by value, as the lambda runs long after addEntry returns.
        connect(b, &QToolButton::clicked, this, [this, right, screen] { open(right, screen); });
    }
    return b;
}

QWidget *TFmain::buildMenu()
{
    // The & in each caption makes the following character the button's Alt shortcut, so Alt+1
    // opens 收款统计.
    struct Entry {
        const char *caption;
        const char *right; // empty: 退出
        QWidget *screen;   // null: not built yet
        QStyle::StandardPixmap icon;
    };
    const Entry menu[] = {
        {"收款统计(&1)", "会员卡销售统计", m_statistics, QStyle::SP_FileDialogDetailedView},
        {"会员资料(&2)", "会员卡资料管理", m_browser, QStyle::SP_FileDialogContentsView},
        {"问题记录(&6)", "后台问题记录", m_problems, QStyle::SP_MessageBoxWarning},
        {"日志查询(&7)", "操作日志", m_log, QStyle::SP_FileDialogInfoView},
        {"收银点设置(&B)", "收银点设置", m_cashPoints, QStyle::SP_ComputerIcon},
        {"用户设置(&A)", "用户设置", m_operators, QStyle::SP_DirHomeIcon},
        {"付款方式(&D)", "付款方式设置", m_paymentMethods, QStyle::SP_DialogApplyButton},
        {"卡类型设置(&C)", "卡类型设置", m_cardTypes, QStyle::SP_DriveFDIcon},
        {"系统维护(&F)", "系统维护", m_maintenance, QStyle::SP_BrowserReload},
        {"退出(&G)", "", nullptr, QStyle::SP_DialogCloseButton},
    };
    // The entry operations that the ten buttons leave out get smaller
    // buttons of their own.
    const Entry more[] = {
        {"系统参数(&S)", "系统参数", m_parameters, QStyle::SP_FileDialogListView},
        {"客户档案(&K)", "客户档案管理", m_customers, QStyle::SP_DirOpenIcon},
        {"短信中心(&M)", "短信中心管理", m_sms, QStyle::SP_MessageBoxInformation},
        {"预收款余额(&Y)", "预收款余额", m_balances, QStyle::SP_FileDialogDetailedView},
        {"交班结算记录(&J)", "会员卡销售统计", m_shiftCloses, QStyle::SP_FileDialogDetailedView},
    };

    auto *box = new QWidget;
    auto *rows = new QVBoxLayout(box);
    auto *big = new QHBoxLayout;
    for (const Entry &e : menu) {
        // The captions are UTF-8 literals, so they are read as UTF-8.
        QToolButton *b = addEntry(QString::fromUtf8(e.caption), QString::fromUtf8(e.right), e.screen, e.icon);
        b->setIconSize(QSize(48, 48));
        // A fixed size keeps the ten large buttons the same width whatever their captions.
        b->setFixedSize(104, 84);
        big->addWidget(b);
    }
    big->addStretch();
    auto *small = new QHBoxLayout;
    for (const Entry &e : more) {
        QToolButton *b = addEntry(QString::fromUtf8(e.caption), QString::fromUtf8(e.right), e.screen, e.icon);
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        small->addWidget(b);
    }
    small->addStretch();
    rows->addLayout(big);
    rows->addLayout(small);
    return box;
}

QWidget *TFmain::buildBody()
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    auto *picture = new QLabel;
    // The 64-pixel icon is scaled up to 160 pixels, keeping its aspect ratio.
    picture->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(64, 64).scaled(
        160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);

    auto *lines = new QVBoxLayout;
    lines->addStretch();
    QLabel *version = label(QStringLiteral("当前版本：") + store::programVersion(), navy);
    scaleFont(version, 1.2, true);
    lines->addWidget(version);
    // A reference to the array slot, so the new label is stored in m_contacts.
    for (QLabel *&l : m_contacts) {
        l = label(QString(), navy);
        scaleFont(l, 1.1, false);
        lines->addWidget(l);
    }
    lines->addStretch();

    row->addStretch(1);
    row->addWidget(picture);
    row->addSpacing(48);
    row->addLayout(lines);
    row->addStretch(1);
    for (int i = 0; i < 4; ++i)
        m_contacts[i]->setText(contactCaptions[i]);
    return body;
}

QWidget *TFmain::buildBottomLine()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(8, 2, 8, 2);
    m_operator = new QLabel;
    m_workstation = new QLabel(workstation);
    m_changeOperator = new QPushButton(QStringLiteral("更换操作员(F10)"));
    m_changeOperator->setAutoDefault(false);
    m_clock = new QLabel;
    m_weekday = new QLabel;
    connect(m_changeOperator, &QPushButton::clicked, this, &TFmain::changeOperatorRequested);

    row->addWidget(new QLabel(QStringLiteral("操作员：")));
    row->addWidget(m_operator);
    row->addSpacing(24);
    row->addWidget(new QLabel(QStringLiteral("收银点：")));
    row->addWidget(m_workstation);
    row->addSpacing(24);
    row->addWidget(m_changeOperator);
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("当前时间：")));
    row->addWidget(m_clock);
    row->addSpacing(12);
    row->addWidget(m_weekday);
    return line;
}

void TFmain::signIn(const signin::Operator &op)
{
    // Every sign-in, including a change of operator, replaces the current operator and its name.
    // Only the first one shows the window and loads the parameters.
    m_context.session.current = op;
    m_operator->setText(op.name());
    if (m_shown)
        return;
    m_shown = true;
    fitToScreen();
    show();
    raise();
    activateWindow();
    m_weekday->setText(store::weekdayText(QDate::currentDate()));
    kit::guard(this, [this] { loadParameters(); });
}

void TFmain::fitToScreen()
{
    // Nothing is moved or resized when the widget has no screen.
    if (QScreen *s = screen()) {
        const QRect work = s->availableGeometry();
        // The window takes the full screen width but only the available height, placed at the
        // available area's top-left. On a 1920×1080 screen with a 40-pixel bar at the bottom, the
        // window is 1920×1040 at 0,0.
        setGeometry(work.left(), work.top(), s->geometry().width(), work.height());
    }
}

void TFmain::loadParameters()
{
    const ShopParameters shop = shopParameters(m_context.session.store);
    m_title->setText(shop.name + QStringLiteral("管理系统"));
    setWindowTitle(m_title->text());

    // value gives an empty string for a missing line, so fewer than four lines leave the rest
    // blank.
    const QStringList contacts = store::contactLines(m_context.session.store);
    for (int i = 0; i < 4; ++i)
        m_contacts[i]->setText(contacts.value(i));

    // The shift period: yesterday to today, both at the business hour. A
    // business hour that is no time does not keep the screen from working:
    // the period starts at midnight and the manager is told what to correct.
    const QString &hour = shop.businessHour;
    QTime at = store::businessTime(hour);
    const QDate today = QDate::currentDate();
    // Setting the editors calls periodChanged, which puts the period into the context. With a
    // business hour of 08:00, the period runs from yesterday 08:00 to today 08:00.
    m_fromDate->setDate(today.addDays(-1));
    m_toDate->setDate(today);
    if (!at.isValid()) {
        at = QTime(0, 0);
        kit::info(this, QStringLiteral("系统参数中的营业时间“%1”不是有效的时间（应为“时:分”，如08:00），"
                                       "开始时间和结束时间暂按00:00:00设置，请在系统参数中改正。")
                            .arg(hour));
    }
    // Both ends take the same time, so the period spans exactly one calendar day.
    m_fromTime->setTime(at);
    m_toTime->setTime(at);
}

void TFmain::tick()
{
    m_clock->setText(store::nowText());
}

void TFmain::periodChanged()
{
    // Both ends are read again from all four editors, whichever one changed.
    m_context.shiftFrom = shiftFrom();
    m_context.shiftTo = shiftTo();
}

QDateTime TFmain::shiftFrom() const
{
    return QDateTime(m_fromDate->date(), m_fromTime->time());
}

QDateTime TFmain::shiftTo() const
{
    return QDateTime(m_toDate->date(), m_toTime->time());
}

QStringList TFmain::contactLines() const
{
    QStringList out;
    for (QLabel *l : m_contacts)
        out << l->text();
    return out;
}

void TFmain::open(const QString &right, QWidget *screen)
{
    kit::guard(this, [&] {
        // Without the right nothing opens, and no message is shown here.
        if (!m_context.session.current.holds(right))
            return;
        kit::openModal(static_cast<QDialog *>(screen));
        // After the modal screen closes, the main window is made active again.
        activateWindow();
    });
}

} // namespace backdesk
