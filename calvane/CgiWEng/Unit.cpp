// Start-up and finalization steps of the unit CgiWEng (run by the package, in
// the package's unit order).
#include <calvane/CgiWEng/CgiWEng.h>

namespace calvane {
namespace CgiWEngUnit {

namespace {
int gInitCount = 0;
}

void Initialization() {
    if (gInitCount++ != 0) return;
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace CgiWEngUnit
}  // namespace calvane
