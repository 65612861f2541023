// The classes of the unit HDBUtils that form files may name, and its palette
// registration. Apart from the unit's start-up steps, which every program
// links: only FindClass (through PackageClassTables) and the package's
// palette registration refer to them.
#include <calvane/HDBUtils/HDBUtils.h>

#include <calvane/HttpReg/HttpReg.h>

#include <iterator>

namespace calvane {
namespace HDBUtilsUnit {

namespace {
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

}  // namespace HDBUtilsUnit

namespace HDBUtils {

void Register() {
    RegisterComponents(PalettePage, {&THttpDBGrid::StaticClassInfo()});
    RegisterComponents(PalettePage, {&THttpDBSelect::StaticClassInfo()});
}

}  // namespace HDBUtils
}  // namespace calvane
