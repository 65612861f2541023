#include "ServerRole.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

#include <calvane/HttpEng/ListenSocket.h>
#include <calvane/HttpEng/ProcessHelpers.h>

#include "ResidentServer.h"
#include "StatusFile.h"
#include "StdContext.h"
#include "Stub.h"

namespace calvane {

TCGIStdEngine* ServerEngine = nullptr;
bool IsServerInstance = false;
TDateTime ServerStartTime = 0;
bool ServerWindowSeen = false;

bool NamesWindowsCgi(const std::string& CgiVersion) {
    // Mostly unset: no copy to upper-case then.
    return !CgiVersion.empty() && AnsiUpperCase(CgiVersion).find("WIN") != std::string::npos;
}

bool DecideServerInstance(const TServerRoleInputs& In) {
    if (!In.ServerSoftware.empty() || !In.GatewayInterface.empty() || In.FastCgiListener) return false;
    // The argument is compared exactly, letter case included.
    return In.ParamCount == 0 || In.FirstParam == "START_SERVER";
}

TServerRole DecideServerRole(const TServerRoleInputs& In) {
    const bool server = DecideServerInstance(In);
    const bool windowsCgi = NamesWindowsCgi(In.CgiVersion);
    if (In.IsLibrary || windowsCgi || (In.ServerSoftware.empty() && !server)) return TServerRole::Inactive;
    return server ? TServerRole::ResidentServer : TServerRole::PlainCgi;
}

namespace {
// The main thread's block in a process a web server started.
TCgiStdContext* PlainCgiContext = nullptr;
}  // namespace

void InitializeServerRole() {
    TServerRoleInputs in;
    in.IsLibrary = IsLibrary();
    in.ParamCount = Application.ParamCount();
    in.FirstParam = Application.ParamStr(1);
    in.ServerSoftware = GetEnvVar("SERVER_SOFTWARE");
    in.CgiVersion = GetEnvVar("CGI_VERSION");
    in.GatewayInterface = GetEnvVar("GATEWAY_INTERFACE");
    // Only a process without the web server's variables asks.
    in.FastCgiListener = in.ServerSoftware.empty() && in.GatewayInterface.empty() && StdInputIsListeningSocket();
    IsServerInstance = DecideServerInstance(in);
    const TServerRole role = DecideServerRole(in);
    if (role == TServerRole::Inactive) return;
    if (role == TServerRole::ResidentServer) {
        // Only the server's age is measured from it; a plain CGI process
        // skips the time-zone lookup it costs.
        ServerStartTime = Now();
        StartResidentServer();
        return;
    }
    TCgiStdContext& ctx = CgiStdContext();
    ctx.OutStream = std::make_unique<THandleStream>(STDOUT_FILENO);
    ctx.InStream = std::make_unique<THandleStream>(STDIN_FILENO);
    PlainCgiContext = &ctx;
    // Where a resident server has run, hand the request over at once.
    // Elsewhere the hand-off record waits for a hand-over that may never
    // come (PlainCgiServerData).
    if (!ServerQueueAtStartUp()) return;
    // Returns only when no server took the request: the application then
    // starts and serves it itself (see TCGIStdEngine::ProcessClientRequest).
    if (PlainCgiServerData()->SubmitRequest()) WaitForServerAnswer();
}

TServerData* PlainCgiServerData() {
    TCgiStdContext& ctx = CgiStdContext();
    // Never destroyed: the process may end from anywhere while it is in use.
    if (!ctx.ServerData && &ctx == PlainCgiContext) ctx.ServerData = new TServerData();
    return ctx.ServerData;
}

}  // namespace calvane
