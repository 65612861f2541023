// The unit's start-up decision and the engine's factory built on it.
#include <cstring>

#include "CgiSEng/ChildProcess.h"
#include "WinCgiFixture.h"

using namespace calvane;
using namespace wincgi_test;

namespace {

// A null Value removes the variable, so a case can state that the server set none.
void SetEnv(const char* Name, const char* Value) {
    if (Value) setenv(Name, Value, 1);
    else unsetenv(Name);
}

}  // namespace

// Each case sets the environment, the library flag and the command line, then runs StartUp and
// checks the two role flags, the profile name and the start time it records.
TEST(CgiWEngStartUp, DecidesTheProcessRole) {
    const struct {
        const char* What;
        const char* ServerSoftware;
        const char* CgiVersion;
        bool Library;
        std::vector<std::string> Params;
        bool NotWinCgi;
        bool ServerInstance;
    } cases[] = {
        {"Windows CGI: profile argument", nullptr, nullptr, false, {"prog", "/tmp/r.ini"}, false, false},
        {"standard CGI server", "lighttpd/1.4", "CGI/1.1", false, {"prog"}, true, true},
        {"server with a Windows CGI version", "Srv/1", "CGI/1.3a (win)", false, {"prog", "/tmp/r.ini"}, false, false},
        {"server software with ZB counts as absent", "ZBserver", "CGI/1.1", false, {"prog", "/r"}, false, false},
        {"no server, no argument", nullptr, nullptr, false, {"prog"}, false, true},
        {"loaded as a library", nullptr, nullptr, true, {"prog", "/tmp/r.ini"}, true, false},
    };
    for (const auto& c : cases) {
        SetEnv("SERVER_SOFTWARE", c.ServerSoftware);
        SetEnv("CGI_VERSION", c.CgiVersion);
        SetIsLibrary(c.Library);
        Application.SetParams(c.Params);
        // Cleared so that the name checked below can only come from this StartUp call.
        CurrentWinCgiContext().ProfileFileName.clear();
        const TDateTime before = Now();
        CgiWEngUnit::StartUp();
        EXPECT_EQ(CgiWEngUnit::NotWinCgiEnvironment(), c.NotWinCgi) << c.What;
        EXPECT_EQ(CgiWEngUnit::IsServerInstance(), c.ServerInstance) << c.What;
        // The first argument after the program name becomes the profile name in every case that
        // has one, even when the process is a library or runs under standard CGI.
        EXPECT_EQ(CurrentWinCgiContext().ProfileFileName, c.Params.size() > 1 ? c.Params[1] : "") << c.What;
        // The start time must lie between one second before StartUp and one second after the
        // check, written as 1/86400 because TDateTime counts days.
        EXPECT_LE(before - 1.0 / 86400, CgiWEngUnit::ServerStartTime()) << c.What;
        EXPECT_LE(CgiWEngUnit::ServerStartTime(), Now() + 1.0 / 86400) << c.What;
    }
    // Resets the library flag and the unit's process state so that the last case does not carry
    // into later tests.
    SetIsLibrary(false);
    ActAsWinCgiProcess("/nonexistent");
}

TEST(CgiWEngEngine, PropertyTableExtendsTheEngineBase) {
    std::vector<std::string> names;
    for (const TPropInfo* p : TCGIWinEngine::StaticClassInfo().Props()) names.emplace_back(p->Name);
    // The base engine's properties come first in their own order, with AutoTerminate and CGIMode
    // appended last.
    EXPECT_EQ(names, (std::vector<std::string>{"AutoContentType", "AutoReadInput", "AutoReadLimit",
                                               "AutoHttpHeader", "TempDir", "OnExecRequest", "OnFirstExecRequest",
                                               "OnRequestError", "OnLastExecRequest", "AutoTerminate", "CGIMode"}));
    const TPropInfo* mode = TCGIWinEngine::StaticClassInfo().FindProp("CGIMode");
    ASSERT_NE(mode, nullptr);
    // CGIMode lists its three enum names in this order.
    EXPECT_EQ(std::vector<std::string>(mode->EnumNames.begin(), mode->EnumNames.end()),
              (std::vector<std::string>{"NormalMode", "ServerMode", "ServerThreadMode"}));
    // Declared without a default: a form file always stores them.
    for (const char* added : {"AutoTerminate", "CGIMode"})
        EXPECT_FALSE(TCGIWinEngine::StaticClassInfo().FindProp(added)->Default.has_value()) << added;
    TComponent owner(nullptr);
    // An engine made through the class table must be a TCGIWinEngine and start with every property
    // that declares a default at that default.
    TComponent* made = TCGIWinEngine::StaticClassInfo().Create(&owner);
    ASSERT_NE(dynamic_cast<TCGIWinEngine*>(made), nullptr);
    for (const TPropInfo* p : made->ClassInfo().Props())
        if (p->Default) {
            EXPECT_TRUE(p->IsDefault(*made)) << p->Name;
        }
    // Only CreateEngine names the engine that a resident server would use.
    EXPECT_NE(CgiWEngUnit::ServerEngine(), made);
}

// Records the handler calls in Events: F for the first-request event, E for each request, which
// also writes "<x>", and L for the last-request event.
class CreateEngineTest : public WinCgiTest {
protected:
    // The factory as the general engine calls it, with AutoTerminate off so
    // that the test program survives the request.
    TCGIWinEngine* Create(TCGIMode Mode, bool Standalone) {
        // Fixed arguments whose effect the tests check: AutoReadInput off, AutoReadLimit 42,
        // TempDir "/tmp/t", and AutoTerminate as the false before Mode.
        return TCGIWinEngine::CreateEngine(
            &Owner, [this](TObject*) { Events += "F"; }, [this](TObject*) { calvane::Put("<x>"); Events += "E"; },
            [this](TObject*) { Events += "L"; }, nullptr, true, "text/plain", false, 42, "session", "/tmp/t", false,
            Mode, Standalone);
    }
    std::string Events;
};

// Events "FEL" and the written output file show that one whole request ran inside CreateEngine,
// before it returned.
TEST_F(CreateEngineTest, ServesTheProfileOfTheCommandLineBeforeReturning) {
    WriteProfile("[CGI]\nRequest Method=GET\n[System]\nOutput File=@DIR@/request.out\n");
    Engine = Create(NormalMode, false);
    EXPECT_EQ(Events, "FEL");
    EXPECT_EQ(Output(), "content-type:text/plain\r\n\r\n<x>");
    EXPECT_EQ(CurrentHttpEngine(), Engine);
    EXPECT_EQ(CgiWEngUnit::ServerEngine(), Engine);
    EXPECT_EQ(Engine->CGIMode(), NormalMode);
    EXPECT_FALSE(Engine->Standalone());
    EXPECT_FALSE(Engine->AutoTerminate());
    EXPECT_FALSE(Engine->AutoReadInput());
    EXPECT_EQ(Engine->AutoReadLimit(), 42);
    EXPECT_EQ(Engine->TempDir(), "/tmp/t");
}

TEST_F(CreateEngineTest, StaysPassiveUnderStandardCgi) {
    WriteProfile("[System]\nOutput File=@DIR@/request.out\n");
    // Standard CGI variables, then StartUp again, so the unit sees a standard CGI process; the
    // current engine is cleared so that the check below shows CreateEngine did not set it.
    setenv("SERVER_SOFTWARE", "lighttpd/1.4", 1);
    setenv("CGI_VERSION", "CGI/1.1", 1);
    CgiWEngUnit::StartUp();
    SetCurrentHttpEngine(nullptr);
    TCGIWinEngine* passive = Create(NormalMode, false);
    ActAsWinCgiProcess(ProfilePath);
    EXPECT_EQ(Events, "");
    EXPECT_FALSE(std::filesystem::exists(OutputPath));
    EXPECT_EQ(CurrentHttpEngine(), nullptr);
    // The passive engine keeps its own defaults instead of the arguments given: AutoTerminate on,
    // text/html and no request handler.
    EXPECT_TRUE(passive->AutoTerminate());
    EXPECT_EQ(passive->AutoContentType(), "text/html");
    EXPECT_FALSE(passive->OnExecRequest());
}

// A stub in a server mode whose hand-off directory cannot be used (here a
// file stands where it belongs) serves the request itself and says so in
// the request log. (The hand-over itself runs under real processes in the
// integration tests.)
TEST_F(CreateEngineTest, ServerModesServeHereWhenTheHandOffDirectoryIsUnusable) {
    WriteProfile("[CGI]\nRequest Method=GET\n[System]\nOutput File=@DIR@/request.out\n");
    // A plain file named Temp under Dir takes the place of the hand-off directory.
    WriteFile(Dir + "/Temp", "not a directory");
    const struct {
        const char* What;
        TCGIMode Mode;
        bool Standalone;
    } cases[] = {
        {"ServerThreadMode stub", ServerThreadMode, false},
        {"Standalone forces ServerMode", NormalMode, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(OutputPath);
        // Copied into locals that the child's function captures by reference.
        const TCGIMode mode = c.Mode;
        const bool standalone = c.Standalone;
        // Started by a server that speaks Windows CGI, as the unit sees it.
        const childproc::Result r = childproc::Run(
            {"SERVER_SOFTWARE=Srv/1", "CGI_VERSION=CGI/1.3a (Win)", "CGI_LOG_DIR=" + Dir}, "",
            {"prog", ProfilePath}, [&](int argc, char** argv) {
                // The request log is read as Dir/prog.Log below, so the program path is set to
                // Dir/prog.
                SetExeOrDllPath(Dir + "/prog");
                Application.SetParams(std::vector<std::string>(argv, argv + argc));
                CgiWEngUnit::StartUp();
                Create(mode, standalone);
            });
        // kBodyReturned means the child's function came back, so the engine served the request
        // without ending the process, as AutoTerminate is off.
        EXPECT_EQ(r.ExitCode, childproc::kBodyReturned) << c.What;
        EXPECT_EQ(Output(), "content-type:text/plain\r\n\r\n<x>") << c.What;
        EXPECT_NE(ReadFile(Dir + "/prog.Log").find("Request served without the resident server"), std::string::npos)
            << c.What;
    }
}

// A process without arguments is the resident server, whose requests the
// standard CGI engine serves: the Windows CGI engine neither runs a request
// nor becomes the current engine there.
TEST_F(CreateEngineTest, ResidentServerLeavesTheWindowsCgiEngineIdle) {
    const childproc::Result r = childproc::Run(
        {"SERVER_SOFTWARE=Srv/1", "CGI_VERSION=CGI/1.3a (Win)"}, "", {"prog"}, [&](int argc, char** argv) {
            Application.SetParams(std::vector<std::string>(argv, argv + argc));
            CgiWEngUnit::StartUp();
            Create(NormalMode, false);
            // The result goes to the error stream, since the standard output must stay empty for
            // the check below.
            const char* note = CurrentHttpEngine() ? "current" : "idle";
            (void)!write(2, note, strlen(note));
        });
    EXPECT_EQ(r.ExitCode, childproc::kBodyReturned);
    EXPECT_EQ(r.Err, "idle");
    EXPECT_EQ(r.Out, "");
}
