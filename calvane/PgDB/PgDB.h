// The PostgreSQL dataset (library target Calvane::postgres, which links
// libpq).
#pragma once

#include <calvane/DB/DB.h>

#include "PgQuery.h"

namespace calvane {
namespace PgDB {
// Makes TPgQuery known to form files (once is enough; calling it also links
// the class into a static program that names it only in a file).
void Register();
}  // namespace PgDB
}  // namespace calvane
