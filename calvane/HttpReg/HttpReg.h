// Unit HttpReg: component registration and the package entry points.
#pragma once

#include <string>
#include <vector>

#include <calvane/Framework/Framework.h>

#include "Pictures.h"

namespace calvane {

// The palette page of every component of the library.
extern const char* const PalettePage;
// The package's description.
extern const char* const PackageDescription;

namespace HttpReg {
// Registers the library's components on the palette page, unit by unit
// (HUtils, HDBUtils, GenEng) in the package's order; HttpReg's own
// registration adds nothing.
void RegisterAll();
// The package load and unload steps: the units' start-up steps in table
// order, their finalization in reverse order. TApplication::Initialize and
// program end call them for programs; a host that loads the library as a
// plug-in calls them itself.
void Initialize();
void Finalize();
// The package's unit table as a host sees it: the framework's and the
// data-access layer's units (which have no start-up steps), then the
// library's units in the package's order.
const std::vector<TUnitEntry>& PackageInfoUnits();
}  // namespace HttpReg

}  // namespace calvane
