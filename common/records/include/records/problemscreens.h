// The problem-record screens of both programs: the list (TFwtjl, "问题记录")
// with the front desk's handover note, the add screen (TFtjwt) and the
// screen of the later handling (TFwtcl).
//
//     records::TFwtjl problems(session, records::Desk::Front, this);
//     kit::openModal(&problems);
#pragma once

#include "records/problems.h"
#include "signin/operator.h"

#include <QDialog>
#include <QHash>

class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kit {
class DataGrid;
}

namespace records {

// Adds a problem; modeless.
class TFtjwt : public QDialog {
    Q_OBJECT
public:
    TFtjwt(const signin::Session& session, Desk desk, QWidget* parent = nullptr);

    void confirm();  // 确定

    QLineEdit* finder() const { return finder_; }
    QDateTimeEdit* foundAt() const { return foundAt_; }
    QPlainTextEdit* subject() const { return subject_; }
    QPlainTextEdit* handling() const { return handling_; }
    QLineEdit* handler() const { return handler_; }
    QPushButton* okButton() const { return ok_; }

signals:
    void saved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const signin::Session& session_;
    Desk desk_;
    QLineEdit* finder_;
    QDateTimeEdit* foundAt_;
    QPlainTextEdit* subject_;
    QPlainTextEdit* handling_;
    QLineEdit* handler_;
    QPushButton* ok_;
    QPushButton* back_;
};

// Records how a problem was settled later; modeless.
class TFwtcl : public QDialog {
    Q_OBJECT
public:
    TFwtcl(const signin::Session& session, Desk desk, QWidget* parent = nullptr);

    // Loads problem `id`; false when it is gone.
    bool open(qint64 id);
    void confirm();  // 确定

    QPlainTextEdit* subject() const { return subject_; }
    QPlainTextEdit* laterHandling() const { return later_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* backButton() const { return back_; }

signals:
    void saved();

private:
    const signin::Session& session_;
    qint64 id_ = 0;
    QPlainTextEdit* subject_;
    QPlainTextEdit* later_;
    QPushButton* ok_;
    QPushButton* back_;
};

// The problem list; at the front desk with the handover note on its own tab.
class TFwtjl : public QDialog {
    Q_OBJECT
public:
    TFwtjl(const signin::Session& session, Desk desk, QWidget* parent = nullptr);

    // The actions, callable from tests.
    void reload();          // the problem list again
    void addProblem();      // 添加记录(F1)
    void handleProblem();   // 问题处理(F2), double-click
    void deleteProblem();   // 删除记录
    void saveNote();        // 添加记录(&A) on 交班记录
    void clearNote();       // 清除信息(&C)

    kit::DataGrid* grid() const { return grid_; }
    QTabWidget* tabs() const { return tabs_; }
    QPlainTextEdit* noteField() const { return note_; }
    QPushButton* button(const QString& caption) const { return buttons_.value(caption); }
    TFtjwt* addScreen() const { return add_; }
    TFwtcl* handlingScreen() const { return handle_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* makeButton(const QString& caption, QWidget* parent);
    qint64 currentId() const;

    const signin::Session& session_;
    Desk desk_;
    QTabWidget* tabs_;
    QWidget* listPage_;
    QPlainTextEdit* note_ = nullptr;
    kit::DataGrid* grid_;
    QHash<QString, QPushButton*> buttons_;
    TFtjwt* add_;
    TFwtcl* handle_;
};

// Checks a multi-line text against its length; shows the message and
// focuses the field when it is too long.
bool fitsLength(QWidget* screen, QPlainTextEdit* field, int maxChars, const QString& caption);

}  // namespace records
