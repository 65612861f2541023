// The stub: the short-lived process a web server starts for each request of
// a program in a server mode. It hands the request to the resident server,
// waits for the answer and relays it to standard output.
#pragma once

#include <functional>
#include <string>

#include <calvane/Framework/Framework.h>

#include "ServerMarker.h"
#include "StatusFile.h"

namespace calvane {

// The longest a stub waits for its answer.
constexpr int StubWaitSeconds = 180;

// Waits until the resident server has answered the calling thread's
// submitted request, relays the answer and ends the process.
//  - The server's marker tells whether a server lives. A waiting request
//    whose server is gone (it retired, or was never started) gets a server
//    started for it; a request that a now dead server had claimed ends
//    without an answer (it is never run twice).
//  - A request whose record vanished before the server claimed it is
//    submitted again (at most a few times).
//  - SIGTERM, SIGINT or SIGHUP, or three minutes without an answer, end the
//    wait; the stub then withdraws its request and writes nothing.
// Returns (false) only when no server took the request: no server came up,
// or the request could not be submitted again. The request is then
// withdrawn but its request file kept, so that the caller can serve it.
bool WaitForServerAnswer();

// What a waiting stub handed over.
struct TStubRequest {
    TServerData* Data = nullptr;
    // The record's name: a standard CGI stub's request file, or a Windows
    // CGI stub's profile (which the server reads and never deletes).
    std::string Name;
    // The answer file to relay to Out; empty for Windows CGI, whose server
    // writes the web server's output file itself.
    std::string Answer;
    TStream* Out = nullptr;
};
bool WaitForServerAnswer(const TStubRequest& Request);

// Copies the answer file to Out, adding a Content-Length line where the
// header has none (see AnswerHead), then deletes it. Raises when the answer
// file cannot be opened exclusively.
void RelayAnswer(const std::string& AnswerFile, TStream& Out);

// Asks the server described by Marker to retire when it runs another
// program file than the one now installed, and this stub runs the installed
// one. Called before a request is submitted, so that a stale server never
// claims it.
void RetireStaleServer(const TServerMarkerInfo& Marker);

// A stub's first look, before the application creates its forms: true
// when a resident server has run here and its status file is there to
// submit to. A stale status file without a live server (no heartbeat for
// 30 s) is deleted instead; a server that runs stale code is asked to retire.
// A plain CGI process where no server ever ran pays one stat call for it.
bool ServerQueueAtStartUp();

// The stub's hand-over from the engine (no server answered at start-up):
// makes the status file, submits the request and starts a server if none
// lives. False when the request cannot be handed over (the hand-off
// directory is not writable, the request file name does not fit a record,
// the status file stayed busy); the caller then serves it itself.
bool HandOverRequest(TServerData& Data);
// The same with another way to submit (a Windows CGI stub submits its
// profile's path).
bool HandOverRequest(const std::function<bool()>& Submit);

}  // namespace calvane
