// Start-up and finalization steps of the unit GenEng (run by the package, in
// the package's unit order), its class table and its palette registration.
#include <calvane/GenEng/GenEng.h>

#include <calvane/HttpReg/HttpReg.h>

#include <iterator>

namespace calvane {
namespace GenEngUnit {

namespace {
int gInitCount = 0;
const TClassTableEntry kClasses[] = {
    {"TGeneralHttpEngine", &TGeneralHttpEngine::StaticClassInfo},
};
}  // namespace

const TClassTable Classes = {"GenEng", std::begin(kClasses), std::end(kClasses)};

void Initialization() {
    if (gInitCount++ != 0) return;
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace GenEngUnit

namespace GenEng {

void Register() { RegisterComponents(PalettePage, {&TGeneralHttpEngine::StaticClassInfo()}); }

}  // namespace GenEng
}  // namespace calvane
