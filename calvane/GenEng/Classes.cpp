// The classes of the unit GenEng that form files may name, and its palette
// registration. Apart from the unit's start-up steps, which every program
// links: only FindClass (through PackageClassTables) and the package's
// palette registration refer to them.
#include <calvane/GenEng/GenEng.h>

#include <calvane/HttpReg/HttpReg.h>

#include <iterator>

namespace calvane {
namespace GenEngUnit {

namespace {
const TClassTableEntry kClasses[] = {
    {"TGeneralHttpEngine", &TGeneralHttpEngine::StaticClassInfo},
};
}  // namespace

const TClassTable Classes = {"GenEng", std::begin(kClasses), std::end(kClasses)};

}  // namespace GenEngUnit

namespace GenEng {

void Register() { RegisterComponents(PalettePage, {&TGeneralHttpEngine::StaticClassInfo()}); }

}  // namespace GenEng
}  // namespace calvane
