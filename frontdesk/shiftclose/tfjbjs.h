#pragma once
// Tfjbjs: the counted shift close. Per payment method it shows what this
// cashier's journal rows at this cash point say was taken since the shift
// start, takes what was counted in the drawer and shows the difference per
// method and in total; 保存 stores the close once per shift and offers a
// receipt.
#include "books/shiftcloseops.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;

namespace kit {
class MoneyEdit;
class PageRenderer;
} // namespace kit

namespace frontdesk {

class MemberDesk;

class Tfjbjs : public QDialog {
    Q_OBJECT
public:
    explicit Tfjbjs(MemberDesk &desk, QWidget *parent = nullptr);

    // Reads the shift's sums again (also done on showing).
    void load();
    // 保存: checks the counted fields, asks, saves, offers the receipt.
    void save();

    QString shiftStart() const { return m_shiftStart; }
    const QList<books::MethodSum> &methods() const { return m_methods; }
    // The counted field of a payment method (null when not listed).
    kit::MoneyEdit *countedField(const QString &method) const;
    QString differenceText(const QString &method) const;
    QString totalDifferenceText() const;
    QLineEdit *remark() const { return m_remark; }
    QPushButton *saveButton() const { return m_save; }
    // Draws the shift-close receipt (57 mm wide).
    void drawReceipt(kit::PageRenderer &page, const QString &closedAt) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateDifferences();

    struct Line {
        QLabel *expected;
        kit::MoneyEdit *counted;
        QLabel *difference;
    };
    MemberDesk &m_desk;
    QString m_shiftStart;
    QString m_until;
    QList<books::MethodSum> m_methods;
    QList<Line> m_lines;
    QWidget *m_table;
    QGridLayout *m_grid;
    QLabel *m_heading;
    QLabel *m_totalExpected;
    QLabel *m_totalCounted;
    QLabel *m_totalDifference;
    QLabel *m_state;
    QLineEdit *m_remark;
    QPushButton *m_save;
    QPushButton *m_refresh;
    QPushButton *m_return;
};

} // namespace frontdesk
