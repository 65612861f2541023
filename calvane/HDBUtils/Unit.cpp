// Start-up and finalization steps of the unit HDBUtils (run by the package, in
// the package's unit order), and its palette registration.
#include <calvane/HDBUtils/HDBUtils.h>

#include <calvane/HttpReg/HttpReg.h>

namespace calvane {
namespace HDBUtilsUnit {

namespace {
int gInitCount = 0;
}

void Initialization() {
    if (gInitCount++ != 0) return;
    // Form files name the components and the data-access classes that need
    // no database library; the tables are built only when a file names them.
    RegisterClass("THttpDBGrid", &THttpDBGrid::StaticClassInfo);
    RegisterClass("THttpDBSelect", &THttpDBSelect::StaticClassInfo);
    RegisterClass("TDataSource", &TDataSource::StaticClassInfo);
    RegisterClass("TMemDataSet", &TMemDataSet::StaticClassInfo);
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
