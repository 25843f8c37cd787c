#pragma once
// The reads of the member screen and the card issue screen without their
// widgets: the receipt header, a card's journal list, the card types with
// their terms and the payment methods. Each takes values and returns rows;
// the screens only show them.
#include "receipt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace store {
class Store;
}

namespace frontdesk {

// The shop's receipt header (中文名, 单位地址, 单位电话, 广告语).
ReceiptHeader readReceiptHeader(store::Store &s);

// A card's journal rows, newest first, with the result's column names.
struct JournalRows {
    QStringList columns;
    QList<QVariantList> rows;
};
JournalRows journalRows(store::Store &s, const QString &card);


// What a card type presets on a new card.
struct CardTypeTerms {
    QString expiry;       // 有效结束时间, trimmed
    QString verification; // 验证方式, trimmed
    bool countCard = false;
};
// Nothing when no type has that name.
std::optional<CardTypeTerms> cardTypeTerms(store::Store &s, const QString &name);


} // namespace frontdesk
