#include "ServerRole.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

#include <calvane/HttpEng/ProcessHelpers.h>

#include "StdContext.h"

namespace calvane {

TCGIStdEngine* ServerEngine = nullptr;
bool IsServerInstance = false;
TDateTime ServerStartTime = 0;
bool ServerWindowSeen = false;

bool DecideServerInstance(const TServerRoleInputs& In) {
    // The argument is compared exactly, letter case included.
    return (In.ParamCount == 0 && In.ServerSoftware.empty()) || (In.ParamCount > 0 && In.FirstParam == "START_SERVER");
}

TServerRole DecideServerRole(const TServerRoleInputs& In) {
    const bool server = DecideServerInstance(In);
    const bool windowsCgi = AnsiUpperCase(In.CgiVersion).find("WIN") != std::string::npos;
    if (In.IsLibrary || windowsCgi || (In.ServerSoftware.empty() && !server)) return TServerRole::Inactive;
    return server ? TServerRole::ResidentServer : TServerRole::PlainCgi;
}

void EndUnsupportedRole(const std::string& Message) {
    std::string program = ExtractFileName(Application.ParamStr(0));
    if (program.empty()) program = "calvane";
    const std::string line = program + ": " + Message + "\n";
    // Straight to the descriptor: nothing else of the process is set up yet.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    std::exit(EXIT_FAILURE);
}

void InitializeServerRole() {
    TServerRoleInputs in;
    in.IsLibrary = IsLibrary();
    in.ParamCount = Application.ParamCount();
    in.FirstParam = Application.ParamStr(1);
    in.ServerSoftware = GetEnvVar("SERVER_SOFTWARE");
    in.CgiVersion = GetEnvVar("CGI_VERSION");
    IsServerInstance = DecideServerInstance(in);
    switch (DecideServerRole(in)) {
        case TServerRole::Inactive: return;
        case TServerRole::ResidentServer:
            // Only the resident server and its stubs use the start time; a
            // plain CGI process skips the time-zone lookup it costs.
            ServerStartTime = Now();
            EndUnsupportedRole(
                "started without SERVER_SOFTWARE and without arguments (or with START_SERVER), so this process "
                "would be the resident server, which this build does not provide. Run the program from a web "
                "server as a CGI program, or pass a Windows CGI profile file as its argument.");
        case TServerRole::PlainCgi: {
            TCgiStdContext& ctx = CgiStdContext();
            ctx.OutStream = std::make_unique<THandleStream>(STDOUT_FILENO);
            ctx.InStream = std::make_unique<THandleStream>(STDIN_FILENO);
            return;
        }
    }
}

}  // namespace calvane
