// The SQLite dataset (library target Calvane::sqlite, which links the
// SQLite C library).
#pragma once

#include <calvane/DB/DB.h>

#include "SQLiteQuery.h"
