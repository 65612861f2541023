// Start-up and finalization steps of the unit GenEng (run by the package, in
// the package's unit order), and its palette registration.
#include <calvane/GenEng/GenEng.h>

#include <calvane/HttpReg/HttpReg.h>

namespace calvane {
namespace GenEngUnit {

namespace {
int gInitCount = 0;
}

void Initialization() {
    if (gInitCount++ != 0) return;
    RegisterClass("TGeneralHttpEngine", &TGeneralHttpEngine::StaticClassInfo);
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace GenEngUnit

namespace GenEng {

void Register() { RegisterComponents(PalettePage, {&TGeneralHttpEngine::StaticClassInfo()}); }

}  // namespace GenEng
}  // namespace calvane
