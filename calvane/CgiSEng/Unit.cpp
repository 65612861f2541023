// Start-up and finalization steps of the unit CgiSEng (run by the package, in
// the package's unit order).
#include <calvane/CgiSEng/CgiSEng.h>
#include <calvane/CgiSEng/ResidentServer.h>

namespace calvane {
namespace CgiSEngUnit {

namespace {
int gInitCount = 0;
}  // namespace

void Initialization() {
    if (gInitCount++ != 0) return;
    InitializeServerRole();
}

void Finalization() {
    if (gInitCount > 0 && --gInitCount == 0 && IsServerInstance) FinishResidentServer();
}

}  // namespace CgiSEngUnit
}  // namespace calvane
