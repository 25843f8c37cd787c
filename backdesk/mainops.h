#pragma once
// What the back office's main screen reads without its widgets: the shop's
// name and business hour from the system-parameter row.
#include <QString>

namespace store {
class Store;
}

namespace backdesk {

struct ShopParameters {
    QString name;         // 中文名, trimmed
    QString businessHour; // 营业时间 as stored, trimmed
};

// Both empty when the system-parameter row is missing.
ShopParameters shopParameters(store::Store &store);

} // namespace backdesk
