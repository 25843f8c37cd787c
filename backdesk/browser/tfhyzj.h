#pragma once
// TFhyzj: the fund record of one member: every journal row of the card with
// totals, to print or export when a customer asks.
#include "context.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kit {
class DataGrid;
}

namespace backdesk {

class TFhyzj : public QDialog {
    Q_OBJECT
public:
    explicit TFhyzj(Context &context, QWidget *parent = nullptr);

    // Shows the member with this own number and name and reads his rows.
    void load(const QString &ownNumber, const QString &name);

    kit::DataGrid *grid() const { return m_grid; }
    QLabel *ownNumberLabel() const { return m_ownNumber; }
    QLabel *nameLabel() const { return m_name; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *returnButton() const { return m_return; }

private:
    Context &m_context;
    QString m_id;
    kit::DataGrid *m_grid;
    QLabel *m_ownNumber;
    QLabel *m_name;
    QPushButton *m_print;
    QPushButton *m_export;
    QPushButton *m_return;
};

} // namespace backdesk
