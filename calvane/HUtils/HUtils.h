// Unit HUtils: the HTML page components (page wrapper, template filters,
// selection list, input field).
#pragma once

#include <calvane/Framework/Framework.h>

#include "HttpInput.h"
#include "HttpMaster.h"
#include "HttpSelect.h"
#include "TextFilters.h"

namespace calvane {
namespace HUtilsUnit {
// The unit's start-up and finalization steps; the package runs them.
void Initialization();
void Finalization();
// The classes form files may name (see FindClass).
extern const TClassTable Classes;
}  // namespace HUtilsUnit

namespace HUtils {
// Puts the unit's components on the palette page, one class per call:
// THttpMemoFilter, THttpFileFilter, THttpSelect, THttpInput, THttpMaster.
void Register();
}  // namespace HUtils
}  // namespace calvane
