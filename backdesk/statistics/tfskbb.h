#pragma once
// TFskbb: the shift report: the shop's name, the shift period and the money
// taken per payment method, receivable and received (counted where the shift
// was closed), with a line saying which shifts were not closed, on A4 in
// millimetres, shown in a print preview.
#include "context.h"
#include "statistics/statisticsops.h"

#include <QList>
#include <QString>

class QWidget;

namespace kit {
class PageRenderer;
}

namespace backdesk {

class TFskbb {
public:
    explicit TFskbb(Context &context);

    // Reads the title and the totals of the shift period, all cashiers and
    // bill types, with the counted sums of the shifts closed in it.
    void load();
    // Draws the report on one page (A4 portrait, 10 mm margins).
    void draw(kit::PageRenderer &page) const;
    // Shows the report in a modal print preview.
    void preview(QWidget *parent);
    // Writes the report as a PDF file; false when the file cannot be written.
    bool writePdf(const QString &path);

    QString title() const { return m_title; }
    QString from() const { return m_from; }
    QString to() const { return m_to; }
    // Per payment method: the method, receivable and received in cents.
    struct Row {
        QString method;
        qint64 receivable = 0;
        qint64 received = 0;
    };
    const QList<Row> &rows() const { return m_rows; }
    // Where the received sums were counted and where not.
    QString note() const { return m_note; }

private:
    Context &m_context;
    QString m_title;
    QString m_from;
    QString m_to;
    QList<Row> m_rows;
    QString m_note;
};

} // namespace backdesk
