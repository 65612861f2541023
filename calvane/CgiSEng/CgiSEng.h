// Unit CgiSEng.
#pragma once

#include <calvane/Framework/Framework.h>

namespace calvane {
namespace CgiSEngUnit {
// The unit's start-up and finalization steps; the package runs them.
void Initialization();
void Finalization();
}  // namespace CgiSEngUnit
}  // namespace calvane
