#include "log/logops.h"

namespace backdesk {

PagedStatement operationLogStatement()
{
    // Years of log rows: the grid reads them a page at a time.
    return {QStringLiteral("select * from 操作日志表"), {}, QStringLiteral("id")};
}

} // namespace backdesk
