#pragma once
// Copying the member data file (print.dll) away and back while the program,
// and other workstations, keep their connections open. Both directions go
// through SQLite's online backup, page by page, so the copy is always a
// consistent database and never a file caught half-written.
#include "store/errors.h"

#include <QString>

#include <functional>

namespace store {

class Store;

// Called after each slice of pages with the pages copied and the pages in
// all; returning false cancels the copy.
using CopyProgress = std::function<bool(int done, int total)>;

enum class CopyResult { Done, Cancelled };

// A file offered for a restore that is no member data file; message() says
// why, in words for the user.
class NotMemberData : public DbError {
public:
    using DbError::DbError;
};

// Writes a consistent copy of the member data file to target. The file's
// read lock is held from the first page to the last, so the copy shows the
// database exactly as it stood when the copy began (other workstations'
// commits wait for it). The copy is written under a temporary name beside
// target and renamed into place only when complete: a failed or cancelled
// copy leaves no file behind and an existing target untouched. A file of
// the set itself is refused as target. Throws DbError (with the reason) when
// the copy fails.
CopyResult backupMemberFile(Store &store, const QString &target, const CopyProgress &progress = {});

// Why path cannot be restored as the member data file, or an empty text when
// it can: it must open as an SQLite database, pass integrity_check and hold
// the tables 会员表 and 储值流水表 with every column the live file's tables
// have. The live member file itself is refused too.
QString memberFileProblem(Store &store, const QString &path);

// Replaces the content of the live member data file with that of source,
// through the store's own connection: the other files stay as they are, and
// other workstations keep their connections and read the restored data at
// their next statement. The file is checked first (memberFileProblem; a
// problem throws NotMemberData with its text and nothing changes); during
// the check progress is called with (0, 0) and may cancel it too. Before the
// copy the serial counter is raised to at least the highest 流水号 of the
// file's journal, so no later operation stamps a number already in it.
// A cancelled or failed copy rolls the live file back to what it was. The
// caller raises the counter again once the copy is complete
// (raiseSerialToJournal) and writes the log row, in one transaction.
CopyResult restoreMemberFile(Store &store, const QString &source, const CopyProgress &progress = {});

// Raises the serial counter (系统参数表.流水号) to the highest 流水号 of
// the journal when it is lower; never lowers it. Must run inside a
// Transaction. Returns the counter as it stands afterwards.
qint64 raiseSerialToJournal(Store &store);

} // namespace store
