/*
 * Wires the shared record screens into the member screen. The constructor builds one session and
 * the four record objects, all owned by the member screen. It then connects the member search
 * list, every shift list and the 问题记录(&H) button to the entries. Each entry first copies the
 * operator signed in now into the session, so rights and names follow an F10 change. Card actions
 * take the search list's current row. The advanced query hands its statement back to the list to
 * run.
 */
#include "recordscreens.h"

#include "memberlist.h"
#include "memberscreen.h"
#include "shiftlist.h"

#include "kit/messages.h"
#include "records/problemscreens.h"
#include "records/standingscreens.h"
#include "records/tfgjcx.h"
#include "records/tftaxx.h"

#include <QPushButton>

namespace frontdesk {

MemberRecords::MemberRecords(TFMemberMain &screen)
    : QObject(&screen), m_screen(screen), m_session{screen.store(), {}, screen.cashPoint()}
{
    m_actions = new ::records::CardActions(m_session, ::records::Desk::Front, &screen);
    m_query = new ::records::Tfgjcx(screen.store(), &screen);
    m_view = new ::records::Tftaxx(m_session, ::records::Desk::Front, &screen);
    m_problems = new ::records::TFwtjl(m_session, ::records::Desk::Front, &screen);

    MemberList *list = screen.memberList();
    // After a loss, restore or deletion the focus goes back to the card number and the search list
    // runs its query again, so the changed status shows at once.
    m_actions->setAfterChange([this, list] {
        m_screen.focusCardNumber();
        list->requery();
    });
    m_query->setHandOver([list](const ::records::MemberStatement &st) { list->showStatement({st.sql, st.binds}); });

    connect(list, &MemberList::lossRequested, this, [this] { lossOrRestore(); });
    connect(list, &MemberList::deletionRequested, this, [this] { deleteInvalid(); });
    connect(list, &MemberList::advancedQueryRequested, this, &MemberRecords::advancedQuery);
    connect(list, &MemberList::recordViewRequested, this,
            [this](const QString &ownNumber) { showRecord(ownNumber, false); });
    // Walks the shift lists until shiftList gives a null pointer past the last one (QList::value
    // returns a default value out of range). Record views from shift lists open modally, while
    // those from the search list do not.
    for (int i = 0; ShiftList *shift = screen.shiftList(i); ++i)
        connect(shift, &ShiftList::recordViewRequested, this,
                [this](const QString &ownNumber) { showRecord(ownNumber, true); });
    if (QPushButton *b = screen.button(QStringLiteral("问题记录(&H)")))
        connect(b, &QPushButton::clicked, this, &MemberRecords::problemRecords);
}

void MemberRecords::refresh()
{
    m_session.current = m_screen.currentOperator();
}

namespace {

records::CardRow cardRow(const MemberList &list)
{
    // With no current row in the list an empty card row is handed on.
    const auto row = list.currentRow();
    if (!row)
        return {};
    return {row->text(QStringLiteral("自编号")), row->text(QStringLiteral("卡号")), row->text(QStringLiteral("状态"))};
}

} // namespace

void MemberRecords::lossOrRestore()
{
    refresh();
    m_actions->lossOrRestore(cardRow(*m_screen.memberList()));
}

void MemberRecords::deleteInvalid()
{
    refresh();
    m_actions->deleteInvalid(cardRow(*m_screen.memberList()));
}

void MemberRecords::advancedQuery()
{
    refresh();
    kit::openModal(m_query);
}

void MemberRecords::showRecord(const QString &ownNumber, bool modal)
{
    refresh();
    // An own number the view cannot open shows nothing.
    if (!m_view->openOwnNumber(ownNumber))
        return;
    if (modal) {
        kit::openModal(m_view);
        return;
    }
    // The modeless view is shown, raised and activated so it comes in front of the member screen,
    // with the focus on its back button.
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
    m_view->backButton()->setFocus();
}

void MemberRecords::problemRecords()
{
    refresh();
    // A refused gate opens nothing; the right 前台问题记录 is checked against the operator refresh just
    // set.
    if (!signin::gate(&m_screen, m_session.current, QStringLiteral("前台问题记录"),
                      QStringLiteral("对不起，您没有问题记录的权限，请联系管理员！！")))
        return;
    kit::openModal(m_problems);
}

} // namespace frontdesk
