/*
 * Draws pages in millimetre coordinates and uses this to preview, print and paginate tables.
 * PageRenderer wraps a QPainter on a paint device. It turns millimetre positions, taken relative
 * to a settable origin, into device pixels using the device's logical DPI. The print helpers hand
 * a renderer to a drawing callback, either on the default printer or inside a preview dialog.
 * drawSource lays a table out in proportional columns, reads its rows in slices, breaks pages and
 * repeats the header row on each page. previewGrid estimates the page count first, asks before
 * huge previews, shows progress for long lists and reports rows that could not be read.
 */
#include "kit/printing.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "kit/numbers.h"
#include "progress.h"
#include "store/errors.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTimer>

#include <memory>
#include <numeric>

namespace kit {

// Owns a painter begun on the device. Dividing DPI by 25.4 mm per inch gives pixels per
// millimetre, e.g. 1200 dpi gives about 47.24 px/mm.
PageRenderer::PageRenderer(QPaintDevice* device)
    : own_(std::make_unique<QPainter>(device)), painter_(own_.get()), device_(device),
      pxPerMmX_(device->logicalDpiX() / 25.4), pxPerMmY_(device->logicalDpiY() / 25.4)
{
}

// Borrows the caller's painter, so the destructor leaves it running.
PageRenderer::PageRenderer(QPainter* painter)
    : painter_(painter), device_(painter->device()), pxPerMmX_(device_->logicalDpiX() / 25.4),
      pxPerMmY_(device_->logicalDpiY() / 25.4)
{
}

PageRenderer::~PageRenderer()
{
    // Only a painter this object created is ended here; a borrowed one stays the caller's to end.
    if (own_ && own_->isActive())
        own_->end();
}

bool PageRenderer::isActive() const { return painter_->isActive(); }

void PageRenderer::setOrigin(double xMm, double yMm)
{
    originX_ = xMm;
    originY_ = yMm;
}

QPointF PageRenderer::at(double xMm, double yMm) const
{
    // The origin is added before scaling. For example, origin (10, 5) and at(2, 3) at 10 px/mm
    // give (120, 80) pixels.
    return {(originX_ + xMm) * pxPerMmX_, (originY_ + yMm) * pxPerMmY_};
}

QFont PageRenderer::font(const TextStyle& style) const
{
    QFont f;
    f.setFamilies(style.families);
    f.setPointSizeF(style.pointSize);
    f.setBold(style.bold);
    // Binding the font to the device makes its metrics match that device's resolution rather than
    // the screen's.
    return QFont(f, device_);
}

double PageRenderer::lineHeight(const TextStyle& style) const
{
    return QFontMetricsF(font(style), device_).height() / pxPerMmY_;
}

double PageRenderer::textWidth(const QString& text, const TextStyle& style) const
{
    return QFontMetricsF(font(style), device_).horizontalAdvance(text) / pxPerMmX_;
}

void PageRenderer::text(double xMm, double yMm, const QString& text, const TextStyle& style)
{
    const QFont f = font(style);
    const QFontMetricsF metrics(f, device_);
    const double advance = metrics.horizontalAdvance(text);
    const QPointF topLeft = at(xMm, yMm);
    // The box's top is at y; the baseline one ascent of the font below it.
    double left = topLeft.x();
    // Alignment applies only inside a box of positive width. With a 200 px box and 80 px of text,
    // centring shifts the text by 60 px and right alignment by 120 px. Text wider than the box
    // gets a negative shift and starts left of x.
    if (style.widthMm > 0) {
        const double width = style.widthMm * pxPerMmX_;
        if (style.alignment & Qt::AlignHCenter)
            left += (width - advance) / 2;
        else if (style.alignment & Qt::AlignRight)
            left += width - advance;
    }
    // Saving and restoring keeps the font and pen from leaking into the caller's later drawing.
    painter_->save();
    painter_->setFont(f);
    painter_->setPen(Qt::black);
    painter_->drawText(QPointF(left, topLeft.y() + metrics.ascent()), text);
    painter_->restore();
}

void PageRenderer::rule(double xMm, double yMm, double lengthMm, double thicknessMm)
{
    const QPointF p = at(xMm, yMm);
    // The thickness is kept to at least one device pixel so a hairline still shows.
    painter_->fillRect(QRectF(p, QSizeF(lengthMm * pxPerMmX_, std::max(1.0, thicknessMm * pxPerMmY_))),
                       Qt::black);
}

void PageRenderer::verticalRule(double xMm, double yMm, double lengthMm, double thicknessMm)
{
    const QPointF p = at(xMm, yMm);
    painter_->fillRect(QRectF(p, QSizeF(std::max(1.0, thicknessMm * pxPerMmX_), lengthMm * pxPerMmY_)),
                       Qt::black);
}

void PageRenderer::band(double xMm, double yMm, double widthMm, double heightMm, const QColor& fill,
                        bool frame)
{
    const QRectF r(at(xMm, yMm), QSizeF(widthMm * pxPerMmX_, heightMm * pxPerMmY_));
    if (fill.isValid())
        painter_->fillRect(r, fill);
    if (frame) {
        rule(xMm, yMm, widthMm);
        // The bottom and right lines are pulled 0.2 mm inside the far edges so they fall within
        // the band.
        rule(xMm, yMm + heightMm - 0.2, widthMm);
        verticalRule(xMm, yMm, heightMm);
        verticalRule(xMm + widthMm - 0.2, yMm, heightMm);
    }
}

bool PageRenderer::newPage()
{
    // Only paged devices such as printers can start a page; any other device gets false and
    // drawing continues on the same surface.
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(device_))
        return paged->newPage();
    return false;
}

bool defaultPrinterAvailable() { return !QPrinterInfo::defaultPrinter().isNull(); }

PrintOutcome printOnDefaultPrinter(const QPageLayout& layout,
                                   const std::function<void(PageRenderer&)>& draw)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return PrintOutcome::NoPrinter;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setPageLayout(layout);
    printer.setCopyCount(1);
    PageRenderer page(&printer);
    // If the painter could not begin on the printer, nothing is drawn.
    if (!page.isActive())
        return PrintOutcome::Failed;
    draw(page);
    // Ending the painter finishes the job, and its result decides between Printed and Failed.
    return page.painter()->end() ? PrintOutcome::Printed : PrintOutcome::Failed;
}

namespace {

// The preview; `draw` returns false when the pages could not be drawn: the
// preview then closes at once, before anything can be printed from it.
void previewChecked(QWidget* parent, const QPageLayout& layout, const std::function<bool(PageRenderer&)>& draw,
                    const QString& windowTitle)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    QPrintPreviewDialog dialog(&printer, parent);
    if (!windowTitle.isEmpty())
        dialog.setWindowTitle(windowTitle);
    // The preview may ask for the pages more than once; each request draws them anew.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        bool drawn = true;
        {
            PageRenderer page(target);
            if (page.isActive())
                drawn = draw(page);
        }
        if (!drawn)
            QTimer::singleShot(0, &dialog, &QDialog::reject);
    });
    openModal(&dialog);
}

}  // namespace

void previewPages(QWidget* parent, const QPageLayout& layout,
                  const std::function<void(PageRenderer&)>& draw, const QString& windowTitle)
{
    // Plain drawings cannot fail, so they always report success.
    previewChecked(parent, layout, [&](PageRenderer& page) {
        draw(page);
        return true;
    }, windowTitle);
}

void drawTable(PageRenderer& page, const QRectF& area, const Table& table, const QString& title)
{
    drawSource(page, area, TableSource::of(table), title);
}

namespace {

TextStyle cellStyle() { return {}; }

TextStyle titleStyle(double width)
{
    TextStyle s;
    s.pointSize = 14;
    s.bold = true;
    s.alignment = Qt::AlignHCenter;
    s.widthMm = width;
    return s;
}

}  // namespace

bool drawSource(PageRenderer& page, const QRectF& area, const TableSource& table, const QString& title,
                const std::function<bool(int rowsDrawn)>& progress)
{
    // A table without captions draws nothing and counts as done.
    const int columns = int(table.captions.size());
    if (columns == 0)
        return true;
    TextStyle headStyle;
    headStyle.bold = true;

    // Column edges in millimetres, in proportion to the widths on screen.
    QList<double> weights;
    for (int c = 0; c < columns; ++c)
        weights << std::max(1, table.widths.value(c, 100));
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    QList<double> left{area.left()};
    for (int c = 0; c < columns; ++c)
        left << left.last() + area.width() * weights[c] / total;

    const double pad = 1.0;
    // A row is one line of the cell font plus 1 mm of padding above and below.
    const double rowHeight = page.lineHeight(cellStyle()) + 2 * pad;
    double y = area.top();
    if (!title.isEmpty()) {
        page.text(area.left(), y, title, titleStyle(area.width()));
        y += page.lineHeight(titleStyle(area.width())) + 3;
    }

    const QFont cellFont = page.font(cellStyle());
    // These metrics are taken on the painter's device, so elision widths in pixels match what is
    // drawn.
    const QFontMetricsF metrics(cellFont, page.painter()->device());
    auto fitted = [&](const QString& s, int c) {
        const double width = (left[c + 1] - left[c] - 2 * pad) * page.pixelsPerMmX();
        return metrics.elidedText(s, Qt::ElideRight, width);
    };
    auto drawRow = [&](const QList<QVariant>& cells, bool head) {
        page.rule(area.left(), y, area.width());
        page.rule(area.left(), y + rowHeight, area.width());
        // Each row draws columns + 1 vertical rules, one for every edge, including both outer
        // ones.
        for (int c = 0; c <= columns; ++c)
            page.verticalRule(left[c], y, rowHeight);
        for (int c = 0; c < columns; ++c) {
            QVariant v = cells.value(c);
            if (!head && table.yesNo.value(c))
                v = yesNoText(v);
            // Values that cellNumber accepts and that are not strings are right-aligned within the
            // cell's inner width.
            const bool number = !head && cellNumber(v) && v.typeId() != QMetaType::QString;
            TextStyle s = head ? headStyle : cellStyle();
            if (number)
                s.rightIn(left[c + 1] - left[c] - 2 * pad);
            page.text(left[c] + pad, y + pad, fitted(cellText(v), c), s);
        }
        y += rowHeight;
    };
    QList<QVariant> captions;
    for (const QString& caption : table.captions)
        captions << caption;
    drawRow(captions, true);
    constexpr int slice = 1000;
    // Rows are read 1000 at a time, and progress gets the rows done so far, capped at rowCount.
    // For example, 2500 rows report 1000, 2000 and 2500. A false answer stops drawing and returns
    // false.
    for (int first = 0; first < table.rowCount; first += slice) {
        for (const QVariantList& row : table.rows(first, slice)) {
            // When the next row would cross the bottom, a new page starts at the top without the
            // title, and the header row is repeated.
            if (y + rowHeight > area.bottom()) {
                page.newPage();
                y = area.top();
                drawRow(captions, true);
            }
            drawRow(row, false);
        }
        if (progress && !progress(std::min(table.rowCount, first + slice)))
            return false;
    }
    return true;
}

int estimatedPages(const TableSource& table, const QSizeF& areaMm, bool withTitle)
{
    // The cell font's line height on a 1200 dpi printer, in millimetres.
    QFont f;
    f.setFamilies(cellStyle().families);
    f.setPointSizeF(cellStyle().pointSize);
    // The 2 mm added here matches the two 1 mm paddings of a drawn row.
    const double line = QFontMetricsF(f).height() / QFontMetricsF(f).fontDpi() * 25.4 + 2.0;
    const double first = areaMm.height() - (withTitle ? 10.0 : 0.0);
    // One row of each page is taken by the header; the title takes 10 mm off the first page only.
    const int perPage = std::max(1, int(areaMm.height() / line) - 1);
    const int onFirst = std::max(1, int(first / line) - 1);
    if (table.rowCount <= onFirst)
        return 1;
    // This is a ceiling division over the rows after the first page. For example, 130 rows with 40
    // on the first page and 45 per page give 1 + (90 + 44) / 45 = 3 pages.
    return 1 + (table.rowCount - onFirst + perPage - 1) / perPage;
}

void previewGrid(QWidget* parent, const DataGrid& grid, const QString& title)
{
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                         QPageLayout::Millimeter);
    const TableSource table = grid.source();
    const QSizeF size = a4.paintRect(QPageLayout::Millimeter).size();
    // A preview keeps every page: a list of thousands of pages is asked
    // about first, and its pages are drawn with progress and a cancel button.
    const int pages = estimatedPages(table, size, !title.isEmpty());
    // Declining the question returns before any preview opens.
    if (pages > kPagesWithoutAsking && !ask(parent, QStringLiteral("共%1页，是否继续？").arg(pages)))
        return;
    QString unread;
    previewChecked(parent, a4, [&](PageRenderer& page) {
        std::unique_ptr<QProgressDialog> dialog;
        std::function<bool(int)> progress;
        // A progress window is used only above 2000 rows. It is made anew for each paint request
        // and closed when the callback returns.
        if (table.rowCount > 2000) {
            dialog = detail::progressWindow(parent, QStringLiteral("正在生成打印预览……"), table.rowCount);
            progress = [&](int done) { return detail::stepProgress(*dialog, done); };
        }
        try {
            drawSource(page, QRectF(QPointF(0, 0), size), table, title, progress);
            return true;
        } catch (const store::Error& e) {
            // A list not wholly read is neither previewed nor printed.
            qWarning("print: %s", qPrintable(e.message()));
            // A database error gets a fixed text asking to re-query; any other store error shows
            // its own message.
            unread = dynamic_cast<const store::DbError*>(&e)
                ? QStringLiteral("列表中有些行未能从数据库读取，请稍后重新查询。")
                : e.message();
            return false;
        }
    }, title);
    // `unread` is set only by the catch, so the message appears after the preview has closed
    // itself.
    if (!unread.isEmpty())
        info(parent, QStringLiteral("无法打印：%1").arg(unread));
}

}  // namespace kit
