/*
 * Shift close dialog. load() takes the current shift start and the current time, asks
 * books::shiftTakings for this operator's expected takings per payment method at this cash point,
 * and rebuilds the grid with one line per method. Typing a count reruns updateDifferences, which
 * fills the line and total differences. save() checks the counts, asks for confirmation, writes
 * through books::saveShiftClose and can print a 57 mm receipt through drawReceipt. m_methods and
 * m_lines stay index-aligned: line i belongs to method i.
 */
#include "tfjbjs.h"

#include "desk.h"
#include "listops.h"

#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/printing.h"
#include "store/errors.h"
#include "store/money.h"
#include "store/textforms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace frontdesk {

namespace {

QString yuanText(store::Cents c)
{
    // Formats with the "0.00" pattern, so every amount shows two decimals.
    return kit::MoneyEdit::format(store::toYuan(c), QStringLiteral("0.00"));
}

// The counted amount of a field: empty reads as nothing typed.
std::optional<store::Cents> counted(const kit::MoneyEdit *field)
{
    // An empty field is not zero: it yields nullopt. updateDifferences shows no difference for it,
    // and save accepts it only for a method with nothing expected. Both callers catch store::Error
    // around this call.
    if (field->text().trimmed().isEmpty())
        return std::nullopt;
    return store::parseAmount(field->text().trimmed(), QString());
}

} // namespace

Tfjbjs::Tfjbjs(MemberDesk &desk, QWidget *parent) : QDialog(parent), m_desk(desk)
{
    setObjectName(QStringLiteral("Tfjbjs"));
    setWindowTitle(QStringLiteral("交班结算"));

    m_heading = new QLabel;
    m_state = new QLabel;
    m_state->setStyleSheet(QStringLiteral("color: maroon;"));
    m_table = new QWidget;
    m_grid = new QGridLayout(m_table);
    // The total labels are made with the method lines (load()).
    m_totalExpected = m_totalCounted = m_totalDifference = nullptr;
    m_remark = new QLineEdit;
    kit::limitText(m_remark, 100, QStringLiteral("说明"));
    m_save = new QPushButton(QStringLiteral("保存(&S)"));
    m_refresh = new QPushButton(QStringLiteral("刷新(&R)"));
    m_return = new QPushButton(QStringLiteral("返回"));
    for (QPushButton *b : {m_save, m_refresh, m_return})
        b->setAutoDefault(false);

    auto *remarkRow = new QHBoxLayout;
    remarkRow->addWidget(new QLabel(QStringLiteral("说明")));
    remarkRow->addWidget(m_remark, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_return);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(new QLabel(QStringLiteral("应收为本班流水中本人在本收银点的收款（与收款统计相同），请逐项输入清点的实收金额。")));
    layout->addWidget(m_table);
    layout->addLayout(remarkRow);
    layout->addWidget(m_state);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { save(); }); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { kit::guard(this, [this] { load(); }); });
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    auto *keys = new kit::KeyRouter(this);
    keys->bindEscape(m_return);
    keys->bindClose(m_return);
    keys->onEnter(m_remark, m_save);
}

void Tfjbjs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only programmatic shows reload; a spontaneous show from the window system keeps the typed
    // counts.
    if (event->spontaneous())
        return;
    kit::guard(this, [this] { load(); });
}

void Tfjbjs::load()
{
    store::Store &s = m_desk.store();
    // The shift runs from currentShiftStart to now; both values are kept for save and the receipt.
    m_shiftStart = currentShiftStart(s);
    m_until = store::nowText();
    m_methods = books::shiftTakings(s, m_desk.operatorName(), m_desk.cashPoint(), m_shiftStart, m_until);
    m_heading->setText(QStringLiteral("收银员：%1    收银点：%2    班次开始：%3    统计到：%4")
                           .arg(m_desk.operatorName(), m_desk.cashPoint(), m_shiftStart, m_until));

    // One line per payment method: 应收, the counted field, 差额.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_lines.clear();
    const QStringList heads = {QStringLiteral("付款方式"), QStringLiteral("应收金额"), QStringLiteral("实收金额（清点）"),
                               QStringLiteral("差额")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *h = new QLabel(QStringLiteral("<b>%1</b>").arg(heads[c]));
        m_grid->addWidget(h, 0, c);
    }
    QList<QWidget *> order;
    int row = 1;
    // Row 0 holds the headings, so method i sits on grid row i+1. With three methods, the methods
    // fill rows 1 to 3 and the totals go on row 4.
    for (const books::MethodSum &m : m_methods) {
        auto *expected = new QLabel(yuanText(m.expected));
        auto *field = new kit::MoneyEdit(QStringLiteral("0.00"));
        field->setObjectName(m.method);
        auto *difference = new QLabel;
        m_grid->addWidget(new QLabel(m.method), row, 0);
        m_grid->addWidget(expected, row, 1, Qt::AlignRight);
        m_grid->addWidget(field, row, 2);
        m_grid->addWidget(difference, row, 3, Qt::AlignRight);
        // Each keystroke in any count field recomputes all the differences.
        connect(field, &QLineEdit::textChanged, this, &Tfjbjs::updateDifferences);
        m_lines.append({expected, field, difference});
        order << field;
        ++row;
    }
    m_totalExpected = new QLabel;
    m_totalCounted = new QLabel;
    m_totalDifference = new QLabel;
    m_grid->addWidget(new QLabel(QStringLiteral("<b>合计</b>")), row, 0);
    m_grid->addWidget(m_totalExpected, row, 1, Qt::AlignRight);
    m_grid->addWidget(m_totalCounted, row, 2, Qt::AlignRight);
    m_grid->addWidget(m_totalDifference, row, 3, Qt::AlignRight);
    order << m_remark;
    // The router made in the constructor is reused. Its Enter order runs through the count fields,
    // then the remark, then save.
    auto *keys = findChild<kit::KeyRouter *>();
    if (keys)
        keys->setEnterOrder(order, m_save);
    m_remark->clear();

    const bool closed = books::shiftClosed(s, m_desk.operatorName(), m_desk.cashPoint(), m_shiftStart);
    // The two times are compared as text. A shift start later than now means the shift has not
    // begun yet.
    const bool notStarted = m_until < m_shiftStart;
    // Saving is switched off for a shift that is already closed or not yet started, and the state
    // label says which.
    m_save->setEnabled(!closed && !notStarted);
    m_state->setText(closed       ? books::textAlreadyClosed()
                     : notStarted ? books::textNotStarted(m_shiftStart)
                                  : QString());
    updateDifferences();
    // The first count field takes the focus once the dialog is up.
    if (!order.isEmpty()) {
        QWidget *first = order.first();
        first->setFocus();
        QTimer::singleShot(0, first, [first] { first->setFocus(); });
    }
}

void Tfjbjs::updateDifferences()
{
    store::Cents expected = 0, countedSum = 0;
    // all stays true only when every line has a readable count; otherwise the total difference is
    // left blank.
    bool all = true;
    for (int i = 0; i < m_lines.size(); ++i) {
        // Expected is summed for every method, counted only for readable fields. For example,
        // expected 100.00 and 50.00 with only the first counted as 90.00 gives totals of 150.00
        // and 90.00 and a blank total difference.
        expected += m_methods[i].expected;
        std::optional<store::Cents> c;
        try {
            c = counted(m_lines[i].counted);
        } catch (const store::Error &) {
        }
        if (!c) {
            m_lines[i].difference->clear();
            all = false;
            continue;
        }
        countedSum += *c;
        // The difference is counted minus expected, so a shortfall is negative and shows in red.
        // For example, 90.00 counted against 100.00 gives -10.00.
        const store::Cents d = *c - m_methods[i].expected;
        m_lines[i].difference->setText(yuanText(d));
        m_lines[i].difference->setStyleSheet(d < 0 ? QStringLiteral("color: red;") : QString());
    }
    m_totalExpected->setText(yuanText(expected));
    m_totalCounted->setText(yuanText(countedSum));
    m_totalDifference->setText(all ? yuanText(countedSum - expected) : QString());
    m_totalDifference->setStyleSheet(countedSum - expected < 0 ? QStringLiteral("color: red;") : QString());
}

// Looks the method up by name in m_methods and returns the line at the same index; an unknown
// method gives nullptr.
kit::MoneyEdit *Tfjbjs::countedField(const QString &method) const
{
    for (int i = 0; i < m_methods.size(); ++i)
        if (m_methods[i].method == method)
            return m_lines[i].counted;
    return nullptr;
}

QString Tfjbjs::differenceText(const QString &method) const
{
    for (int i = 0; i < m_methods.size(); ++i)
        if (m_methods[i].method == method)
            return m_lines[i].difference->text();
    return {};
}

QString Tfjbjs::totalDifferenceText() const
{
    return m_totalDifference->text();
}

void Tfjbjs::save()
{
    // Every method that took money needs its count; a method without
    // takings may stay empty (nothing counted).
    books::ShiftClose close{m_desk.operatorName(), m_desk.cashPoint(), m_shiftStart, m_methods, m_remark->text().trimmed()};
    for (int i = 0; i < m_lines.size(); ++i) {
        std::optional<store::Cents> c;
        try {
            c = counted(m_lines[i].counted);
        } catch (const store::Error &) {
            kit::info(this, QStringLiteral("%1的实收金额不是有效的金额，请重新输入！").arg(m_methods[i].method));
            m_lines[i].counted->setFocus();
            return;
        }
        if (!c && m_methods[i].expected != 0) {
            kit::info(this, QStringLiteral("请输入%1的实收金额！").arg(m_methods[i].method));
            m_lines[i].counted->setFocus();
            return;
        }
        close.methods[i].counted = c.value_or(0);
    }
    // Summed from each MethodSum's difference() for the confirmation question.
    store::Cents difference = 0;
    for (const books::MethodSum &m : close.methods)
        difference += m.difference();
    if (!kit::ask(this, QStringLiteral("差额合计%1元，确定保存本班交班结算吗？保存后不能修改。").arg(yuanText(difference))))
        return;

    QString closedAt;
    try {
        closedAt = books::saveShiftClose(m_desk.store(), close, m_desk.cashPoint());
    } catch (const books::CloseRefused &e) {
        kit::info(this, e.message());
        load();
        return;
    }
    // The saved counts replace m_methods, so the receipt prints them.
    m_methods = close.methods;
    m_save->setEnabled(false);
    m_state->setText(QStringLiteral("已于%1交班结算。").arg(closedAt));
    if (kit::ask(this, QStringLiteral("是否打印交班结算单?"))) {
        // The paper is 57 mm wide and grows 6 mm per method: three methods give a page 57 by 78
        // mm, with 3 mm margins at top and bottom.
        const QPageLayout paper(QPageSize(QSizeF(57, 60 + 6 * m_methods.size()), QPageSize::Millimeter),
                                QPageLayout::Portrait, QMarginsF(0, 3, 0, 3), QPageLayout::Millimeter);
        // The dialog is accepted whatever the print outcome, because the shift close is already
        // stored.
        switch (kit::printOnDefaultPrinter(paper, [&](kit::PageRenderer &page) { drawReceipt(page, closedAt); })) {
        case kit::PrintOutcome::Printed:
            break;
        case kit::PrintOutcome::NoPrinter:
            kit::info(this, QStringLiteral("没有找到默认打印机，交班结算单没有打印。交班结算已经保存。"));
            break;
        case kit::PrintOutcome::Failed:
            kit::info(this, QStringLiteral("默认打印机无法打印，交班结算单没有打印。交班结算已经保存。"));
            break;
        }
    }
    accept();
}

void Tfjbjs::drawReceipt(kit::PageRenderer &page, const QString &closedAt) const
{
    const kit::TextStyle small = kit::TextStyle::small();
    // y moves down the page: 7 after the title, 4.5 per text row and 1 after each rule.
    double y = 0;
    page.text(0, y, QStringLiteral("交班结算单"), kit::TextStyle::large().centredIn(48));
    y += 7;
    for (const QString &line : {QStringLiteral("收银员：") + m_desk.operatorName(),
                                QStringLiteral("收银点：") + m_desk.cashPoint(),
                                QStringLiteral("班次开始：") + store::receiptTime(m_shiftStart),
                                QStringLiteral("结算时间：") + store::receiptTime(closedAt)}) {
        page.text(0, y, line, small);
        y += 4.5;
    }
    page.rule(0, y, 48);
    y += 1;
    page.text(0, y, QStringLiteral("付款方式"), small);
    // Columns start at 14, 25 and 36 and right-align in widths of 11, 11 and 12, so they end at
    // 25, 36 and 48, the same width the rules span.
    page.text(14, y, QStringLiteral("应收"), kit::TextStyle::small().rightIn(11));
    page.text(25, y, QStringLiteral("实收"), kit::TextStyle::small().rightIn(11));
    page.text(36, y, QStringLiteral("差额"), kit::TextStyle::small().rightIn(12));
    y += 4.5;
    store::Cents e = 0, c = 0;
    for (const books::MethodSum &m : m_methods) {
        page.text(0, y, m.method, small);
        page.text(14, y, yuanText(m.expected), kit::TextStyle::small().rightIn(11));
        page.text(25, y, yuanText(m.counted), kit::TextStyle::small().rightIn(11));
        page.text(36, y, yuanText(m.difference()), kit::TextStyle::small().rightIn(12));
        e += m.expected;
        c += m.counted;
        y += 4.5;
    }
    page.rule(0, y, 48);
    y += 1;
    page.text(0, y, QStringLiteral("合计"), small);
    page.text(14, y, yuanText(e), kit::TextStyle::small().rightIn(11));
    page.text(25, y, yuanText(c), kit::TextStyle::small().rightIn(11));
    // The totals are summed here from m_methods rather than read from the screen labels.
    page.text(36, y, yuanText(c - e), kit::TextStyle::small().rightIn(12));
    y += 6;
    page.text(0, y, QStringLiteral("收银员签字："), small);
}

} // namespace frontdesk
