#include "ResidentServer.h"

#include <cstdlib>
#include <sys/inotify.h>
#include <thread>

#include <calvane/HttpEng/ProcessHelpers.h>

#include "DirWatch.h"
#include "ServerMarker.h"
#include "ServerRole.h"
#include "StatusFile.h"
#include "StdContext.h"
#include "StdEngine.h"

namespace calvane {

std::atomic<int> RunningRequestThreads{0};

double ServerLifetimeSeconds() {
    const std::string text = GetEnvVar("CALVANE_SERVER_LIFETIME");
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && v > 0 ? v : 90.0;
}

size_t ParseRequestVariables(const std::string& Data, TStringList& Lines) {
    int ends = 0;
    std::string line;
    for (size_t i = 0; i < Data.size(); ++i) {
        const char c = Data[i];
        if (c != '\r' && c != '\n') {
            line += c;
            ends = 0;
            continue;
        }
        if (++ends == 2) {
            Lines.Add(line);
            line.clear();
        }
        if (ends == 4) return i + 1;
    }
    return std::string::npos;
}

// ---- request threads -------------------------------------------------------------

TCGIRequestThread::TCGIRequestThread(const std::string& RequestFileName, TBody Body)
    : FRequestFileName(RequestFileName), FBody(std::move(Body)) {
    ++RunningRequestThreads;
}

TCGIRequestThread::~TCGIRequestThread() { --RunningRequestThreads; }

void TCGIRequestThread::Execute() {
    if (FBody) {
        try {
            FBody(*this);
        } catch (...) {
        }
        return;
    }
    RunStdRequest();
}

void TCGIRequestThread::RunStdRequest() {
    TCgiStdContext& ctx = CgiStdContext();
    TServerData data;
    ctx.CurrentCgiThread = this;
    ctx.ServerData = &data;
    ctx.RequestFileName = FRequestFileName;
    if (TCGIStdEngine* engine = ServerEngine) {
        try {
            engine->PrepareClientData(FRequestFileName);
            engine->ExecuteRequest();
        } catch (...) {
            // ExecuteRequest reports the request's own errors; nothing else
            // may leave a request thread.
        }
    }
    try {
        data.FinishRequest(FRequestFileName);
    } catch (...) {
    }
    ctx.ServerData = nullptr;
    ctx.CurrentCgiThread = nullptr;
}

namespace {
// Made on first use and never destroyed: a plain CGI process, which never
// asks, pays neither its construction nor its destruction.
TEntryServer& OtherKind() {
    static auto* serve = new TEntryServer();
    return *serve;
}
}  // namespace

void SetOtherKindServer(TEntryServer Serve) { OtherKind() = std::move(Serve); }
const TEntryServer& OtherKindServer() { return OtherKind(); }

// ---- start and end ---------------------------------------------------------------

namespace {

// The server's own bookkeeping object; never destroyed by a static
// destructor, since program end may still use it.
TServerData* gServerData = nullptr;

}  // namespace

void StartResidentServer() {
    if (!AcquireServerMarker()) {
        // Another server serves this hand-off directory; all its files are
        // its own. End before the units' finalization can touch them.
        std::_Exit(EXIT_SUCCESS);
    }
    ClearRetireRequest();
    gServerData = new TServerData();
    CgiStdContext().ServerData = gServerData;
    gServerData->StartServer();
}

void FinishResidentServer() {
    if (gServerData) {
        try {
            gServerData->RemoveStatusFileIfIdle();
        } catch (...) {
        }
        gServerData->Active = false;
    }
    ReleaseServerMarker();
}

// ---- wake-ups --------------------------------------------------------------------

namespace {

std::atomic<bool> gWakePending{false};
TTimer* gWakeTimer = nullptr;  // main thread only

void WakeOnMainThread() {
    gWakePending = false;
    if (gWakeTimer && gWakeTimer->Enabled()) gWakeTimer->Trigger();
}

}  // namespace

void StartServerWakeUps(TTimer* Timer) {
    gWakeTimer = Timer;
    const std::string dir = HandOffDirectory();
    const std::string status = ExtractFileName(StatusFileName());
    const std::string retire = ExtractFileName(RetireFileName());
    std::thread([dir, status, retire] {
        // A stub's record changes the status file's content; a mere look
        // (an open for writing that writes nothing) does not, nor does the
        // server's own heartbeat.
        // The retire request is renamed into place.
        TDirWatch watch(dir, IN_MODIFY | IN_MOVED_TO);
        const auto wakes = [&](const std::string& Name, uint32_t Event) {
            return (Event & IN_MODIFY) ? Name == status : Name == retire;
        };
        for (;;) {
            if (!watch.Wait(1000, wakes)) continue;
            if (!gWakePending.exchange(true)) Application.QueueCall(WakeOnMainThread);
        }
    }).detach();
}

}  // namespace calvane
