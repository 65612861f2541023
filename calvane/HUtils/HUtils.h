// Unit HUtils.
#pragma once

#include <calvane/Framework/Framework.h>

namespace calvane {
namespace HUtilsUnit {
// The unit's start-up and finalization steps; the package runs them.
void Initialization();
void Finalization();
}  // namespace HUtilsUnit
}  // namespace calvane
