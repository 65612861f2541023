// A program's global objects may use the application from their
// constructors: this file's globals are initialised before the library's
// (the test objects come first on the link line), so they would find
// Application unbuilt if it were bound in the library's own initialiser.
#include <gtest/gtest.h>

#include <calvane/Framework/Framework.h>

using namespace calvane;

namespace {

struct TGlobalTimer {
    TGlobalTimer() : Timer(nullptr), Title(Application.Title()) { Timer.SetEnabled(false); }
    TTimer Timer;
    std::string Title;
};
TGlobalTimer gGlobalTimer;

TEST(GlobalObjects, AGlobalTimerTicksInsideRun) {
    int ticks = 0;
    gGlobalTimer.Timer.SetInterval(1);
    gGlobalTimer.Timer.SetOnTimer([&](TObject*) {
        ++ticks;
        Application.Terminate();
    });
    gGlobalTimer.Timer.SetEnabled(true);
    Application.Run();
    gGlobalTimer.Timer.SetEnabled(false);
    gGlobalTimer.Timer.SetOnTimer(nullptr);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(Application.Name(), "Application");
}

}  // namespace
