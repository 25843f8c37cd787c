#pragma once
// The member screen's entry to the counted shift close: the button
// "交班结算(&J)" of the 会员管理 tab, gated by the right 交班结算.
namespace frontdesk {

class TFMemberMain;
class Tfjbjs;

// Makes the shift-close screen and connects the button. Returns the screen.
Tfjbjs *addShiftClose(TFMemberMain &members);

} // namespace frontdesk
