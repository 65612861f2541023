// Start-up and finalization steps of the unit HttpEng (run by the package, in
// the package's unit order).
#include <calvane/HttpEng/HttpEng.h>

namespace calvane {
namespace HttpEngUnit {

namespace {
int gInitCount = 0;
}

void Initialization() {
    if (gInitCount++ != 0) return;
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace HttpEngUnit
}  // namespace calvane
