// The role of the process (inactive, plain CGI process, stub or resident
// server), decided once at unit start-up before the application creates its
// forms, and the unit-wide state that goes with it.
#pragma once

#include <string>

#include <calvane/Framework/Framework.h>

namespace calvane {

class TCGIStdEngine;
class TServerData;

// The engine most recently built by TCGIStdEngine::CreateEngine.
extern TCGIStdEngine* ServerEngine;
// True when this process is the resident server (see DecideServerInstance).
extern bool IsServerInstance;
// When the unit started (the resident server's age is measured from it).
extern TDateTime ServerStartTime;
// Set once a stub has seen the resident server's marker.
extern bool ServerWindowSeen;

enum class TServerRole {
    Inactive,        // not a standard CGI process: the unit does nothing
    PlainCgi,        // a web server started it: it answers or hands over
    ResidentServer,  // serves requests handed over by stubs
};

// What the role decision looks at.
struct TServerRoleInputs {
    bool IsLibrary = false;
    int ParamCount = 0;
    std::string FirstParam;      // the first command-line argument
    std::string ServerSoftware;  // as GetEnvVar reports it
    std::string CgiVersion;
    std::string GatewayInterface;
    // Standard input is a listening socket: a FastCGI server started the
    // program, which then serves that server's connections.
    bool FastCgiListener = false;
};

// True when a CGI_VERSION value names Windows CGI ("WIN" in any case).
bool NamesWindowsCgi(const std::string& CgiVersion);

// True for the resident server: started with no arguments or with the
// single argument START_SERVER (letter case significant), and not by a web
// server. A process whose environment has SERVER_SOFTWARE or
// GATEWAY_INTERFACE was started for a web request; it is never the server,
// whatever its arguments (a web server may pass a query string such as
// "?START_SERVER" as the argument). Stubs start servers with an environment
// of their own, without the web server's variables. A process started by a
// FastCGI server (FastCgiListener) is never the resident server either.
bool DecideServerInstance(const TServerRoleInputs& In);
// The role for the given start: a process that is not loaded as a library,
// whose CGI_VERSION does not name Windows CGI and that has SERVER_SOFTWARE
// or is the server instance runs standard CGI; among those the server
// instance is the resident server. Pure: no I/O.
TServerRole DecideServerRole(const TServerRoleInputs& In);

// The unit's start-up step. Sets ServerStartTime and IsServerInstance, then
// by role:
//  - resident server: takes the server marker (or ends at once when another
//    server lives) and takes over the status file;
//  - a process started by a web server: points the main thread's streams at
//    standard output and standard input; where a resident server has run,
//    it submits the request and, when that succeeds, waits for the answer,
//    relays it and ends, before the application creates its forms.
// A plain CGI process where no server ever ran pays one stat call for it.
void InitializeServerRole();

// The hand-off record of the running thread: in the main thread of a
// process a web server started, made on first use; otherwise the one the
// thread has, if any.
TServerData* PlainCgiServerData();

}  // namespace calvane
