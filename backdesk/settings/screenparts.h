#pragma once
// Pieces the settings screens share: their window kind, their header lines,
// a list filled from query rows and the yes/no text of a list cell.
#include "signin/accounts.h"

#include <QList>
#include <QSqlRecord>
#include <QStringList>

#include <functional>

class QDialog;
class QVBoxLayout;
class QWidget;

namespace kit {
class DataGrid;
}

namespace backdesk::settings {

// A fixed-size window that stays on top of the main screen.
void makeFixedOnTop(QDialog *dialog, const QString &caption, const QString &objectName);

// The header: one label per line.
QVBoxLayout *headerLines(const QStringList &lines);

// Fills the list with the rows (every field of the first row is kept, shown
// or not) and puts the cursor on the row whose id is keepId, else on the
// first row. The yes/no fields named are shown as "是" and "否" (no code
// reads them back from the list). Signals of the list are not blocked.
void fillList(kit::DataGrid *list, const QList<QSqlRecord> &rows, qint64 keepId = -1,
              const QStringList &yesNoFields = {});

// The id of the row under the list's cursor, -1 when there is none.
qint64 currentId(const kit::DataGrid *list);

// A yes/no column as the lists show it.
QString yesNoText(const QVariant &value);

// The texts of deleting a list row.
struct DeleteTexts {
    QString nameField;      // the list field that names the row
    QString questionPrefix; // "确定要删除收银点" + name + "吗？"
    QString builtIn;        // refusal of a built-in row; empty when rows have no such flag
    QString gone;           // the row was deleted at another workstation
};

// Deletes the row under the list's cursor: a built-in row (系统内定) is
// refused before the question; on Yes, remove runs and "删除成功！" (or why
// not) is shown. Returns whether it ran remove: only then has the caller
// to re-read its list (after No the list and its cursor stay as they are).
bool deleteCurrentRow(QWidget *screen, const kit::DataGrid *list, const DeleteTexts &texts,
                      const std::function<signin::Change(qint64)> &remove);

} // namespace backdesk::settings
