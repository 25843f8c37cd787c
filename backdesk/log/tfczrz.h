#pragma once
// TFczrz: the operation-log viewer: every row the two programs have written
// to the operation log, to read and export.
#include "context.h"

#include <QDialog>

class QPushButton;

namespace kit {
class DataGrid;
}

namespace backdesk {

class TFczrz : public QDialog {
    Q_OBJECT
public:
    explicit TFczrz(Context &context, QWidget *parent = nullptr);

    // Reads the log again (done each time the screen is shown).
    void reload();

    kit::DataGrid *grid() const { return m_grid; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *returnButton() const { return m_return; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Context &m_context;
    kit::DataGrid *m_grid;
    QPushButton *m_export;
    QPushButton *m_return;
};

} // namespace backdesk
