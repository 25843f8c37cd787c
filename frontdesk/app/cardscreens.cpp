/*
 * Registers with the member screen the dialog to open for each Screen value. The card record,
 * payment-method and new-visit screens are always added. The money screens, count-card screens and
 * card issue are added only in builds with FRONTDESK_WITH_CARDS.
 */
#include "cardscreens.h"

#include "memberscreen.h"
#include "tfkxxxg.h"
#include "tfxgfkfs.h"
#include "visitscreens.h"

#ifdef FRONTDESK_WITH_CARDS
#include "countscreens.h"
#include "tfhycz.h"
#include "tfhykk.h"
#include "tfhyws.h"
#include "tfxkk.h"
#endif

namespace frontdesk {

namespace {

template <typename T>
TFMemberMain::ScreenFactory factory()
{
    // The returned factory builds a T from the desk and parent it is handed, and returns it as a
    // plain dialog.
    return [](MemberDesk &desk, QWidget *parent) -> QDialog * { return new T(desk, parent); };
}

} // namespace

void addCardScreens([[maybe_unused]] TFMemberMain &members)
{
    members.addScreen(Screen::CardRecord, factory<Tfkxxxg>());
    members.addScreen(Screen::PaymentMethod, factory<Tfxgfkfs>());
    members.addScreen(Screen::NewVisit, factory<Tftjhf>());
#ifdef FRONTDESK_WITH_CARDS
    members.addScreen(Screen::Recharge, factory<Tfhycz>());
    members.addScreen(Screen::Deduction, factory<Tfhykk>());
    members.addScreen(Screen::Mischarge, factory<Tfhyws>());
    members.addScreen(Screen::CountDeduction, factory<Tfckkk>());
    members.addScreen(Screen::CountRecharge, factory<Tfckcz>());
    members.addScreen(Screen::CountCorrection, factory<Tfckws>());
    members.addScreen(Screen::CardIssue, factory<Tfxkk>());
#endif
}

} // namespace frontdesk
