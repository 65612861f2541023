// A global engine object: its constructor runs before the library's own
// initialisers (the test objects come first on the link line) and uses the
// application object.
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace calvane_test;

namespace {

struct TGlobalEngine {
    TGlobalEngine() : Engine(nullptr), ShowMainFormAfter(Application.ShowMainForm()) {}
    TMemoryEngine Engine;
    bool ShowMainFormAfter;
};
TGlobalEngine gGlobalEngine;

TEST(GlobalObjects, AGlobalEngineHidesTheMainFormAndServes) {
    EXPECT_FALSE(gGlobalEngine.ShowMainFormAfter);
    const std::string out = gGlobalEngine.Engine.Run([] { Put("<p>global</p>"); });
    EXPECT_NE(out.find("\r\n\r\n<p>global</p>"), std::string::npos) << out;
    SetCurrentHttpEngine(nullptr);
}

}  // namespace
