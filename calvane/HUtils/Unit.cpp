// Start-up and finalization steps of the unit HUtils (run by the package, in
// the package's unit order).
#include <calvane/HUtils/HUtils.h>

namespace calvane {
namespace HUtilsUnit {

namespace {
int gInitCount = 0;
}  // namespace

void Initialization() {
    if (gInitCount++ != 0) return;
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace HUtilsUnit
}  // namespace calvane
