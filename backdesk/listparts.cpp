/*
 * Builds two widgets that the list screens share. One is a flat close picture whose click is
 * passed on to the screen's return button. The other is a row that pushes its buttons to the
 * right.
 */
#include "listparts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace backdesk {

QToolButton *closePicture(QPushButton *returnButton)
{
    auto *close = new QToolButton;
    close->setIcon(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(QStringLiteral("返回"));
    close->setAccessibleName(QStringLiteral("返回"));
    close->setAutoRaise(true);
    // The picture calls click() on the return button, so it runs whatever that button is connected
    // to. Qt drops this connection if the return button is destroyed.
    QObject::connect(close, &QToolButton::clicked, returnButton, &QPushButton::click);
    return close;
}

QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons) {
        // A button with autoDefault off never becomes the dialog's default button, which is the
        // one Enter presses.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    return row;
}

} // namespace backdesk
