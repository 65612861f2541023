// Unit GenEng.
#pragma once

#include <calvane/Framework/Framework.h>

namespace calvane {
namespace GenEngUnit {
// The unit's start-up and finalization steps; the package runs them.
void Initialization();
void Finalization();
}  // namespace GenEngUnit
}  // namespace calvane
