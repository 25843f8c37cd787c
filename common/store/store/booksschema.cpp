/*
 * Gives the two books rights columns as one list, built once.
 */
#include "store/booksschema.h"

namespace store {

const QStringList &booksRightColumns()
{
    static const QStringList cols = {QStringLiteral("预收款余额"), QStringLiteral("交班结算")};
    return cols;
}

} // namespace store
