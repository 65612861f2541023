// Start-up and finalization steps of the unit HUtils (run by the package, in
// the package's unit order), its class table and its palette registration.
#include <calvane/HUtils/HUtils.h>

#include <calvane/HttpReg/HttpReg.h>

#include <iterator>

namespace calvane {
namespace HUtilsUnit {

namespace {
int gInitCount = 0;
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

void Initialization() {
    if (gInitCount++ != 0) return;
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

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
