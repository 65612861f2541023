// The classes of the unit HUtils that form files may name, and its palette
// registration. Apart from the unit's start-up steps, which every program
// links: only FindClass (through PackageClassTables) and the package's
// palette registration refer to them.
#include <calvane/HUtils/HUtils.h>

#include <calvane/HttpReg/HttpReg.h>

#include <iterator>

namespace calvane {
namespace HUtilsUnit {

namespace {
// Form files name the components by class; the filters' abstract base is
// never stored and stays out.
const TClassTableEntry kClasses[] = {
    {"THttpMemoFilter", &THttpMemoFilter::StaticClassInfo},
    {"THttpFileFilter", &THttpFileFilter::StaticClassInfo},
    {"THttpSelect", &THttpSelect::StaticClassInfo},
    {"THttpInput", &THttpInput::StaticClassInfo},
    {"THttpMaster", &THttpMaster::StaticClassInfo},
};
}  // namespace

const TClassTable Classes = {"HUtils", std::begin(kClasses), std::end(kClasses)};

}  // namespace HUtilsUnit

namespace HUtils {

void Register() {
    RegisterComponents(PalettePage, {&THttpMemoFilter::StaticClassInfo()});
    RegisterComponents(PalettePage, {&THttpFileFilter::StaticClassInfo()});
    RegisterComponents(PalettePage, {&THttpSelect::StaticClassInfo()});
    RegisterComponents(PalettePage, {&THttpInput::StaticClassInfo()});
    RegisterComponents(PalettePage, {&THttpMaster::StaticClassInfo()});
}

}  // namespace HUtils
}  // namespace calvane
