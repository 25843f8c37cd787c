/*
 * Helpers shared by the record screens. writerOf bundles the member desk's store, operator name
 * and cash point into a Writer, and attempt runs a change, shows the message of a Refused or
 * store::Error, and reports success as a bool.
 */
#include "recordparts.h"

#include "kit/messages.h"

namespace frontdesk::records {

Writer writerOf(MemberDesk &desk)
{
    return {desk.store(), desk.operatorName(), desk.cashPoint()};
}

bool attempt(QWidget *screen, const std::function<void()> &change,
             const std::function<void(const Refused &)> &onRefused)
{
    // Only Refused and store::Error are caught here; any other exception leaves attempt.
    try {
        change();
        return true;
    } catch (const Refused &e) {
        kit::info(screen, e.message());
        if (onRefused)
            onRefused(e);
    } catch (const store::Error &e) {
        // The transaction was rolled back: nothing of the change stays.
        kit::info(screen, e.message());
    }
    return false;
}

QString textNoPasswordRight()
{
    return QStringLiteral("对不起，您没有修改卡密码的权限，请联系管理员！！");
}

void cardPassword(QWidget *screen, const QSqlRecord &member)
{
    if (member.isEmpty())
        return;
    kit::info(screen, cardPasswordText(member));
}

} // namespace frontdesk::records
