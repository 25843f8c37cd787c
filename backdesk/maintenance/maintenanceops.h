#pragma once
// The data operations of the maintenance screen without its widgets: serial
// reset, clearing old journal rows, backup and restore of the member data.
// Each write is one transaction with its "严重警告" log row.
#include "signin/operator.h"

#include "store/backup.h"

#include <QDate>
#include <QString>

namespace backdesk::maintenance {

// Sets the serial counter to 0 and deletes every journal row; member records
// keep their balances and totals.
void resetSerial(signin::Session &session);

// Deletes the journal rows written before the start of day; returns how many.
int clearJournalBefore(signin::Session &session, const QDate &day);

// A consistent copy of the member data file (see store::backupMemberFile).
store::CopyResult backupMembers(signin::Session &session, const QString &target,
                                const store::CopyProgress &progress = {});

// The member data was restored, but raising the serial counter or writing
// the log row afterwards failed; message() says so.
class RestoredWithoutRecord : public store::Error {
public:
    using store::Error::Error;
};

// Restores the member data file from source (see store::restoreMemberFile);
// when the copy is complete, raises the serial counter to the restored
// journal and writes the log row, in one transaction (RestoredWithoutRecord
// when that fails).
store::CopyResult restoreMembers(signin::Session &session, const QString &source,
                                 const store::CopyProgress &progress = {});

} // namespace backdesk::maintenance
