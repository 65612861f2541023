// Start-up and finalization steps of the unit GenEng (run by the package, in
// the package's unit order).
#include <calvane/GenEng/GenEng.h>

namespace calvane {
namespace GenEngUnit {

namespace {
int gInitCount = 0;
}  // namespace

void Initialization() {
    if (gInitCount++ != 0) return;
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace GenEngUnit
}  // namespace calvane
