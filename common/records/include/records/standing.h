// The standing of one card: loss, restore and the deletion of an invalid card
// into the history, as statements without widgets. Each runs in one
// transaction with its operation-log row, and changes the card only from the
// status the list showed, so two workstations acting on the same card at once
// cannot both succeed.
#pragma once

#include "records/customerscreens.h"  // records::Desk

#include <QString>

namespace store {
class Store;
}

namespace records {

// Who acts and where: the operator's name and the workstation name written
// into the rows.
struct Actor {
    Desk desk;
    QString name;
    QString computer;
};

// Card states.
inline const QString stateNormal = QStringLiteral("正常");
inline const QString stateLost = QStringLiteral("已挂失");
inline const QString stateExpired = QStringLiteral("已过期");

// What an operation found.
enum class Standing {
    Done,           // the card was changed and the log row written
    StatusChanged,  // the card is no longer in the status the list showed (or gone): nothing written
};

// Marks the card with own number `ownNumber` lost with `reason`, now, by the
// actor, when it is still "正常".
Standing reportLoss(store::Store& store, const Actor& by, const QString& ownNumber, const QString& reason);

// Makes the card normal again when it is still "已挂失"; the loss columns keep
// their values.
Standing restoreCard(store::Store& store, const Actor& by, const QString& ownNumber);

// Deletes the invalid card (状态 "已挂失" or "已过期") with own number
// `ownNumber` and card number `cardNumber`: the row as read inside the
// transaction becomes a history row with the deleting operator and `reason`,
// then its journal rows and the member row go, and the log row is written.
// Any failure rolls everything back (store::DbError is thrown).
Standing deleteInvalidCard(store::Store& store, const Actor& by, const QString& ownNumber,
                           const QString& cardNumber, const QString& reason);

// The message shown when the card's status changed under the list.
QString textStatusChanged();

}  // namespace records
