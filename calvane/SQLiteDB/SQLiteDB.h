// The SQLite dataset (library target Calvane::sqlite, which links the
// SQLite C library).
#pragma once

#include <calvane/DB/DB.h>

#include "SQLiteQuery.h"

namespace calvane {
namespace SQLiteDB {
// Makes TSQLiteQuery known to form files (once is enough; calling it also
// links the class into a static program that names it only in a file).
void Register();
}  // namespace SQLiteDB
}  // namespace calvane
