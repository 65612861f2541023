// Start-up and finalization steps of the unit HUtils (run by the package, in
// the package's unit order), and its palette registration.
#include <calvane/HUtils/HUtils.h>

#include <calvane/HttpReg/HttpReg.h>

namespace calvane {
namespace HUtilsUnit {

namespace {
int gInitCount = 0;
}

void Initialization() {
    if (gInitCount++ != 0) return;
    // Form files name the components by class; the filters' abstract base
    // is never stored and stays out.
    RegisterClass("THttpMemoFilter", &THttpMemoFilter::StaticClassInfo);
    RegisterClass("THttpFileFilter", &THttpFileFilter::StaticClassInfo);
    RegisterClass("THttpSelect", &THttpSelect::StaticClassInfo);
    RegisterClass("THttpInput", &THttpInput::StaticClassInfo);
    RegisterClass("THttpMaster", &THttpMaster::StaticClassInfo);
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
