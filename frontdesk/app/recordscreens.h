#pragma once
// The shared member-record screens as the member screen uses them: loss,
// restore and deletion of invalid cards and the advanced query from the
// member search list, the record view from the search and shift lists, and
// the problem records from the 会员管理 tab. Each entry checks its right
// with the front desk's denial text.
#include "signin/operator.h"

#include <QObject>

namespace records {
class CardActions;
class Tfgjcx;
class Tftaxx;
class TFwtjl;
} // namespace records

namespace frontdesk {

class TFMemberMain;

class MemberRecords : public QObject {
    Q_OBJECT
public:
    explicit MemberRecords(TFMemberMain &screen);

    // The entries, callable from tests.
    void lossOrRestore();                                    // 挂失/恢复(&G), 挂失与恢复会员卡（&U）
    void deleteInvalid();                                    // 删除失效卡（&D）
    void advancedQuery();                                    // 高级查询(&H), after its right
    void showRecord(const QString &ownNumber, bool modal);   // 查看会员档案（&Z）, 档案信息(&M)
    void problemRecords();                                   // 问题记录(&H)

    ::records::CardActions *cardActions() const { return m_actions; }
    ::records::Tfgjcx *queryScreen() const { return m_query; }
    ::records::Tftaxx *recordView() const { return m_view; }
    ::records::TFwtjl *problemScreen() const { return m_problems; }

private:
    // The session with the operator signed in now (he changes with F10).
    void refresh();

    TFMemberMain &m_screen;
    signin::Session m_session;
    ::records::CardActions *m_actions;
    ::records::Tfgjcx *m_query;
    ::records::Tftaxx *m_view;
    ::records::TFwtjl *m_problems;
};

} // namespace frontdesk
