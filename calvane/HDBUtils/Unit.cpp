// Start-up and finalization steps of the unit HDBUtils (run by the package, in
// the package's unit order).
#include <calvane/HDBUtils/HDBUtils.h>

namespace calvane {
namespace HDBUtilsUnit {

namespace {
int gInitCount = 0;
}  // namespace

void Initialization() {
    if (gInitCount++ != 0) return;
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace HDBUtilsUnit
}  // namespace calvane
