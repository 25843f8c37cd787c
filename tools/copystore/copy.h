#pragma once
// Moving a whole data set from one place to another: a data folder into an
// empty database on a server, or a server's database into a new data folder.
#include "store/location.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace copystore {

// One difference the comparison after the copy found.
struct Difference {
    QString table;
    QString what;   // "行数", or the money column whose sum differs
    QString source; // as text: a count, or yuan with two decimals
    QString target;
};

// What one table held on each side.
struct TableSummary {
    QString table;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
    bool same = true;
};

struct Outcome {
    QList<TableSummary> tables;
    QList<Difference> differences;
    qint64 rows = 0;     // rows written in all
    double seconds = 0;  // from the first read to the commit
    bool same() const { return differences.isEmpty(); }
};

// Told how far the copy has come, one line of text at a time.
using Progress = std::function<void(const QString &line)>;

// Copies every table and every row of from into to, ids and the serial
// counter included, in one transaction on the target, reading the source as
// it stood at one moment. The target must be empty: a server database
// without the data set's tables, or a folder without its files (it is made
// when missing). On a server target the id counters continue after the
// highest id copied. Then compares the row count and the sum of each money
// column (in whole cents) of every table on both sides. Throws store::Error
// (a Chinese message) when the copy cannot be made; then the target is left
// as it was (a new folder's files are removed again).
Outcome copyDataSet(const store::Location &from, const store::Location &to, const Progress &progress = {});

// The report of an outcome, in Chinese, as the tool prints it.
QString report(const Outcome &outcome);

} // namespace copystore
