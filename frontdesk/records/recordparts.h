#pragma once
// Pieces the record screens share: who writes, and running a change whose
// refusal or failure is shown as a message.
#include "desk.h"
#include "recordops.h"

#include <functional>

class QWidget;

namespace frontdesk::records {

// The current operator and workstation of the member screen.
Writer writerOf(MemberDesk &desk);

// Runs `change`. A refusal decided inside it is shown and handed to
// onRefused; a database error or unreadable value is shown. Returns true when
// the change went through.
bool attempt(QWidget *screen, const std::function<void()> &change,
             const std::function<void(const Refused &)> &onRefused = {});

// The card password entries, once the right 会员卡密码修改 has been checked:
// shows what the member row's verification mode allows (nothing for an
// empty row). Nothing is written.
void cardPassword(QWidget *screen, const QSqlRecord &member);
// The right's denial.
QString textNoPasswordRight();

} // namespace frontdesk::records
