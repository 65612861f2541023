// The role of the process (inactive, plain CGI process, stub or resident
// server), decided once at unit start-up before the application creates its
// forms, and the unit-wide state that goes with it.
#pragma once

#include <string>

#include <calvane/Framework/Framework.h>

namespace calvane {

class TCGIStdEngine;

// The engine most recently built by TCGIStdEngine::CreateEngine.
extern TCGIStdEngine* ServerEngine;
// True when this process is the resident server: started with the argument
// START_SERVER, or with no arguments and no SERVER_SOFTWARE.
extern bool IsServerInstance;
// When the unit started (the resident server's age is measured from it).
extern TDateTime ServerStartTime;
// Set once a stub has seen the resident server's marker.
extern bool ServerWindowSeen;

enum class TServerRole {
    Inactive,        // not a standard CGI process: the unit does nothing
    PlainCgi,        // the application answers the request itself
    ResidentServer,  // serves requests handed over by stubs
};

// What the role decision looks at.
struct TServerRoleInputs {
    bool IsLibrary = false;
    int ParamCount = 0;
    std::string FirstParam;      // the first command-line argument
    std::string ServerSoftware;  // as GetEnvVar reports it
    std::string CgiVersion;
};

// True for the resident server (see IsServerInstance).
bool DecideServerInstance(const TServerRoleInputs& In);
// The role for the given start: a process that is not loaded as a library,
// whose CGI_VERSION does not name Windows CGI and that has SERVER_SOFTWARE
// or is the server instance runs standard CGI; among those the server
// instance is the resident server. Pure: no I/O.
TServerRole DecideServerRole(const TServerRoleInputs& In);

// The unit's start-up step: sets ServerStartTime and IsServerInstance and,
// in a plain CGI process, points the main thread's streams at standard
// output and standard input. A process that would be the resident server
// ends here with a message on standard error, since this build has no
// resident server.
void InitializeServerRole();

// Ends the process with Message on standard error and a non-zero exit code;
// used where a start takes a path (stub, resident server) that this build
// does not provide.
[[noreturn]] void EndUnsupportedRole(const std::string& Message);

}  // namespace calvane
