/*
 * Draws the frameless blue backdrop that sits behind the cashier screens. It shows the shop title,
 * a five-line contact panel whose last line is the program version, and a bottom bar with a clock
 * and the weekday. Title and contacts are read from the store once, during construction; the clock
 * is updated every second. Activation and closing reach the owner of the window only as the
 * activated and closed signals.
 */
#include "backdrop.h"

#include "deskops.h"

#include "kit/messages.h"
#include "store/version.h"
#include "store/errors.h"
#include "store/scramble.h"
#include "store/textforms.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace frontdesk {

TFMain::TFMain(store::Store &store, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFMain"));
    // The name the taskbar and the window list show for the program.
    setWindowTitle(QStringLiteral("前台管理"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(32, 84, 140));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    auto *outer = new QVBoxLayout(this);
    m_title = new QLabel;
    QFont big = m_title->font();
    big.setPointSizeF(big.pointSizeF() * 2.4);
    big.setBold(true);
    m_title->setFont(big);
    outer->addWidget(m_title);
    outer->addStretch(1);

    // The contact panel at the lower right, 430 pixels wide.
    auto *panelRow = new QHBoxLayout;
    panelRow->addStretch(1);
    auto *panel = new QWidget;
    panel->setFixedWidth(430);
    auto *lines = new QVBoxLayout(panel);
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel;
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines->addWidget(l);
        m_contact << l;
    }
    panelRow->addWidget(panel);
    panelRow->addSpacing(20);
    outer->addLayout(panelRow);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("操作员：")));
    bar->addSpacing(60);
    bar->addWidget(new QLabel(QStringLiteral("收银点：")));
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("当前时间：")));
    m_clock = new QLabel;
    bar->addWidget(m_clock);
    bar->addSpacing(20);
    // The weekday is set once here and does not follow the clock across midnight.
    m_weekday = new QLabel(store::weekdayText(QDate::currentDate()));
    bar->addWidget(m_weekday);
    outer->addLayout(bar);

    kit::guard(this, [&] { readParameters(store); });

    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { m_clock->setText(store::nowText()); });
    timer->start(1000);
    // Setting the clock now keeps it from being blank during the first second, before the timer
    // fires.
    m_clock->setText(store::nowText());
}

void TFMain::readParameters(store::Store &store)
{
    m_title->setText(readReceiptHeader(store).shopName + QStringLiteral("管理系统"));
    const QStringList contacts = store::contactLines(store);
    // Only the first four contact lines are shown; value(i) gives an empty string when the store
    // returns fewer than four.
    for (int i = 0; i < 4; ++i)
        m_contact[i]->setText(contacts.value(i));
    // The fifth label always holds the version, whatever the store returns.
    m_contact[4]->setText(QStringLiteral("当前版本：") + store::programVersion());
}

QString TFMain::title() const
{
    return m_title->text();
}

QStringList TFMain::contactLines() const
{
    QStringList out;
    for (QLabel *l : m_contact)
        out << l->text();
    return out;
}

void TFMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Emits only when the change left this window active, not when it lost activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit activated();
}

void TFMain::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Emitted after the base handling; the close is never refused here.
    emit closed();
}

} // namespace frontdesk
