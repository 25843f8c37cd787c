/*
 * Routes every message box, yes/no question, modal dialog and file chooser through one replaceable
 * seam, so calling code never builds these dialogs itself. By default the seam shows real Qt
 * dialogs; setMessageSeam swaps in another one, and ScriptedMessages does so for as long as it
 * lives, recording each call and taking its answers from queues the test fills beforehand. The
 * free functions info, warn, ask and openModal ask messageSeam() anew on each call, so a swap
 * takes effect at once. guard and Application::notify catch exceptions and report them as
 * information messages instead of letting them leave the event loop.
 */
#include "kit/messages.h"

#include "kit/startup.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace kit {

namespace {

// The real dialogs.
class WidgetMessages : public MessageSeam {
public:
    void info(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Information, applicationTitle(), text,
                        QMessageBox::Ok, parent);
        box.exec();
    }

    void warn(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, applicationTitle(), text,
                        QMessageBox::Ok, parent);
        box.exec();
    }

    bool ask(QWidget* parent, const QString& question) override
    {
        // Questions carry kQuestionCaption rather than the application title, and Yes is the
        // default button, so Enter answers yes; any other result returns false.
        QMessageBox box(QMessageBox::Question, kQuestionCaption, question,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }

    int openModal(QDialog* dialog) override { return dialog->exec(); }

    SaveChoice chooseSaveFile(QWidget* parent, const QString& proposedName,
                              const QStringList& fileTypes) override
    {
        // Starts the filter choice on the first file type; on an empty list, value(0) gives an
        // empty string.
        QString selected = fileTypes.value(0);
        const QString path = QFileDialog::getSaveFileName(
            parent, QStringLiteral("另存为"), proposedName, fileTypes.join(QStringLiteral(";;")), &selected);
        if (path.isEmpty())
            return {};
        // An empty path means the user cancelled, which returns an empty SaveChoice. A selected
        // filter not found in the list gives indexOf -1, which is clamped to 0.
        return {path, std::max(0, int(fileTypes.indexOf(selected)))};
    }

    QString chooseOpenFile(QWidget* parent, const QString& proposedName,
                           const QStringList& fileTypes) override
    {
        QFileDialog dialog(parent, QStringLiteral("打开"), QString(), fileTypes.join(QStringLiteral(";;")));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.selectFile(proposedName);
        // A cancel, or an accepted dialog with no file, returns an empty string.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().first();
    }
};

WidgetMessages& widgetMessages()
{
    static WidgetMessages real;
    return real;
}

// Null means the real dialogs are used. The seam pointed to is not owned here.
MessageSeam* current = nullptr;

}  // namespace

MessageSeam& messageSeam()
{
    return current ? *current : widgetMessages();
}

MessageSeam* setMessageSeam(MessageSeam* seam)
{
    // The previous seam is returned so that the caller can put it back; swaps must be undone in
    // reverse order.
    MessageSeam* previous = current;
    current = seam;
    return previous;
}

void info(QWidget* parent, const QString& text) { messageSeam().info(parent, text); }
void warn(QWidget* parent, const QString& text) { messageSeam().warn(parent, text); }
bool ask(QWidget* parent, const QString& question) { return messageSeam().ask(parent, question); }
int openModal(QDialog* dialog) { return messageSeam().openModal(dialog); }

void showError(QWidget* parent, const std::exception& error)
{
    QString text = QString::fromUtf8(error.what());
    // An exception with an empty what() still gets a message, and errors are shown through info,
    // not warn.
    if (text.isEmpty())
        text = QStringLiteral("程序发生错误，操作已停止。");
    messageSeam().info(parent, text);
}

// Returns true only when the action finished without throwing; any exception is shown and
// swallowed.
bool guard(QWidget* parent, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        showError(parent, error);
    } catch (...) {
        messageSeam().info(parent, QStringLiteral("程序发生未知错误，操作已停止。"));
    }
    return false;
}

// The comma operator runs useChineseDesktop() before the QApplication base is constructed, while
// useChineseTexts() runs after it.
Application::Application(int& argc, char** argv) : QApplication((useChineseDesktop(), argc), argv)
{
    useChineseTexts();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        // An exception escaping any event handler ends here. It is shown with the active window as
        // parent, which may be null, and the event counts as not handled.
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        QWidget* parent = QApplication::activeWindow();
        showError(parent, error);
    } catch (...) {
        messageSeam().info(QApplication::activeWindow(),
                           QStringLiteral("程序发生未知错误，操作已停止。"));
    }
    return false;
}

// ---------------------------------------------------------------------------

ScriptedMessages::ScriptedMessages(bool strict) : strict_(strict), previous_(setMessageSeam(this)) {}

// Restores the seam that was current at construction, so nested ScriptedMessages must be destroyed
// in reverse order.
ScriptedMessages::~ScriptedMessages() { setMessageSeam(previous_); }

void ScriptedMessages::answer(bool yes) { answers_.push_back(yes); }

void ScriptedMessages::saveAs(const QString& path, int filterIndex)
{
    saves_.push_back({path, filterIndex});
}

void ScriptedMessages::onModal(std::function<int(QDialog*)> handler)
{
    modalHandler_ = std::move(handler);
}

// Only info, warning and question texts are listed; modal and file-dialog entries stay out.
QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const Entry& e : entries_)
        if (e.kind == MessageKind::Info || e.kind == MessageKind::Warning
            || e.kind == MessageKind::Question)
            out << e.text;
    return out;
}

QString ScriptedMessages::last() const
{
    const QStringList all = texts();
    return all.isEmpty() ? QString() : all.last();
}

void ScriptedMessages::clear()
{
    // Recorded calls and queued answers go, but the modal handler stays set.
    entries_.clear();
    unexpected_.clear();
    answers_.clear();
    saves_.clear();
    opens_.clear();
}

void ScriptedMessages::openAs(const QString& path) { opens_.push_back(path); }

void ScriptedMessages::info(QWidget*, const QString& text)
{
    entries_.append({MessageKind::Info, text});
}

void ScriptedMessages::warn(QWidget*, const QString& text)
{
    entries_.append({MessageKind::Warning, text});
}

void ScriptedMessages::unexpectedCall(const QString& what)
{
    if (strict_) {
        // A test that did not script this dialog is wrong; stop it where it
        // went wrong instead of letting it carry on with a guessed answer.
        std::fprintf(stderr, "ScriptedMessages: unexpected %s\n", qPrintable(what));
        std::fflush(stderr);
        qFatal("ScriptedMessages: unexpected %s", qPrintable(what));
    }
    unexpected_ << what;
}

bool ScriptedMessages::ask(QWidget*, const QString& question)
{
    entries_.append({MessageKind::Question, question});
    // The call is recorded before the answer is taken. Answers are used first in, first out, and
    // with none left the answer is no.
    if (answers_.empty()) {
        unexpectedCall(QStringLiteral("question \"%1\"").arg(question));
        return false;
    }
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

int ScriptedMessages::openModal(QDialog* dialog)
{
    entries_.append({MessageKind::Modal, dialog->windowTitle()});
    // Without a handler, the dialog is shown, pending events are processed once, and Rejected is
    // returned.
    if (modalHandler_)
        return modalHandler_(dialog);
    dialog->show();
    QCoreApplication::processEvents();
    return QDialog::Rejected;
}

SaveChoice ScriptedMessages::chooseSaveFile(QWidget*, const QString& proposedName,
                                            const QStringList&)
{
    entries_.append({MessageKind::SaveDialog, proposedName});
    // With no scripted choice left, the result is an empty SaveChoice, the same as a cancelled
    // dialog.
    if (saves_.empty()) {
        unexpectedCall(QStringLiteral("save dialog for \"%1\"").arg(proposedName));
        return {};
    }
    SaveChoice choice = saves_.front();
    saves_.pop_front();
    return choice;
}

QString ScriptedMessages::chooseOpenFile(QWidget*, const QString& proposedName, const QStringList&)
{
    entries_.append({MessageKind::OpenDialog, proposedName});
    if (opens_.empty()) {
        unexpectedCall(QStringLiteral("open dialog for \"%1\"").arg(proposedName));
        return {};
    }
    const QString path = opens_.front();
    opens_.pop_front();
    return path;
}

}  // namespace kit
