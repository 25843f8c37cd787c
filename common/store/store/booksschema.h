#pragma once
// The rights of the books: the balances-owed report and the counted shift
// close (two yes/no columns of 用户表, among the extra rights).
#include <QStringList>

namespace store {

// 预收款余额 (the balances-owed report) and 交班结算 (the counted shift close
// at the front desk).
const QStringList &booksRightColumns();

} // namespace store
