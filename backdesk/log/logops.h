#pragma once
// The operation log's statement without its widgets.
#include "pagedops.h"

namespace backdesk {

// Every row of the operation log, for the grid to read as it shows them.
PagedStatement operationLogStatement();

} // namespace backdesk
