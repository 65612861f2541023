// Start-up and finalization steps of the unit CgiSEng (run by the package, in
// the package's unit order), and its class table.
#include <calvane/CgiSEng/CgiSEng.h>
#include <calvane/CgiSEng/ResidentServer.h>

#include <iterator>

namespace calvane {
namespace CgiSEngUnit {

namespace {
int gInitCount = 0;
const TClassTableEntry kClasses[] = {
    {"TCGIStdEngine", &TCGIStdEngine::StaticClassInfo},
};
}  // namespace

const TClassTable Classes = {"CgiSEng", std::begin(kClasses), std::end(kClasses)};

void Initialization() {
    if (gInitCount++ != 0) return;
    InitializeServerRole();
}

void Finalization() {
    if (gInitCount > 0 && --gInitCount == 0 && IsServerInstance) FinishResidentServer();
}

}  // namespace CgiSEngUnit
}  // namespace calvane
