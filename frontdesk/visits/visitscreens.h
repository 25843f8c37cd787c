#pragma once
// The return-visit screens: a new visit ("添加回访", Tftjhf) and the change
// of one ("修改回访记录", Tfxghfjl). Both carry the same fields and hints;
// both are shown modally.
#include "desk.h"

#include <QDialog>

class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace frontdesk {

// The fields both screens carry.
class VisitScreen : public QDialog {
    Q_OBJECT
public:
    QLineEdit *nameField() const { return name_; }
    QDateTimeEdit *visitedField() const { return visited_; }
    QPlainTextEdit *contentField() const { return content_; }
    QLineEdit *attitudeField() const { return attitude_; }
    QLineEdit *visitorField() const { return visitor_; }
    QDateTimeEdit *nextField() const { return next_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *backButton() const { return back_; }

protected:
    VisitScreen(MemberDesk &desk, const QString &title, bool nameReadOnly, QWidget *parent);

    MemberDesk &desk_;
    QLineEdit *name_;
    QDateTimeEdit *visited_;
    QPlainTextEdit *content_;
    QLineEdit *attitude_;
    QLineEdit *visitor_;
    QDateTimeEdit *next_;
    QPushButton *ok_;
    QPushButton *back_;
};

// A new visit of the card in the member screen's card-number field.
class Tftjhf : public VisitScreen {
    Q_OBJECT
public:
    explicit Tftjhf(MemberDesk &desk, QWidget *parent = nullptr);
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void back();
    void clearTexts();
    QString card_;
};

// The change of one visit, chosen in the visit list.
class Tfxghfjl : public VisitScreen {
    Q_OBJECT
public:
    explicit Tfxghfjl(MemberDesk &desk, QWidget *parent = nullptr);
    // Reads visit `id` into the fields and shows the screen modally. A visit
    // that is gone or whose times cannot be read is reported instead.
    void open(const QString &id);
    void confirm();

private:
    QString id_;
};

} // namespace frontdesk
