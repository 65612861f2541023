// The PostgreSQL dataset (library target Calvane::postgres, which links
// libpq).
#pragma once

#include <calvane/DB/DB.h>

#include "PgQuery.h"
