#include "log/logops.h"

namespace backdesk {

PagedStatement operationLogStatement()
{
    // Years of log rows: the grid reads them a page at a time, oldest first
    // (the order of the index on 操作时间, written out for the server).
    return {QStringLiteral("select * from 操作日志表 order by 操作时间, id"), {}, QStringLiteral("id")};
}

} // namespace backdesk
