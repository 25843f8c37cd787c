#pragma once
// The statement of a list the grid reads a page at a time, as the back
// office's operations give it to its screens: a select ending in the list's
// own order (written out, so every engine gives the same; the grid's title
// click orders the rows anew), its values bound by name and a result column
// unique per row that the grid pages by.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace backdesk {

struct PagedStatement {
    QString sql;
    QList<QPair<QString, QVariant>> binds;
    QString key;
};

} // namespace backdesk
