// The audit mark on member rows and journal rows: the manager confirms what
// the front desk recorded. 已稽核 is written as the integer 1 or 0, 稽核时间
// as the date-time text; each mark or unmark is one statement.
#pragma once

#include <QString>

namespace store {
class Store;
}

namespace records {

// Marks the member row of `cardNumber` audited by `auditor` now (an audited
// row gets the new auditor and time). Returns the rows changed.
int auditMember(store::Store& store, const QString& cardNumber, const QString& auditor);
// Clears the mark of the member row of `cardNumber` when it is audited; an
// unaudited row is left as it is. Returns the rows changed.
int unauditMember(store::Store& store, const QString& cardNumber);

// The same for the journal row with serial number `serial`.
int auditJournal(store::Store& store, const QString& serial, const QString& auditor);
int unauditJournal(store::Store& store, const QString& serial);

}  // namespace records
