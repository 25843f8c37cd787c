#pragma once
// Balances owed: the money the shop has taken on its stored-value cards and
// still owes in goods, and the uses it owes on its count cards, for a period
// and per card type. Everything is computed from the journal rows, not from
// the members' running totals, so the figure can be had for any past date.
//
// How a balance splits into paid and gift money: spending draws on both in
// proportion to what was paid and what was given on that card up to that
// moment. A card loaded with 100 paid and 20 given that has 60 left holds
// 50 paid and 10 gift money.
//
// Deleted cards: their journal rows are deleted with them, so they count in
// no balance of any period (before or after their deletion). The report
// names, per card type, the cards deleted in the period and the balance they
// carried at deletion (from the deletion history), which is what the shop
// wrote off.
#include "store/money.h"

#include <QList>
#include <QString>

namespace store {
class Dialect;
class Store;
}

namespace books {

using store::Cents;

// One card type's figures (or the total over all types).
struct TypeBalance {
    QString cardType;
    bool countCard = false;
    // Stored-value cards, money in cents.
    Cents opening = 0, openingPaid = 0, openingGift = 0;
    Cents paidIn = 0;  // recharges and card issues, money paid
    Cents giftIn = 0;  // recharges and card issues, money given
    Cents spent = 0;   // deductions (positive)
    Cents refunds = 0; // mis-charge corrections given back
    Cents closing = 0, closingPaid = 0, closingGift = 0;
    // Count cards: money paid for uses, and the uses.
    Cents countPaidIn = 0;
    qint64 usesOpening = 0, usesBought = 0, usesUsed = 0, usesRefunded = 0, usesClosing = 0;
    // Cards whose balance (money or uses) at the end is above zero.
    int cardsWithBalance = 0;
    // Cards deleted in the period and their balance at deletion.
    int deletedCards = 0;
    Cents deletedBalance = 0;

    void add(const TypeBalance &other);
};

struct BalanceReport {
    QString from, to;          // the period, both included
    QList<TypeBalance> types;  // by card type name; count cards after stored-value cards
    TypeBalance total;
};

// The figures for the journal rows stamped from `from` to `to` (date-time
// texts, both included); the opening balance is everything before `from`.
BalanceReport balancesOwed(store::Store &store, const QString &from, const QString &to);

// The statements that sum each card's journal rows before the period (bound
// :sj1) and in it (:sj1, :sj2); exposed for the benchmark, which runs them
// bare.
QStringList balanceStatements(const store::Dialect &dialect);

// The rule by which a balance splits, as the report states it.
QString splitRuleText();

// The report as rows for the list, with these fields in this order.
QStringList balanceFields();
QList<QVariantList> balanceRows(const BalanceReport &report);

} // namespace books
