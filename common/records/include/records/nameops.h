// The names the shop sets up in the back office and the screens of both
// programs offer in their choosers, without widgets: card types, cash points
// and payment methods, each in the order they were set up.
#pragma once

#include <QStringList>

namespace store {
class Store;
}

namespace records {

// 卡名称 of 会员类型表.
QStringList cardTypeNames(store::Store& store);
// 收银点名称 of 收银点表.
QStringList cashPointNames(store::Store& store);
// 付款方式 of 付款方式表.
QStringList paymentMethodNames(store::Store& store);

} // namespace records
