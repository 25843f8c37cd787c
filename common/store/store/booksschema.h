#pragma once
// The tables and rights of the books: balances owed, the shift close and its
// counted sums. Kept apart from the other tables so they can be listed in
// one place: two right columns of 用户表, the shift-close table with its
// per-method rows and their indexes.
#include <QStringList>

namespace store {

class Store;

// The yes/no right columns: 预收款余额 (the balances-owed report) and
// 交班结算 (the counted shift close at the front desk).
const QStringList &booksRightColumns();

// Creates the shift-close tables and indexes when missing, and adds the
// right columns to an operator table written before they existed (the
// built-in operators get them). Safe to run on every open.
void addBooksSchema(Store &store);

} // namespace store
