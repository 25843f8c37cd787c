#pragma once
// Copying the member data file (print.dll) away and back while the program,
// and other workstations, keep their connections open. On a data folder both
// directions go through SQLite's online backup, page by page, so the copy is
// always a consistent database and never a file caught half-written.
//
// On a server (PostgreSQL) the backup is the same kind of file: a member
// data file written anew from the rows the server held at one moment, so a
// backup taken from either backend can be restored on either and opened as
// the member file of a data folder. The restore reads such a file into the
// server in one transaction.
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
//
// On a server the tables of the member file are read in one read-only
// repeatable-read transaction (the tills go on writing and wait for
// nothing) into a new member file with this program's schema; progress
// counts rows instead of pages.
CopyResult backupMemberFile(Store &store, const QString &target, const CopyProgress &progress = {});

// Why path cannot be restored as the member data file, or an empty text when
// it can: it must open as an SQLite database, pass integrity_check and hold
// the tables 会员表 and 储值流水表 with every column the live file's tables
// (on a server: the server's tables) have. The live member file itself is
// refused too.
QString memberFileProblem(Store &store, const QString &path);

// The member data were restored, but the transaction after the copy (the
// serial counter raised again and the caller's record) failed; message()
// has the reason. Only on a data folder: on a server it is all one
// transaction.
class RestoredWithoutRecord : public DbError {
public:
    using DbError::DbError;
};

// Replaces the member data with those of the member file source. The file
// is checked first (memberFileProblem; a problem throws NotMemberData with
// its text and nothing changes); during the check progress is called with
// (0, 0) and may cancel it too. Afterwards the serial counter stands at
// least at the highest 流水号 of the restored journal, so no later
// operation stamps a number already in it, and record (the caller's log
// row, may be empty) has run in the transaction that raised it.
//
// On a data folder the live member file is overwritten through the store's
// own connection: the other files stay as they are, and other workstations
// keep their connections and read the restored data at their next
// statement. Before the copy the counter is raised already; a cancelled or
// failed copy rolls the live file back to what it was. The counter and
// record follow in a transaction of their own (RestoredWithoutRecord when
// that fails).
//
// On a server everything is one transaction: the counter row is locked, the
// server's rows of the member file's tables (all but the version record)
// are replaced by the file's, the id sequences are set past the highest
// ids, the counter is raised and record runs; a failure or a cancel leaves
// the server's data as they were. Other workstations' money operations
// wait for the commit (they need the counter), then see the restored data.
CopyResult restoreMemberFile(Store &store, const QString &source, const CopyProgress &progress = {},
                             const std::function<void()> &record = {});

// Raises the serial counter (系统参数表.流水号) to the highest 流水号 of
// the journal when it is lower; never lowers it. Must run inside a
// Transaction. Returns the counter as it stands afterwards.
qint64 raiseSerialToJournal(Store &store);

} // namespace store
