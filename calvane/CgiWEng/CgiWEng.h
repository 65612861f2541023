// Unit CgiWEng.
#pragma once

#include <calvane/Framework/Framework.h>

namespace calvane {
namespace CgiWEngUnit {
// The unit's start-up and finalization steps; the package runs them.
void Initialization();
void Finalization();
}  // namespace CgiWEngUnit
}  // namespace calvane
