// Unit HDBUtils: the database HTML components (data grid and data-bound
// selection list). They work with any dataset of the data-access layer
// (<calvane/DB/DB.h>), which needs no database library; the SQLite and
// PostgreSQL datasets come from libraries of their own.
#pragma once

#include <calvane/DB/DB.h>
#include <calvane/Framework/Framework.h>

#include "DBGrid.h"
#include "DBSelect.h"
#include "FieldText.h"

namespace calvane {
namespace HDBUtilsUnit {
// The unit's start-up and finalization steps; the package runs them.
void Initialization();
void Finalization();
// The classes form files may name (see FindClass).
extern const TClassTable Classes;
}  // namespace HDBUtilsUnit

namespace HDBUtils {
// Puts the unit's components on the palette page, one class per call:
// THttpDBGrid, THttpDBSelect.
void Register();
}  // namespace HDBUtils
}  // namespace calvane
