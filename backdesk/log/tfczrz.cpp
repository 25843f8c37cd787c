/*
 * Shows the whole operation log in a paged grid inside a maximisable dialog, with export and
 * return buttons. The grid gets its statement from operationLogStatement. The statement is set
 * again each time the program shows the dialog, but not when the window system reshows it. The
 * return button rejects the dialog. The header's close picture is connected to that button.
 * Escape, Enter and any printable key also end in a click on it, through an event filter on the
 * dialog and on its children.
 */
#include "log/tfczrz.h"
#include "log/logops.h"
#include "listparts.h"

#include "kit/datagrid.h"
#include "kit/export.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/store.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace backdesk {

TFczrz::TFczrz(Context &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), m_context(context)
{
    setObjectName(QStringLiteral("TFczrz"));
    setWindowTitle(QStringLiteral("操作日志"));

    m_grid = new kit::DataGrid;
    m_grid->setColumns({
        {QStringLiteral("事件类型"), QStringLiteral("事件类型")},
        {QStringLiteral("操作时间"), QStringLiteral("操作时间")},
        {QStringLiteral("事件描述"), QStringLiteral("事件描述")},
        {QStringLiteral("用户"), QStringLiteral("用户")},
        {QStringLiteral("收银点"), QStringLiteral("计算机")},
    });
    auto *tabs = new QTabWidget;
    tabs->addTab(m_grid, QStringLiteral("操作日志"));

    m_export = new QPushButton(QStringLiteral("导出EXECL"));
    m_return = new QPushButton(QStringLiteral("返回  "));
    auto *header = new QHBoxLayout;
    header->addStretch();
    header->addWidget(closePicture(m_return));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttonRow({m_export, m_return}));
    resize(900, 560);

    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_export, &QPushButton::clicked, this, [this] {
        kit::guard(this, [this] { kit::exportGrid(this, *m_grid, kit::dated(QStringLiteral("操作日志"))); });
    });
    auto *keys = new kit::KeyRouter(this);
    keys->bindEscape(m_return);
    keys->bindClose(m_return);
    // Enter on the focused export button closes too, like every other key.
    keys->onEnter(m_export, m_return);
    // Any character key closes the screen, as 返回 does, wherever the focus
    // is: the header's close picture (where it is on opening), the list or a
    // button.
    installEventFilter(this);
    // The filter goes on each widget that exists at this point. Keys pressed in any of them reach
    // eventFilter before the focused widget sees them.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void TFczrz::reload()
{
    const PagedStatement st = operationLogStatement();
    // The statement's SQL, binds and key column are passed on to the grid, which reads them
    // through the session's store.
    m_grid->setStatement(m_context.session.store, {st.sql, st.binds, st.key});
}

void TFczrz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring from minimised, and
    // these keep the rows already loaded. Only shows that the program asks for read the log again.
    if (!event->spontaneous())
        kit::guard(this, [this] { reload(); });
}

bool TFczrz::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A key counts as a character when its text starts with a printable character. For
        // example, "a" and the space bar count. Arrows give empty text and Tab gives an
        // unprintable one, so those keys pass through.
        const bool character = !key->text().isEmpty() && key->text().at(0).isPrint();
        if (character || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || key->key() == Qt::Key_Escape) {
            m_return->click();
            // Returning true consumes the key, so the focused widget never receives it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace backdesk
