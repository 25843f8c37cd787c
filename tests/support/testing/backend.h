#pragma once
// Where a test's data live: a data folder, or, when the environment variable
// MEMBERCARD_TEST_SERVER holds a server's base connection string ("host=…
// port=… user=…", no dbname), a database of its own on that server for every
// data folder. One test source thus runs on both backends; the test names a
// folder as always, and these functions turn it into the place the store
// opens.
//
// On a server the folder still exists on disk: the programs write their error
// log and exports beside their data.
#include "store/location.h"
#include "store/store.h"

#include <QString>

#include <memory>

namespace testing {

// True when the tests run against a server.
bool onServer();

// The store location for a data folder: the folder itself, or the folder's
// own database on the server (created empty the first time it is asked for;
// the same folder always maps to the same database).
store::Location place(const QString &folder);

// Writes the delivered data set for folder (into the folder, or into its
// empty database on the server).
void makeStore(const QString &folder);

// Copies the data set of `from` to `to`: the files of the set, or on a
// server a new database made from `from`'s one as its template (replacing
// any database `to` had). Nothing may be connected to `from`'s database.
void copyDataSet(const QString &from, const QString &to);

// Opens the store for a data folder at place(folder).
std::unique_ptr<store::Store> openStore(const QString &folder,
                                        store::Store::Mode mode = store::Store::Mode::Existing);

} // namespace testing
