#pragma once
// The data check: every member's running totals against the sums of its
// journal rows, balances and count-card uses below zero, serial numbers
// repeated, missing or above the counter, journal rows of cards that do not
// exist, card and own numbers held twice. It changes nothing and reads one
// consistent moment: every statement runs inside one read transaction, and
// the findings are worked out after it has ended.
//
// Journal rows may be gone for good reasons: clearing old data and the
// serial reset delete them (both leave an operation-log row), and deleting
// an invalid card deletes its rows. The totals of cards issued before the
// latest clearing are therefore not compared (their number is reported),
// and gaps in the serial numbers are notices, not faults, once a card has
// been deleted or rows cleared.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace store {
class Store;
}

namespace books {

enum class FindingKind {
    Totals,          // a member total differs from its journal rows
    NegativeBalance, // 金额 below zero
    NegativeUses,    // a count card's 有效次数 below zero
    SerialRepeated,  // one serial number on several rows
    SerialMissing,   // numbers between the first and the last that no row has
    SerialAbove,     // a row's number above the counter of 系统参数表
    OrphanRows,      // rows of a card that neither exists nor was deleted
    OwnNumberTwice,  // one own number on several cards
    CardNumberTwice, // one card number on several member rows
};

QString kindText(FindingKind kind);

struct Finding {
    FindingKind kind;
    bool fault = true;   // false: a notice that has a likely innocent cause
    QString card;        // card number (or the serial number range)
    QString ownNumber;
    QString item;        // which total, or what was counted
    QString recorded;    // what the record says
    QString computed;    // what the journal rows add up to
    QString difference;  // recorded - computed
    QString note;
};

struct CheckResult {
    QList<Finding> findings;
    int members = 0;
    qint64 journalRows = 0;
    int skippedCards = 0;   // issued before the latest clearing of journal rows
    QString clearedBefore;  // that clearing's date, empty when none
    bool cancelled = false;
    int faults() const;
    bool clean() const { return !cancelled && faults() == 0; }
};

// Told before each step; returns false to stop (the result is then
// marked cancelled and holds nothing).
using CheckProgress = std::function<bool(int step, int steps, const QString &what)>;

// Runs the check. Throws store::DbError when a statement fails.
CheckResult checkData(store::Store &store, const CheckProgress &progress = {});

// The statements of the check that read the journal, for the benchmark.
QStringList checkStatements();

// The findings as rows for the list and export, with these fields.
QStringList findingFields();
QList<QVariantList> findingRows(const CheckResult &result);
// A one-line summary ("共核对 … 张卡 … 条流水，发现 … 处问题").
QString summaryText(const CheckResult &result);

} // namespace books
