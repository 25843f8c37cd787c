#pragma once
// TFyskye: balances owed: per card type and in total, the money on the
// stored-value cards and the uses on the count cards at the start and end of
// a period, with what came in and went out in it, worked out from the
// journal rows; printed on A4 and exported.
#include "context.h"

#include "books/balanceops.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kit {
class DataGrid;
class DateEdit;
} // namespace kit

namespace backdesk {

class TFyskye : public QDialog {
    Q_OBJECT
public:
    explicit TFyskye(Context &context, QWidget *parent = nullptr);

    kit::DateEdit *fromDate() const { return m_from; }
    kit::DateEdit *toDate() const { return m_to; }
    kit::DataGrid *grid() const { return m_grid; }
    QPushButton *queryButton() const { return m_query; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *exportButton() const { return m_export; }
    const books::BalanceReport &report() const { return m_report; }

    // 查询(F1): the figures of the chosen period.
    void run();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Context &m_context;
    books::BalanceReport m_report;
    kit::DateEdit *m_from;
    kit::DateEdit *m_to;
    kit::DataGrid *m_grid;
    QLabel *m_period;
    QPushButton *m_query;
    QPushButton *m_print;
    QPushButton *m_export;
    QPushButton *m_return;
};

} // namespace backdesk
