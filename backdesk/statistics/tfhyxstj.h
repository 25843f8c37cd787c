#pragma once
// TFhyxstj: the collection statistics: the money taken in the shift period
// per payment method (for one cashier and one bill type, or all), as a list
// and a bar chart, printed as the shift report and exported.
#include "context.h"
#include "statistics/tfskbb.h"

#include <QDialog>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;

namespace kit {
class DataGrid;
}

namespace backdesk {

struct CountedRows;

class TFhyxstj : public QDialog {
    Q_OBJECT
public:
    explicit TFhyxstj(Context &context, QWidget *parent = nullptr);
    ~TFhyxstj() override;

    QComboBox *cashiers() const { return m_cashier; }
    QComboBox *billTypes() const { return m_billType; }
    kit::DataGrid *grid() const { return m_grid; }
    QChartView *chartView() const { return m_chartView; }
    QPushButton *queryButton() const { return m_query; }
    QPushButton *reportButton() const { return m_report; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *returnButton() const { return m_return; }
    TFskbb &report() { return m_shiftReport; }
    // The bars of the chart: label and value, left to right.
    QList<QPair<QString, double>> bars() const;

    // 开始查询(F1): all cashiers and bill types.
    void runAll();
    // A change of either list: the chosen cashier and bill type.
    void runChosen();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showTotals(const QList<MethodTotal> &totals, const CountedRows &counted);

    Context &m_context;
    TFskbb m_shiftReport;
    bool m_filling = false;
    QComboBox *m_cashier;
    QComboBox *m_billType;
    kit::DataGrid *m_grid;
    QChartView *m_chartView;
    QLabel *m_countedNote;
    QPushButton *m_query;
    QPushButton *m_report;
    QPushButton *m_export;
    QPushButton *m_return;
};

} // namespace backdesk
