#pragma once
// TFjbjslb: the list of shift closes: per close and payment method what the
// journal said was taken, what was counted and the difference, for a period,
// a cashier and a cash point; exported like every list.
#include "context.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace kit {
class DataGrid;
class DateEdit;
} // namespace kit

namespace backdesk {

class TFjbjslb : public QDialog {
    Q_OBJECT
public:
    explicit TFjbjslb(Context &context, QWidget *parent = nullptr);

    kit::DateEdit *fromDate() const { return m_from; }
    kit::DateEdit *toDate() const { return m_to; }
    QComboBox *cashiers() const { return m_cashier; }
    QComboBox *cashPoints() const { return m_cashPoint; }
    kit::DataGrid *grid() const { return m_grid; }
    QPushButton *exportButton() const { return m_export; }

    // 查询(F1): the closes of the chosen period, cashier and cash point.
    void run();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Context &m_context;
    kit::DateEdit *m_from;
    kit::DateEdit *m_to;
    QComboBox *m_cashier;
    QComboBox *m_cashPoint;
    kit::DataGrid *m_grid;
    QPushButton *m_query;
    QPushButton *m_export;
    QPushButton *m_return;
};

} // namespace backdesk
