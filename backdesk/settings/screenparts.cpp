/*
 * Helpers shared by the settings screens: window setup, a stack of navy header labels, filling a
 * kit::DataGrid from query records, and a delete flow that checks the row, asks, runs the caller's
 * remove and reports its signin::Change. fillList and currentId both read each row's "id" field,
 * so a list filled here can hand its cursor's id to deleteCurrentRow's remove.
 */
#include "screenparts.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "store/query.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace backdesk::settings {

void makeFixedOnTop(QDialog *dialog, const QString &caption, const QString &objectName)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint
                           | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setWindowTitle(caption);
    dialog->setObjectName(objectName);
}

QVBoxLayout *headerLines(const QStringList &lines)
{
    auto *box = new QVBoxLayout;
    for (const QString &line : lines) {
        auto *l = new QLabel(line);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));
        l->setPalette(p);
        box->addWidget(l);
    }
    return box;
}

void fillList(kit::DataGrid *list, const QList<QSqlRecord> &rows, qint64 keepId, const QStringList &yesNoFields)
{
    // Field names come from the first record. With no rows, the grid's existing column fields are
    // reused, so an empty result still keeps its titles.
    QStringList fields;
    if (!rows.isEmpty())
        for (int i = 0; i < rows.first().count(); ++i)
            fields << rows.first().fieldName(i);
    else
        for (const kit::Column &c : list->model()->columns())
            fields << c.field;
    QList<QVariantList> values;
    int at = 0;
    for (const QSqlRecord &r : rows) {
        QVariantList v;
        for (int i = 0; i < r.count(); ++i)
            v << (yesNoFields.contains(r.fieldName(i)) ? QVariant(yesNoText(r.value(i))) : r.value(i));
        // When keepId is -1 or matches no row, at stays 0 and the first row gets the cursor. When
        // several rows share the id, the last match wins.
        if (keepId >= 0 && r.value(QStringLiteral("id")).toLongLong() == keepId)
            at = int(values.size());
        values << v;
    }
    list->setRows(fields, values);
    if (!values.isEmpty())
        list->setCurrentRow(at);
}

qint64 currentId(const kit::DataGrid *list)
{
    const auto row = list->current();
    return row ? row->value(QStringLiteral("id")).toLongLong() : -1;
}

QString yesNoText(const QVariant &value)
{
    return store::isTrue(value) ? QStringLiteral("是") : QStringLiteral("否");
}

bool deleteCurrentRow(QWidget *screen, const kit::DataGrid *list, const DeleteTexts &texts,
                      const std::function<signin::Change(qint64)> &remove)
{
    const auto row = list->current();
    if (!row)
        return false;
    const qint64 id = row->value(QStringLiteral("id")).toLongLong();
    // The built-in check runs only when texts.builtIn is set, so lists without a 系统内定 field are
    // never read for it.
    if (!texts.builtIn.isEmpty() && store::isTrue(row->value(QStringLiteral("系统内定")))) {
        kit::info(screen, texts.builtIn);
        return false;
    }
    if (!kit::ask(screen, texts.questionPrefix + row->text(texts.nameField) + QStringLiteral("吗？")))
        return false;
    kit::guard(screen, [&] {
        // Done gets the success text and BuiltIn the refusal. Every other outcome, such as
        // Missing, shows texts.gone.
        switch (remove(id)) {
        case signin::Change::Done:
            kit::info(screen, QStringLiteral("删除成功！"));
            break;
        case signin::Change::BuiltIn:
            kit::info(screen, texts.builtIn);
            break;
        default:
            kit::info(screen, texts.gone);
            break;
        }
    });
    return true;
}

} // namespace backdesk::settings
