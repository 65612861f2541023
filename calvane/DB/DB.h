// The data-access layer: datasets, fields, data sources and field data
// links, an in-memory dataset, and the base of the SQL datasets. The SQLite
// and PostgreSQL datasets live in libraries of their own
// (<calvane/SQLiteDB/SQLiteDB.h>, <calvane/PgDB/PgDB.h>).
#pragma once

#include "DataSet.h"
#include "DataSource.h"
#include "Fields.h"
#include "MemDataSet.h"
#include "Query.h"
