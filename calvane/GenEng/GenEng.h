// Unit GenEng: the general engine and HttpInterface.
#pragma once

#include <calvane/Framework/Framework.h>

#include "FastCgiHook.h"
#include "GeneralEngine.h"

namespace calvane {
namespace GenEngUnit {
// The unit's start-up step registers TGeneralHttpEngine so that form files
// can name it; the package runs it.
void Initialization();
void Finalization();
}  // namespace GenEngUnit
namespace GenEng {
// Puts TGeneralHttpEngine on the palette page "Calvane" (the package's
// registration calls it).
void Register();
}  // namespace GenEng
}  // namespace calvane
