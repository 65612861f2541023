// Starting the resident server from a stub.
#pragma once

#include <string>
#include <vector>

namespace calvane {

// The environment a resident server starts with: only the variables of
// Env ("NAME=VALUE" each) that describe the machine and the library's own
// settings (PATH, HOME, USER, LOGNAME, TMPDIR, TZ, LANG, LANGUAGE, LC_*,
// LD_LIBRARY_PATH, CGI_LOG_DIR, CALVANE_*). None of the web server's
// request variables reach it: the server serves many requests, and without
// SERVER_SOFTWARE and GATEWAY_INTERFACE a process can be told apart from
// one that a web request started. Pure.
std::vector<std::string> ServerEnvironment(const std::vector<std::string>& Env);

// Starts Program with the single argument "START_SERVER", detached: a new
// session, standard handles on /dev/null, no inherited descriptors, the
// environment of ServerEnvironment(environ), not waited for. A server that
// kept the stub's standard output would hold the web server's pipe open for
// its whole life. False when the start failed.
bool StartServerProcess(const std::string& Program);

}  // namespace calvane
