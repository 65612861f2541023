// The resident server: its start, its request threads, the parsing of a
// handed-over request, and its end.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include <calvane/Framework/Framework.h>

namespace calvane {

class TCGIStdEngine;

// Runs one handed-over request on a thread of its own (ServerThreadMode);
// frees itself when done. Without a Body it runs a standard CGI request
// with the engine ServerEngine; an engine of another interface passes its
// own.
class TCGIRequestThread : public TThread, public TObject {
public:
    using TBody = std::function<void(TCGIRequestThread& Thread)>;
    explicit TCGIRequestThread(const std::string& RequestFileName, TBody Body = {});
    ~TCGIRequestThread() override;
    const std::string& RequestFileName() const { return FRequestFileName; }

protected:
    void Execute() override;

private:
    void RunStdRequest();
    std::string FRequestFileName;
    TBody FBody;
};

// The resident server serves the requests of other interfaces (Windows CGI)
// from the same status file: their engine registers here how to serve a
// claimed entry (in ServerMode on the calling thread, or on a request
// thread), and the server's tick then claims such entries too.
using TEntryServer = std::function<void(const std::string& Name)>;
void SetOtherKindServer(TEntryServer Serve);
const TEntryServer& OtherKindServer();

// Request threads that have not finished yet.
extern std::atomic<int> RunningRequestThreads;

// How long a resident server lives: 90 seconds, or the number of seconds in
// the environment variable CALVANE_SERVER_LIFETIME (for tests and for sites
// that want fresher or longer-lived servers).
double ServerLifetimeSeconds();

// Parses the variable block at the start of a request file: every byte that
// is neither CR nor LF joins the current line; the second line-end byte in
// a row adds the line to Lines; the fourth in a row ends the block. Returns
// the number of bytes the block took (where the body starts), or
// std::string::npos when Data ends before the block does (every full line
// is added anyway). Pure.
size_t ParseRequestVariables(const std::string& Data, TStringList& Lines);

// The server role's start-up: takes the marker or, when another server
// lives, ends the process at once without touching anything; then takes
// over the status file (TServerData::StartServer).
void StartResidentServer();
// The server role's end: deletes the status file when no request waits in
// it and lets go of the marker. Program end runs it; a retiring server runs
// it before ending itself.
void FinishResidentServer();

// Starts the thread that watches the hand-off directory and runs the
// server's next tick at once when a stub has handed over a request or asked
// the server to retire (the 50 ms timer stays the upper bound).
void StartServerWakeUps(TTimer* Timer);

}  // namespace calvane
