/*
 * Creates the shift-close screen owned by the member screen and connects 交班结算(&J), when that
 * button exists. A click opens the screen modally only for an operator holding 交班结算, then returns
 * focus to the card number.
 */
#include "shiftcloseentry.h"

#include "memberscreen.h"
#include "tfjbjs.h"

#include "kit/messages.h"

#include <QPushButton>

namespace frontdesk {

Tfjbjs *addShiftClose(TFMemberMain &members)
{
    auto *screen = new Tfjbjs(members, &members);
    if (QPushButton *b = members.button(QStringLiteral("交班结算(&J)")))
        QObject::connect(b, &QPushButton::clicked, screen, [&members, screen] {
            if (!members.holds(QStringLiteral("交班结算"))) {
                kit::info(&members, QStringLiteral("对不起，您没有交班结算的权限，请联系管理员！！"));
                return;
            }
            kit::openModal(screen);
            members.focusCardNumber();
        });
    return screen;
}

} // namespace frontdesk
