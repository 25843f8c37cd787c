#include "statistics/tfskbb.h"

#include "kit/printing.h"
#include "store/money.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace backdesk {

namespace {

const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                     QPageLayout::Millimeter);

} // namespace

TFskbb::TFskbb(Context &context) : m_context(context) {}

void TFskbb::load()
{
    m_title = shiftReportTitle(m_context.session.store);
    m_from = store::dateTimeText(m_context.shiftFrom);
    m_to = store::dateTimeText(m_context.shiftTo);
    m_rows = collectionTotals(m_context.session.store, m_from, m_to);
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
    for (const MethodTotal &r : m_rows) {
        if (y + rowHeight > bottom) {
            // More methods than a page holds: the table goes on overleaf.
            page.newPage();
            y = 0;
            drawRow(headings, head);
        }
        const QString amount = store::moneyText(r.cents);
        drawRow({r.method, amount, amount}, line);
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
    pdf.setResolution(300);
    kit::PageRenderer page(&pdf);
    if (!page.isActive())
        return false;
    draw(page);
    return page.painter()->end();
}

} // namespace backdesk
