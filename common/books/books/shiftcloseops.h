#pragma once
// The counted shift close: what the journal says a cashier took at a cash
// point since the shift start, per payment method, against what was counted
// in the drawer; saved once per cashier, cash point and shift. The back
// office lists the closes and shows the counted sums in the collection
// totals where a shift was closed.
#include "store/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <stdexcept>

namespace store {
class Store;
}

namespace books {

using store::Cents;

struct MethodSum {
    QString method;
    Cents expected = 0;
    Cents counted = 0;
    Cents difference() const { return counted - expected; }
};

// Per payment method, the money of the journal rows the cashier wrote at the
// cash point from `start` to `until` (both included): the sums of the
// collection totals for that cashier, narrowed to the cash point. Every
// method of 付款方式表 is listed (in table order), then any other method the
// rows carry; counted is 0.
QList<MethodSum> shiftTakings(store::Store &store, const QString &cashier, const QString &cashPoint,
                              const QString &start, const QString &until);

struct ShiftClose {
    QString cashier;
    QString cashPoint;
    QString shiftStart;
    QList<MethodSum> methods; // expected as shown to the cashier, counted as typed
    QString remark;
};

// A close the database refuses, with the message for the cashier.
class CloseRefused : public std::runtime_error {
public:
    enum class Reason { AlreadyClosed, Changed, NotStarted };
    CloseRefused(Reason reason, const QString &message)
        : std::runtime_error(message.toStdString()), m_reason(reason), m_message(message)
    {
    }
    Reason reason() const { return m_reason; }
    QString message() const { return m_message; }

private:
    Reason m_reason;
    QString m_message;
};

QString textAlreadyClosed();
QString textTakingsChanged();
QString textNotStarted(const QString &shiftStart);

// True when this cashier's shift at this cash point has been closed.
bool shiftClosed(store::Store &store, const QString &cashier, const QString &cashPoint, const QString &shiftStart);

// Saves the close and its operation-log row in one transaction and returns
// the close time. The expected sums are read again inside the transaction:
// when a row was written since they were shown, nothing is saved
// (Reason::Changed). A second close of the same shift is refused
// (Reason::AlreadyClosed), also between workstations (unique index). A
// shift that has not begun yet (before the business hour) cannot be closed
// (Reason::NotStarted): its close would stand for the whole day.
QString saveShiftClose(store::Store &store, const ShiftClose &close, const QString &computer);

// The back office's list of closes whose close time lies in the period, one
// row per payment method; an empty cashier or cash point means all.
QStringList closeListFields();
QList<QVariantList> closeList(store::Store &store, const QString &from, const QString &to,
                              const QString &cashier = {}, const QString &cashPoint = {});

// The collection totals with what was counted: per method, the received
// total is the journal's total plus the differences (counted - expected) of
// the shift closes whose close time lies in the period (for the cashier, when
// one is chosen). A bill-type filter has no counted sums of its own, so the
// received total then repeats the journal's. `unclosed` names each shift of
// the period (cashier, cash point, shift start) that took money and was not
// closed.
struct MethodTotals {
    QString method;
    Cents receivable = 0;
    Cents received = 0;
};
struct CountedTotals {
    QList<MethodTotals> methods;
    QStringList unclosed;
};
CountedTotals countedTotals(store::Store &store, const QString &from, const QString &to,
                            const QList<QPair<QString, Cents>> &receivable, const QString &cashier = {},
                            const QString &billType = {});
// The statement that finds the cashiers and cash points that took money
// from :sj1 to :sj2 (one shift), narrowed to :syy and :bz when asked;
// exposed for the benchmark, which runs it bare.
QString takingShiftsStatement(bool byCashier, bool byBillType);

// The shifts that overlap a period: each begins at the business hour (start)
// and ends a second before the next; from and to are its part within the
// period. The first may begin before the period.
struct ShiftSpan {
    QString start, from, to;
};
QList<ShiftSpan> shiftSpans(const QString &from, const QString &to, const QTime &businessHour);

// One line for the statistics screen and the shift report: where the
// received totals were counted and where not. It names at most
// unclosedNamed shifts that were not closed, then how many there are.
inline constexpr int unclosedNamed = 20;
QString countedNote(const CountedTotals &totals, bool billTypeChosen);

} // namespace books
