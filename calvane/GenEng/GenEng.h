// Unit GenEng: the general engine and HttpInterface.
#pragma once

#include <calvane/Framework/Framework.h>

#include "FastCgiHook.h"
#include "GeneralEngine.h"

namespace calvane {
namespace GenEngUnit {
// The unit's start-up and finalization steps; the package runs them.
void Initialization();
void Finalization();
// The classes form files may name (see FindClass).
extern const TClassTable Classes;
}  // namespace GenEngUnit
namespace GenEng {
// Puts TGeneralHttpEngine on the palette page "Calvane" (the package's
// registration calls it).
void Register();
}  // namespace GenEng
}  // namespace calvane
