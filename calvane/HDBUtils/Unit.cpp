// Start-up and finalization steps of the unit HDBUtils (run by the package, in
// the package's unit order), its class table and its palette registration.
#include <calvane/HDBUtils/HDBUtils.h>

#include <calvane/HttpReg/HttpReg.h>

#include <iterator>

namespace calvane {
namespace HDBUtilsUnit {

namespace {
int gInitCount = 0;
// Form files name the components and the data-access classes that need no
// database library.
const TClassTableEntry kClasses[] = {
    {"THttpDBGrid", &THttpDBGrid::StaticClassInfo},
    {"THttpDBSelect", &THttpDBSelect::StaticClassInfo},
    {"TDataSource", &TDataSource::StaticClassInfo},
    {"TMemDataSet", &TMemDataSet::StaticClassInfo},
};
}  // namespace

const TClassTable Classes = {"HDBUtils", std::begin(kClasses), std::end(kClasses)};

void Initialization() {
    if (gInitCount++ != 0) return;
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace HDBUtilsUnit

namespace HDBUtils {

void Register() {
    RegisterComponents(PalettePage, {&THttpDBGrid::StaticClassInfo()});
    RegisterComponents(PalettePage, {&THttpDBSelect::StaticClassInfo()});
}

}  // namespace HDBUtils
}  // namespace calvane
