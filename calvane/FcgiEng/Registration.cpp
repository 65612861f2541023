// Registers the FastCGI engine with the general engine before main runs.
// A statically linked program keeps this file through the linker option
// --undefined=calvane_fcgi_engine (see FcgiEng.h).
#include <calvane/GenEng/FastCgiHook.h>
#include <calvane/GenEng/GeneralEngine.h>

#include "FastCgiEngine.h"

extern "C" {
// Named by the linker option; its value is never read.
extern const int calvane_fcgi_engine;
const int calvane_fcgi_engine = 1;
}

namespace calvane {
namespace {

THttpEngine* CreateFromSettings(TGeneralHttpEngine& Settings) { return TFastCgiEngine::CreateEngine(Settings); }

const bool gRegistered = [] {
    TFastCgiEngineHook hook;
    hook.ClassInfo = &TFastCgiEngine::StaticClassInfo;
    hook.Create = &CreateFromSettings;
    RegisterFastCgiEngine(hook);
    return true;
}();

}  // namespace
}  // namespace calvane
