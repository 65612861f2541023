// The role decision at start-up, and the processes that must end at once
// because this build has no resident server.
#include <gtest/gtest.h>

#include <cstring>

#include <calvane/calvane.h>

#include "ChildProcess.h"

using namespace calvane;

namespace {

struct RoleCase {
    const char* What;
    TServerRoleInputs In;
    bool Instance;
    TServerRole Role;
};

TEST(ServerRole, DecidedFromLibraryFlagArgumentsAndEnvironment) {
    using R = TServerRole;
    const RoleCase cases[] = {
        {"started by hand", {false, 0, "", "", "", ""}, true, R::ResidentServer},
        {"START_SERVER", {false, 1, "START_SERVER", "", "", ""}, true, R::ResidentServer},
        // A web server may pass "?START_SERVER" as the argument: a web
        // request never makes a process the resident server.
        {"START_SERVER under a web server", {false, 1, "START_SERVER", "Apache", "", "CGI/1.1"}, false, R::PlainCgi},
        {"START_SERVER with GATEWAY_INTERFACE only", {false, 1, "START_SERVER", "", "", "CGI/1.1"}, false,
         R::Inactive},
        {"argument case matters", {false, 1, "start_server", "", "", ""}, false, R::Inactive},
        {"Windows CGI profile argument", {false, 1, "/tmp/req.ini", "", "", ""}, false, R::Inactive},
        {"standard CGI", {false, 0, "", "lighttpd/1.4", "CGI/1.1", "CGI/1.1"}, false, R::PlainCgi},
        {"standard CGI with arguments", {false, 2, "a", "nginx", "", ""}, false, R::PlainCgi},
        {"CGI_VERSION naming Windows CGI", {false, 0, "", "Apache", "CGI/1.3a (Win)", ""}, false, R::Inactive},
        {"WIN in any letter case", {false, 0, "", "Apache", "cgi/1.3 wIn", ""}, false, R::Inactive},
        {"Windows CGI resident server", {false, 1, "START_SERVER", "", "CGI/1.3a (WIN)", ""}, true, R::Inactive},
        {"loaded as a library", {true, 0, "", "Apache", "", ""}, false, R::Inactive},
        {"library without a web server", {true, 0, "", "", "", ""}, true, R::Inactive},
        {"started by a FastCGI server", {false, 0, "", "", "", "", true}, false, R::Inactive},
    };
    for (const RoleCase& c : cases) {
        EXPECT_EQ(DecideServerInstance(c.In), c.Instance) << c.What;
        EXPECT_EQ(DecideServerRole(c.In), c.Role) << c.What;
    }
}

// A program's start: Application.Initialize decides the role, then an
// engine is created as the general engine would create it.
void StartProgram(int argc, char** argv, TCGIMode Mode) {
    Application.Initialize(argc, argv);
    TForm* form = Application.CreateForm<TForm>();
    TCGIStdEngine::CreateEngine(
        form, nullptr, [](TObject*) { Put("<P>served</P>"); }, nullptr, nullptr, true, "text/html", true, 10000, "", "",
        true, Mode, false);
    // Only a process that served no request gets here.
    const char* note = CurrentHttpEngine() ? "current engine set\n" : "no current engine\n";
    (void)!write(2, note, strlen(note));
}

TEST(ServerRole, WindowsCgiProcessLeavesTheStandardEngineInactive) {
    const childproc::Result r =
        childproc::Run({"SERVER_SOFTWARE=Apache", "CGI_VERSION=CGI/1.3a (Win)"}, "a=1", {"prog"},
                       [](int argc, char** argv) { StartProgram(argc, argv, NormalMode); });
    EXPECT_EQ(r.ExitCode, childproc::kBodyReturned);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "no current engine\n");
    EXPECT_EQ(r.StdinConsumed, 0);
}

}  // namespace
