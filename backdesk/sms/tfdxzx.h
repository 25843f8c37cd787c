#pragma once
// 短信中心: the screen kept for managing text messages to members and
// customers. The shop has no way of sending messages yet, so the screen is a
// frame: its lists stay empty and its commands do nothing.
#include <QDialog>
#include <QHash>

class QListWidget;
class QPushButton;

namespace kit {
class DataGrid;
}

namespace backdesk {

class TFdxzx : public QDialog {
    Q_OBJECT
public:
    explicit TFdxzx(QWidget *parent = nullptr);

    QListWidget *boxes() const { return m_boxes; }
    kit::DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &caption) const { return m_buttons.value(caption); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QListWidget *m_boxes;
    kit::DataGrid *m_grid;
    QHash<QString, QPushButton *> m_buttons;
};

} // namespace backdesk
