// Start-up and finalization steps of the unit CgiWEng (run by the package, in
// the package's unit order), and the unit-wide state they decide.
#include <sys/time.h>

#include <calvane/CgiSEng/ServerRole.h>
#include <calvane/CgiWEng/CgiWEng.h>
#include <calvane/HttpEng/ListenSocket.h>

namespace calvane {
namespace CgiWEngUnit {

namespace {
int gInitCount = 0;
// The start time is kept as the system clock's reading and converted on
// demand, so that a plain CGI process does not load the time zone just to
// remember a time it never asks for.
timeval gStartClock{};
bool gNotWinCgiEnvironment = false;
bool gIsServerInstance = false;
TCGIWinEngine* gServerEngine = nullptr;
}  // namespace

TDateTime ServerStartTime() {
    if (gStartClock.tv_sec == 0) return 0;
    return UnixToDateTime(gStartClock.tv_sec) + gStartClock.tv_usec / 1e6 / 86400.0;
}

bool NotWinCgiEnvironment() { return gNotWinCgiEnvironment; }
bool IsServerInstance() { return gIsServerInstance; }
TCGIWinEngine* ServerEngine() { return gServerEngine; }
void SetServerEngine(TCGIWinEngine* Engine) { gServerEngine = Engine; }

void StartUp() {
    gettimeofday(&gStartClock, nullptr);
    const bool noServer = GetEnvVar("SERVER_SOFTWARE").empty();
    gNotWinCgiEnvironment = IsLibrary() || (!noServer && !NamesWindowsCgi(GetEnvVar("CGI_VERSION")));
    const int args = Application.ParamCount();
    if (args >= 1) CurrentWinCgiContext().ProfileFileName = AddSystemDrive(Application.ParamStr(1));
    // Started without arguments (by hand), or by a stub with START_SERVER
    // and an environment of its own: the resident server. A program that a
    // FastCGI server started (no web server variables, a listening socket
    // as standard input) serves FastCGI instead.
    const bool fastCgi = noServer && StdInputIsListeningSocket();
    gIsServerInstance = (args == 0 && !fastCgi) || (Application.ParamStr(1) == "START_SERVER" && noServer &&
                                                    GetEnvVar("GATEWAY_INTERFACE").empty());
}

void Initialization() {
    if (gInitCount++ != 0) return;
    StartUp();
    SubmitAtStartUp();
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace CgiWEngUnit
}  // namespace calvane
