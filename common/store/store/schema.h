#pragma once
// The tables, view and indexes of every database file.
#include <QStringList>

#include <functional>

namespace store {

class Store;

// The operator rights, one yes/no column of 用户表 each, in the order the
// operator screen saves them (without 是否停用).
const QStringList &rightColumns();
// The rights that the operator screen's own two columns do not show; the
// delivered operator holds them.
const QStringList &extraRightColumns();

// The version of the tables, columns, indexes and view this program writes.
// Files without a version record are version 1.
inline constexpr int schemaVersion = 3;

// Creates every table, index and the view in a new file set and records the
// version (used when a new file set is written, inside its transaction).
void createSchema(Store &store);

// The version recorded in the files (1 when they carry none).
int recordedSchemaVersion(Store &store);

// Brings files written by an earlier version up to this one: adds the
// missing tables, columns (with their defaults) and indexes and the view in
// one transaction, records the version and writes an operation-log row.
// progress (may be empty) is told each step and may cancel; then nothing is
// changed. Throws DbError when the files were written by a later version
// (the message names both versions) or the upgrade fails or is cancelled.
// An index the data do not allow is left out with a warning.
void upgradeSchema(Store &store, const std::function<bool(int done, int total, const QString &step)> &progress);

// Creates the indexes the files lack. Returns the indexes that could not be
// created, with the reason; the files stay usable without them.
QStringList addMissingIndexes(Store &store);

} // namespace store
