// Unit HDBUtils.
#pragma once

#include <calvane/Framework/Framework.h>

namespace calvane {
namespace HDBUtilsUnit {
// The unit's start-up and finalization steps; the package runs them.
void Initialization();
void Finalization();
}  // namespace HDBUtilsUnit
}  // namespace calvane
