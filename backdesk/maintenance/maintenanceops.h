#pragma once
// The data operations of the maintenance screen without its widgets: serial
// reset, clearing old journal rows, backup and restore of the member data.
// Deleting journal rows goes in batches, each its own short transaction, so
// the other workstations never wait long for the write lock; the last batch
// carries the "严重警告" log row.
#include "signin/operator.h"

#include "store/backup.h"

#include <QDate>
#include <QString>

#include <functional>

namespace backdesk::maintenance {

// Rows deleted by the first transaction; the later ones are sized to hold the
// write lock about 200 ms, with a pause between them in which the other
// workstations get the lock.
constexpr int journalBatch = 2000;

// Called before the first batch, after each batch and every few milliseconds
// in the pauses between batches, with the rows deleted so far and the rows
// there were to delete; returning false stops before the next batch.
using BatchProgress = std::function<bool(int done, int total)>;

// What a batched deletion did.
struct Deleted {
    int rows = 0;            // journal rows deleted
    bool finished = false;   // false: stopped by the progress callback
};

// Sets the serial counter to 0 and deletes every journal row; member records
// keep their balances and totals. The journal goes in batches; the last
// transaction deletes what is left (also rows other workstations wrote in
// the meantime), sets the counter and writes the log row, so the end state
// is that of one "delete from 储值流水表". When stopped, whole batches of
// journal rows are gone, the counter and the other rows are untouched, and
// the log row says how many rows went (the reset can be run again).
Deleted resetSerial(signin::Session &session, const BatchProgress &progress = {});

// Deletes the journal rows written before the start of day, in batches. The
// last transaction deletes what is left before that day and writes the log
// row "清除了<date>前的数据". When stopped, the rows of the batches done are
// gone and the log row says how many: "清除了<date>前的部分数据（N条，已中止）".
Deleted clearJournalBefore(signin::Session &session, const QDate &day, const BatchProgress &progress = {});

// A consistent copy of the member data (see store::backupMemberFile).
store::CopyResult backupMembers(signin::Session &session, const QString &target,
                                const store::CopyProgress &progress = {});

// The member data was restored, but raising the serial counter or writing
// the log row afterwards failed; message() says so.
class RestoredWithoutRecord : public store::Error {
public:
    using store::Error::Error;
};

// Restores the member data from source (see store::restoreMemberFile) and
// writes the log row "从<path>还原了会员数据" in the transaction that raises
// the serial counter to the restored journal (on a data folder that
// transaction follows the copy: RestoredWithoutRecord when it fails).
store::CopyResult restoreMembers(signin::Session &session, const QString &source,
                                 const store::CopyProgress &progress = {});

} // namespace backdesk::maintenance
