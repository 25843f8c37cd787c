// The advanced member query (Tfgjcx, "会员卡高级查询"): conditions in any
// combination, "查询(F1)" counts the members found, "确定" hands the
// statement to the program's member list.
//
//     records::Tfgjcx query(store, this);
//     query.setHandOver([this](const records::MemberStatement& st) { list->run(st); });
//     kit::openModal(&query);
#pragma once

#include "records/advancedquery.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

namespace records {

class Tfgjcx : public QDialog {
    Q_OBJECT
public:
    explicit Tfgjcx(store::Store& store, QWidget* parent = nullptr);

    // Receives the statement of the last 查询(F1) when 确定 is pressed.
    void setHandOver(std::function<void(const MemberStatement&)> handOver) { handOver_ = std::move(handOver); }

    // The actions, callable from tests.
    void query();    // 查询(F1)
    void confirm();  // 确定
    void cancel();   // 取消, Esc

    // The conditions as the fields hold them.
    AdvancedConditions conditions() const;
    // The statement built by the last query (nothing before one).
    const std::optional<MemberStatement>& built() const { return built_; }

    // Fields for tests: "卡类型", "自编号", "开卡人", "姓名", "手机号码", "生日月份", "日期种类".
    QWidget* field(const QString& caption) const;
    QComboBox* comparison(int i) const { return ops_[i]; }
    QLineEdit* number(int i) const { return numbers_[i]; }
    QDateTimeEdit* fromPicker() const { return from_; }
    QDateTimeEdit* toPicker() const { return to_; }
    QLineEdit* resultLine() const { return result_; }
    QPushButton* button(const QString& caption) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reset();
    void loadCardTypes();

    store::Store& store_;
    std::function<void(const MemberStatement&)> handOver_;
    std::optional<MemberStatement> built_;
    QComboBox* type_;
    QLineEdit* ownNumber_;
    QLineEdit* issuer_;
    QLineEdit* name_;
    QLineEdit* mobile_;
    QLineEdit* month_;
    std::array<QComboBox*, comparisonCount> ops_;
    std::array<QLineEdit*, comparisonCount> numbers_;
    QComboBox* kind_;
    QDateTimeEdit* from_;
    QDateTimeEdit* to_;
    QLineEdit* result_;
    QPushButton* query_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace records
