#pragma once
// Pieces the back office's list screens share: the close picture at the top
// right and the row of buttons along the bottom.
#include <QList>

class QHBoxLayout;
class QPushButton;
class QToolButton;

namespace backdesk {

// The picture at the top right of a screen: it presses the return button.
QToolButton *closePicture(QPushButton *returnButton);
// The buttons at the right of a row; Enter never presses them by accident.
QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons);

} // namespace backdesk
