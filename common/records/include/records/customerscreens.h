// The customer screens, built into both programs: the list (TFkhzl), the add
// screen (TFtjkh) and the change screen (TFxgkh).
//
//     records::TFkhzl list(session, records::Desk::Back, this);
//     kit::openModal(&list);
//
// The two programs differ only in small ways (re-query after a change and
// the focus on showing at the front desk); the session gives the operator
// whose rights are asked and the workstation name of the log rows.
#pragma once

#include "records/customers.h"
#include "signin/operator.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kit {
class DataGrid;
}

namespace records {

class IdNumberEntry;

enum class Desk { Front, Back };

// The fields the add and change screens share, in their tab order, with the
// linked member's bottom line and the message and call lists.
class CustomerForm : public QDialog {
    Q_OBJECT
public:
    // The field with that caption ("客户姓名", "移动电话", ...), for tests.
    QWidget* field(const QString& caption) const;
    QString fieldText(const QString& caption) const;
    QPushButton* okButton() const { return ok_; }
    QPushButton* backButton() const { return back_; }
    kit::DataGrid* messages() const { return messages_; }
    kit::DataGrid* calls() const { return calls_; }
    // The bottom line: 会员类型, 会员卡号, 开卡时间, 消费次数, 最后一次消费时间.
    QString bottomLine() const;

protected:
    CustomerForm(const signin::Session& session, const QString& caption, const QString& header,
                 QWidget* parent);

    // The customer as the fields hold it.
    Customer typed() const;
    void show(const Customer& c);
    // Empties every field, the bottom line and both lists.
    void clearAll();
    // The linked member's values into 消费总额 and the bottom line.
    void showMember(const QSqlRecord& member);
    void loadCalls(const QString& name);
    void loadMessages(const QString& mobile);
    // The two required fields; false (message shown, focus there) when one is empty.
    bool requiredFilled();

    const signin::Session& session_;
    QLineEdit* number_;
    QLineEdit* name_;
    QComboBox* sex_;
    QComboBox* idType_;
    QLineEdit* idNumber_;
    QLineEdit* address_;
    QLineEdit* postcode_;
    QLineEdit* mobile_;
    QComboBox* month_;
    QComboBox* day_;
    QLineEdit* workPhone_;
    QLineEdit* employer_;
    QLineEdit* email_;
    QLineEdit* qq_;
    QLineEdit* msn_;
    QComboBox* rating_;
    QLineEdit* spent_;
    QComboBox* credit_;
    QComboBox* kind_;
    QLineEdit* other_;
    QLineEdit* interests_;
    QPushButton* ok_;
    QPushButton* back_;
    QLineEdit* bottom_[5];
    kit::DataGrid* messages_;
    kit::DataGrid* calls_;
    IdNumberEntry* idEntry_;
    QString linkedOwnNumber_;

private:
    void exportCalls();
};

// 添加客户: a new customer, with the member's data picked up by name.
class TFtjkh : public CustomerForm {
    Q_OBJECT
public:
    TFtjkh(const signin::Session& session, QWidget* parent = nullptr);
    // The number written by the last 确定 (empty when nothing was written).
    QString written() const { return written_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pickUpMember();
    void confirm();
    QString written_;
};

// 客户信息修改: the customer of the number set before showing.
class TFxgkh : public CustomerForm {
    Q_OBJECT
public:
    TFxgkh(const signin::Session& session, QWidget* parent = nullptr);
    void setNumber(const QString& number);
    bool changed() const { return changed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void confirm();
    QString chosen_;
    bool changed_ = false;
};

// 客户资料: the customer list with search, duplicate finders, add, change,
// delete and export.
class TFkhzl : public QDialog {
    Q_OBJECT
public:
    TFkhzl(const signin::Session& session, Desk desk, QWidget* parent = nullptr);

    QComboBox* columnBox() const { return column_; }
    QLineEdit* searchField() const { return text_; }
    kit::DataGrid* grid() const { return grid_; }
    TFtjkh* addScreen() const { return add_; }
    TFxgkh* changeScreen() const { return change_; }
    QPushButton* button(const QString& caption) const;

    void search();
    void findDuplicates(Duplicates kind);
    void addCustomer();
    void changeCustomer();
    void deleteCustomer();
    void exportList();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool allowed(const QString& right);
    // The 客户编号 of the current row once a list has been shown, else empty.
    QString chosenNumber() const;
    void showRows(const QList<QVariantList>& rows);
    void repeatLast();

    const signin::Session& session_;
    Desk desk_;
    QComboBox* column_;
    QLineEdit* text_;
    kit::DataGrid* grid_;
    TFtjkh* add_;
    TFxgkh* change_;
    QHash<QString, QPushButton*> buttons_;
    bool listed_ = false;
    std::function<QList<QVariantList>()> last_;
};

}  // namespace records
