/*
 * Three Qt dialogs for the problem records and the handover note, built on the record functions.
 * TFwtjl lists the records and, at the front desk only, adds a tab for the handover note; it owns
 * one TFtjwt for adding a record and one TFwtcl for writing the later handling, and reloads its
 * grid whenever either emits saved. Each dialog routes Enter, Escape and closing through a
 * kit::KeyRouter, and every database call goes through kit::guard, whose false result stops the
 * action. Lengths are checked on screen with fitsLength before the record functions check them
 * again.
 */
#include "records/problemscreens.h"

#include "kit/datagrid.h"
#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/textforms.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace records {

namespace {

QLabel* hint(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #000080;"));
    return l;
}

QPushButton* plainButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    // With autoDefault off, a focused button does not become the dialog's default, so Enter is
    // handled only through the KeyRouter bindings.
    b->setAutoDefault(false);
    return b;
}

// The 确定 and 返回 buttons at the right of a row.
QHBoxLayout* okBackRow(QWidget* parent, QPushButton*& ok, QPushButton*& back)
{
    // ok and back are output parameters set to the new buttons; the returned row has no parent
    // until the caller adds it to a layout.
    auto* row = new QHBoxLayout;
    row->addStretch();
    ok = plainButton(QStringLiteral("确定"), parent);
    back = plainButton(QStringLiteral("返回"), parent);
    row->addWidget(ok);
    row->addWidget(back);
    return row;
}

QPlainTextEdit* textArea(QWidget* parent, int lines)
{
    auto* t = new QPlainTextEdit(parent);
    // Tab moves the focus instead of inserting a tab, so the form can be walked with the keyboard.
    t->setTabChangesFocus(true);
    // The height fits the given number of lines plus 12 pixels; with a line spacing of 16 and 3
    // lines, the area is 60 pixels high.
    t->setFixedHeight(t->fontMetrics().lineSpacing() * lines + 12);
    return t;
}

}  // namespace

// Shows tooLong's message, moves the focus to the field and returns false; returns true when the
// text fits.
bool fitsLength(QWidget* screen, QPlainTextEdit* field, int maxChars, const QString& caption)
{
    if (const auto message = tooLong(field->toPlainText(), maxChars, caption)) {
        kit::info(screen, *message);
        field->setFocus();
        return false;
    }
    return true;
}

// TFtjwt -----------------------------------------------------------------------

TFtjwt::TFtjwt(const signin::Session& session, Desk desk, QWidget* parent)
    : QDialog(parent), session_(session), desk_(desk)
{
    setWindowTitle(desk == Desk::Front ? QStringLiteral("问题记录") : QStringLiteral("添加问题记录"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(hint(QStringLiteral("在这里输入问题记录，如：客人投诉、软件故障等。"), this));
    auto* form = new QFormLayout;
    finder_ = new QLineEdit(this);
    kit::limitText(finder_, 20, QStringLiteral("发现者"));
    foundAt_ = new QDateTimeEdit(this);
    foundAt_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    foundAt_->setCalendarPopup(true);
    subject_ = textArea(this, 3);
    handling_ = textArea(this, 5);
    handler_ = new QLineEdit(this);
    kit::limitText(handler_, 20, QStringLiteral("处理人"));
    form->addRow(QStringLiteral("发现者"), finder_);
    form->addRow(QStringLiteral("发现时间"), foundAt_);
    form->addRow(QStringLiteral("问题主题（50个汉字）"), subject_);
    form->addRow(QStringLiteral("当时处理方法（100个汉字）"), handling_);
    form->addRow(QStringLiteral("处理者"), handler_);
    outer->addLayout(form);
    outer->addWidget(hint(QStringLiteral("请注意主题和处理方法的字数控制。"), this));
    outer->addLayout(okBackRow(this, ok_, back_));
    resize(460, 380);

    // Enter moves from the finder to the time, then from the time to the subject area; Enter in
    // the handler field presses 确定.
    auto* keys = new kit::KeyRouter(this);
    keys->setEnterOrder({finder_, foundAt_});
    keys->onEnter(foundAt_, [this] { subject_->setFocus(); });
    keys->onEnter(handler_, ok_);
    keys->bindEscape(back_);
    keys->bindClose(back_);
    connect(ok_, &QPushButton::clicked, this, &TFtjwt::confirm);
    connect(back_, &QPushButton::clicked, this, &QDialog::reject);
}

// The same dialog object is reused for each record, so every show refills both names with the
// signed-in user's name, sets the time to now and empties both text areas.
void TFtjwt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    finder_->setText(session_.current.name());
    handler_->setText(session_.current.name());
    foundAt_->setDateTime(QDateTime::currentDateTime());
    subject_->clear();
    handling_->clear();
    subject_->setFocus();
}

void TFtjwt::confirm()
{
    // An empty subject is refused only at the front desk; text made only of spaces counts as empty
    // here.
    if (desk_ == Desk::Front && subject_->toPlainText().trimmed().isEmpty()) {
        kit::info(this, QStringLiteral("问题主题不能为空！"));
        subject_->setFocus();
        return;
    }
    if (!fitsLength(this, subject_, subjectChars, QStringLiteral("问题主题")) ||
        !fitsLength(this, handling_, handlingChars, QStringLiteral("当时处理方法")))
        return;
    // The names are trimmed, but the subject and handling are passed as typed; the field order
    // follows Problem: finder, time, subject, handling, handler.
    const Problem p{finder_->text().trimmed(), foundAt_->dateTime(), subject_->toPlainText(),
                    handling_->toPlainText(), handler_->text().trimmed()};
    // When the save fails, the dialog stays open with everything still typed.
    if (!kit::guard(this, [&] { records::addProblem(session_.store, desk_, p, session_.current.name()); }))
        return;
    // saved is emitted after accept, so the list reloads once this dialog is hidden.
    accept();
    emit saved();
}

// TFwtcl -----------------------------------------------------------------------

TFwtcl::TFwtcl(const signin::Session& session, Desk desk, QWidget* parent) : QDialog(parent), session_(session)
{
    setWindowTitle(desk == Desk::Front ? QStringLiteral("问题处理") : QStringLiteral("问题处理操作"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    subject_ = textArea(this, 3);
    subject_->setReadOnly(true);  // the subject is shown, not written back
    later_ = textArea(this, 5);
    form->addRow(QStringLiteral("问题主题"), subject_);
    form->addRow(QStringLiteral("事后处理方法（100个汉字）"), later_);
    outer->addLayout(form);
    outer->addWidget(hint(QStringLiteral("在此操作问题的处理，以便下次遇到相同问题以作参考。"), this));
    outer->addLayout(okBackRow(this, ok_, back_));
    resize(460, 300);

    auto* keys = new kit::KeyRouter(this);
    keys->bindEscape(back_);
    keys->bindClose(back_);
    connect(ok_, &QPushButton::clicked, this, &TFwtcl::confirm);
    connect(back_, &QPushButton::clicked, this, &QDialog::reject);
}

// Loads the subject and later handling for id and returns false, with a message, when the record
// is gone or the read fails. id_ changes only on success, so confirm writes to the record last
// opened, and the caller shows the dialog only when this returns true.
bool TFwtcl::open(qint64 id)
{
    std::optional<QPair<QString, QString>> row;
    if (!kit::guard(this, [&] { row = problemSettlement(session_.store, id); }))
        return false;
    if (!row) {
        kit::info(this, QStringLiteral("该问题记录已不存在，请刷新列表！"));
        return false;
    }
    id_ = id;
    subject_->setPlainText(row->first);
    later_->setPlainText(row->second);
    later_->setFocus();
    return true;
}

void TFwtcl::confirm()
{
    if (!fitsLength(this, later_, handlingChars, QStringLiteral("事后处理方法")))
        return;
    bool found = false;
    if (!kit::guard(this, [&] { found = settleProblem(session_.store, id_, later_->toPlainText()); }))
        return;
    // A record that vanished is reported, yet the dialog still closes and emits saved, so the list
    // reloads without it.
    if (!found)
        kit::info(this, QStringLiteral("该问题记录已不存在，请刷新列表！"));
    accept();
    emit saved();
}

// TFwtjl -----------------------------------------------------------------------

TFwtjl::TFwtjl(const signin::Session& session, Desk desk, QWidget* parent)
    : QDialog(parent), session_(session), desk_(desk)
{
    setWindowTitle(QStringLiteral("问题记录"));
    auto* outer = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setFocusPolicy(Qt::NoFocus);

    // note_ is created only here, at the front desk; later code tests it for null to know whether
    // the note tab exists.
    if (desk == Desk::Front) {
        auto* notePage = new QWidget(tabs_);
        auto* nl = new QVBoxLayout(notePage);
        note_ = new QPlainTextEdit(notePage);
        nl->addWidget(note_, 1);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(makeButton(QStringLiteral("添加记录(&A)"), notePage));
        row->addWidget(makeButton(QStringLiteral("清除信息(&C)"), notePage));
        nl->addLayout(row);
        tabs_->addTab(notePage, QStringLiteral("交班记录"));
    }

    listPage_ = new QWidget(tabs_);
    auto* ll = new QVBoxLayout(listPage_);
    grid_ = new kit::DataGrid(listPage_);
    grid_->setColumns({{QStringLiteral("编号"), QStringLiteral("id")},
                       {QStringLiteral("问题主题"), QStringLiteral("问题主题")},
                       {QStringLiteral("当时处理办法"), QStringLiteral("当时处理办法")},
                       {QStringLiteral("事后处理办法"), QStringLiteral("事后处理办法")}});
    ll->addWidget(grid_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Each caption is also the key makeButton stores, so button() must be given the exact text,
    // shortcut part included.
    for (const char* caption : {"添加记录(F1)", "问题处理(F2)", "删除记录", "返回"})
        row->addWidget(makeButton(QString::fromUtf8(caption), listPage_));
    ll->addLayout(row);
    tabs_->addTab(listPage_, QStringLiteral("问题记录"));
    tabs_->setCurrentWidget(listPage_);
    outer->addWidget(tabs_);
    resize(720, 480);

    // One add dialog and one handling dialog, children of this list, are reused for every record.
    add_ = new TFtjwt(session, desk, this);
    handle_ = new TFwtcl(session, desk, this);
    connect(add_, &TFtjwt::saved, this, &TFwtjl::reload);
    connect(handle_, &TFwtcl::saved, this, &TFwtjl::reload);
    // At the back desk, leaving the handling dialog with 返回 puts the focus on this list's 返回
    // button.
    if (desk == Desk::Back)
        connect(handle_->backButton(), &QPushButton::clicked, this, [this] { button(QStringLiteral("返回"))->setFocus(); });

    QPushButton* back = button(QStringLiteral("返回"));
    auto* keys = new kit::KeyRouter(this);
    // At the front desk F1 and F2 act only while 删除记录 has the focus, so
    // they never fire while the cashier types the handover note.
    auto onlyFront = [this](void (TFwtjl::*action)()) {
        // At the back desk the wrapped action always runs; at the front desk it runs only while
        // 删除记录 has the focus.
        return [this, action] {
            if (desk_ == Desk::Back || button(QStringLiteral("删除记录"))->hasFocus())
                (this->*action)();
        };
    };
    keys->bindKey(Qt::Key_F1, onlyFront(&TFwtjl::addProblem));
    keys->bindKey(Qt::Key_F2, onlyFront(&TFwtjl::handleProblem));
    keys->bindEscape(back);
    keys->bindClose(back);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(button(QStringLiteral("添加记录(F1)")), &QPushButton::clicked, this, &TFwtjl::addProblem);
    connect(button(QStringLiteral("问题处理(F2)")), &QPushButton::clicked, this, &TFwtjl::handleProblem);
    connect(button(QStringLiteral("删除记录")), &QPushButton::clicked, this, &TFwtjl::deleteProblem);
    // Activating a grid row opens it in the handling dialog, the same as F2 or 问题处理.
    connect(grid_, &kit::DataGrid::rowActivated, this, [this] { handleProblem(); });
    if (note_) {
        connect(button(QStringLiteral("添加记录(&A)")), &QPushButton::clicked, this, &TFwtjl::saveNote);
        connect(button(QStringLiteral("清除信息(&C)")), &QPushButton::clicked, this, &TFwtjl::clearNote);
    }
}

QPushButton* TFwtjl::makeButton(const QString& caption, QWidget* parent)
{
    QPushButton* b = plainButton(caption, parent);
    buttons_.insert(caption, b);
    return b;
}

void TFwtjl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each show switches back to the list tab and rereads the note and the list.
    tabs_->setCurrentWidget(listPage_);
    if (note_)
        kit::guard(this, [&] { note_->setPlainText(shiftNote(session_.store)); });
    reload();
}

void TFwtjl::reload()
{
    kit::guard(this, [&] {
        // The selection is kept by row index and clamped afterwards: with row 7 current and 7 rows
        // left after a deletion, row 6 is selected; with no current row, keep is below 0 and row 0
        // is selected.
        const int keep = grid_->currentRow();
        grid_->setRows(problemColumns(), problems(session_.store));
        if (grid_->rowCount() > 0)
            grid_->setCurrentRow(qBound(0, keep, grid_->rowCount() - 1));
    });
}

qint64 TFwtjl::currentId() const
{
    const auto row = grid_->current();
    // Returns 0 when no row is current; the callers treat an id of 0 or less as nothing selected.
    return row ? row->text(QStringLiteral("id")).toLongLong() : 0;
}

void TFwtjl::addProblem()
{
    add_->show();
    add_->raise();
    add_->activateWindow();
}

void TFwtjl::handleProblem()
{
    const qint64 id = currentId();
    // open loads the record first, so the dialog is shown only with that record's data.
    if (id <= 0 || !handle_->open(id))
        return;
    handle_->show();
    handle_->raise();
    handle_->activateWindow();
}

void TFwtjl::deleteProblem()
{
    const qint64 id = currentId();
    if (id <= 0)
        return;
    // The list reloads whether the deletion succeeded, failed or found the record already gone;
    // the bool from deleteProblem is not used.
    kit::guard(this, [&] {
        records::deleteProblem(session_.store, desk_, id, session_.current.name(), session_.computer);
    });
    reload();
}

void TFwtjl::saveNote()
{
    // The confirmation appears only when the save succeeds.
    if (kit::guard(this, [&] { saveShiftNote(session_.store, note_->toPlainText()); }))
        kit::info(this, QStringLiteral("交班记录已保存！"));
}

void TFwtjl::clearNote()
{
    // Only the editor is emptied; the stored note keeps its text until 添加记录 saves again.
    note_->clear();
    note_->setFocus();
}

}  // namespace records
