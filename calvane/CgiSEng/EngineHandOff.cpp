// TCGIStdEngine's parts in the stub and in the resident server: the hand-over
// of a request, the server's tick and the preparation of a handed-over
// request.
#include <calvane/HttpEng/Log.h>
#include <calvane/HttpEng/ProcessHelpers.h>

#include "ResidentServer.h"
#include "ServerMarker.h"
#include "ServerRole.h"
#include "StatusFile.h"
#include "StdEngine.h"
#include "Stub.h"

namespace calvane {

namespace {

// Set once the server stops claiming requests; it ends as soon as the
// requests it claimed are done.
bool gRetiring = false;
double gLifetime = 90.0;

void ReadVariableBlock(TStream& In, TStringList& Lines) {
    std::string data;
    char buf[16384];
    for (;;) {
        const int32_t n = In.Read(buf, sizeof buf);
        if (n > 0) data.append(buf, static_cast<size_t>(n));
        Lines.Clear();
        const size_t body = ParseRequestVariables(data, Lines);
        if (body != std::string::npos) {
            In.Seek(static_cast<int64_t>(body), soBeginning);
            return;
        }
        if (n <= 0) return;
    }
}

}  // namespace

// ---- the stub ----------------------------------------------------------------------

void TCGIStdEngine::TryHandOver() {
    TServerData* data = PlainCgiServerData();
    // None outside a CGI start; a request file already written means the
    // hand-over at start-up found no server to take it.
    if (!data || data->RequestWritten()) return;
    bool handedOver = false;
    try {
        handedOver = HandOverRequest(*data);
    } catch (const std::exception& e) {
        Log(e.what());
    }
    if (handedOver) WaitForServerAnswer();  // returns only when no server took it
    Log("Request served without the resident server");
}

void TCGIStdEngine::ServeHere() {
    TCgiStdContext& ctx = CgiStdContext();
    if (ctx.ServerData && ctx.ServerData->RequestWritten()) {
        // The body is in the request file by now, no longer on standard input.
        try {
            auto in = std::make_unique<TFileStream>(ctx.RequestFileName, fmOpenRead | fmShareDenyNone | fmNoFollow);
            in->Seek(ctx.ServerData->BodyOffset(), soBeginning);
            ctx.InStream = std::move(in);
        } catch (...) {
        }
        ctx.ServerData->DropRequestFile();
    }
    ExecuteRequest();
    if (FAutoTerminate) TerminateCgi();
}

// ---- the resident server -----------------------------------------------------------

void TCGIStdEngine::StartServing() {
    gLifetime = ServerLifetimeSeconds();
    Application.SetTitle(ServerWindowTitle());
    FTimer = new TTimer(this);
    FTimer->SetInterval(50);
    FTimer->SetOnTimer([this](TObject* Sender) { TheTimerOnTimer(Sender); });
    FTimer->SetEnabled(true);
    StartServerWakeUps(FTimer);
}

void TCGIStdEngine::TheTimerOnTimer(TObject* /*Sender*/) {
    FTimer->SetEnabled(false);
    if (!gRetiring) gRetiring = (Now() - ServerStartTime) * 86400.0 > gLifetime;
    bool claimed = false;
    if (!gRetiring) {
        try {
            claimed = ClaimAndDispatch();
        } catch (...) {
            // A failed claim is tried again at the next tick.
        }
    }
    // Without its status file no stub can reach the server any more.
    if (!gRetiring && !FileExists(StatusFileName())) gRetiring = true;
    if (gRetiring && RunningRequestThreads == 0) RetireNow();
    FTimer->SetEnabled(true);
    // More may wait: the next claim need not wait for the interval.
    if (claimed) FTimer->Trigger();
}

bool TCGIStdEngine::ClaimAndDispatch() {
    TServerData* data = CgiStdContext().ServerData;
    if (!data) return false;
    TServerRequestEntry entry;
    const TEntryServer& other = OtherKindServer();
    const auto accepts = [&other](const std::string& Name) { return IsStdRequestName(Name) || other; };
    if (!data->ClaimNextRequest(entry, RetireRequested, accepts)) {
        if (RetireRequested()) gRetiring = true;
        return false;
    }
    const std::string name = EntryName(entry);
    // A stub that died (or gave up) no longer holds its request file (or
    // profile): nobody would read the answer.
    if (!ClientHoldsRequestFile(name)) data->FinishRequest(name);
    else if (IsStdRequestName(name)) ProcessClientRequest(name);
    else other(name);
    return true;
}

void TCGIStdEngine::ServeHandedOverRequest(const std::string& Name) {
    if (FCGIMode == ServerThreadMode) {
        TThread::Spawn<TCGIRequestThread>(true, Name);
        return;
    }
    PrepareClientData(Name);
    ExecuteRequest();
    if (TServerData* data = CgiStdContext().ServerData) data->FinishRequest(Name);
}

void TCGIStdEngine::RetireNow() {
    FinishResidentServer();
    TerminateCgi();
    std::exit(ExitCode);  // only reached when loaded as a library
}

void TCGIStdEngine::PrepareClientData(const std::string& Name) {
    TCgiStdContext& ctx = CgiStdContext();
    try {
        const std::string base = Name.substr(0, Name.size() >= 3 ? Name.size() - 3 : 0);
        ctx.InStream = std::make_unique<TFileStream>(base + "REQ", fmOpenRead | fmShareDenyNone | fmNoFollow);
        ctx.OutStream =
            std::make_unique<TFileStream>(base + "OUT", fmCreate | fmShareDenyNone | fmNoFollow | fmPrivate);
        ctx.RequestVariables = std::make_unique<TStringList>();
        ReadVariableBlock(*ctx.InStream, *ctx.RequestVariables);
    } catch (...) {
        // The request runs with what was set up.
    }
}

}  // namespace calvane
