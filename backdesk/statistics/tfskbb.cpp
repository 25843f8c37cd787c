/*
 * Builds the shift report. load reads the shop's title, the context's shift period and the totals
 * of every cashier and bill type, joined with the counted sums of the shift closes. draw lays them
 * out in millimetres on A4 as a title, the period, a ruled table and a wrapped note, starting a
 * new page when one is full. preview and writePdf each call load first, so the output follows the
 * period at that moment.
 */
#include "statistics/tfskbb.h"

#include "books/shiftcloseops.h"
#include "kit/printing.h"
#include "store/money.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace backdesk {

namespace {

// Shared by the preview, the PDF and draw, which takes the table's width and the page's bottom
// from it.
const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                     QPageLayout::Millimeter);

// The text broken into lines no wider than width: after a "；" or "。"
// where one fits, else at the last character that fits.
QStringList wrapped(const kit::PageRenderer &page, const QString &text, const kit::TextStyle &style, double width)
{
    QStringList lines;
    QString line;
    qsizetype lastBreak = -1; // in line, just after the last "；" or "。"
    for (const QChar c : text) {
        line += c;
        // A single character wider than the width stays on a line of its own rather than giving an
        // empty line.
        if (page.textWidth(line, style) > width && line.size() > 1) {
            // Example, with room for three characters: in 甲；乙丙 the 丙 overflows while lastBreak is
            // 2, so 甲； becomes a line and 乙丙 goes on. In 甲乙丙丁, with no break, the cut falls before
            // the overflowing character: 甲乙丙, then 丁.
            const qsizetype cut = lastBreak > 0 ? lastBreak : line.size() - 1;
            lines << line.left(cut);
            line = line.mid(cut);
            lastBreak = -1;
        }
        if (c == u'；' || c == u'。')
            lastBreak = line.size();
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

TFskbb::TFskbb(Context &context) : m_context(context) {}

void TFskbb::load()
{
    m_title = shiftReportTitle(m_context.session.store);
    m_from = store::dateTimeText(m_context.shiftFrom);
    m_to = store::dateTimeText(m_context.shiftTo);
    QList<QPair<QString, store::Cents>> receivable;
    for (const MethodTotal &t : collectionTotals(m_context.session.store, m_from, m_to))
        receivable.append({t.method, t.cents});
    const books::CountedTotals counted = books::countedTotals(m_context.session.store, m_from, m_to, receivable);
    m_rows.clear();
    for (const books::MethodTotals &m : counted.methods)
        m_rows.append({m.method, m.receivable, m.received});
    // false, as no bill type narrows these totals.
    m_note = books::countedNote(counted, false);
}

void TFskbb::draw(kit::PageRenderer &page) const
{
    const double width = a4.paintRect(QPageLayout::Millimeter).width(); // 190 mm
    kit::TextStyle title;
    title.pointSize = 18;
    title.bold = true;
    title.centredIn(width);
    page.text(0, 4, m_title, title);
    kit::TextStyle line;
    line.pointSize = 10.5;
    page.text(20, 20, QStringLiteral("开始时间：") + m_from, line);
    page.text(20, 27, QStringLiteral("终止时间：") + m_to, line);

    // The table: three equal columns, ruled, each cell centred.
    const double rowHeight = 8;
    const double column = width / 3;
    kit::TextStyle head = line;
    head.bold = true;
    double y = 38;
    auto drawRow = [&](const QStringList &cells, const kit::TextStyle &style) {
        page.rule(0, y, width);
        page.rule(0, y + rowHeight, width);
        for (int c = 0; c <= 3; ++c)
            page.verticalRule(std::min(c * column, width - 0.2), y, rowHeight);
        // Centres the text in the row: with a 4 mm line height the text starts 2 mm below the
        // rule.
        const double textTop = y + (rowHeight - page.lineHeight(style)) / 2;
        for (int c = 0; c < 3; ++c) {
            kit::TextStyle s = style;
            page.text(c * column, textTop, cells.value(c), s.centredIn(column));
        }
        y += rowHeight;
    };
    const QStringList headings{QStringLiteral("付款方式"), QStringLiteral("应收金额"), QStringLiteral("实收金额")};
    const double bottom = a4.paintRect(QPageLayout::Millimeter).height();
    drawRow(headings, head);
    for (const Row &r : m_rows) {
        // Rows are 8 mm high from 38 mm, on an area 277 mm high. The headings take 38 to 46 mm, so
        // 28 methods fit on the first page, and the 29th starts a new page under fresh headings.
        if (y + rowHeight > bottom) {
            // More methods than a page holds: the table goes on overleaf.
            page.newPage();
            y = 0;
            drawRow(headings, head);
        }
        drawRow({r.method, store::moneyText(r.receivable), store::moneyText(r.received)}, line);
    }

    // Below the table, wrapped to the page: where the received sums were
    // counted and which shifts were not closed.
    kit::TextStyle small;
    small.pointSize = 9;
    const double noteLine = page.lineHeight(small);
    y += 3;
    for (const QString &text : wrapped(page, m_note, small, width)) {
        if (y + noteLine > bottom) {
            page.newPage();
            y = 0;
        }
        page.text(0, y, text, small);
        y += noteLine;
    }
}

void TFskbb::preview(QWidget *parent)
{
    load();
    kit::previewPages(parent, a4, [this](kit::PageRenderer &page) { draw(page); }, QStringLiteral("收款报表"));
}

bool TFskbb::writePdf(const QString &path)
{
    load();
    QPdfWriter pdf(path);
    pdf.setPageLayout(a4);
    // Dots per inch of the PDF's drawing; the layout itself stays in millimetres.
    pdf.setResolution(300);
    kit::PageRenderer page(&pdf);
    if (!page.isActive())
        return false;
    draw(page);
    return page.painter()->end();
}

} // namespace backdesk
