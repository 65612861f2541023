// TCGIWinEngine in the resident-server modes. The hand-off machinery is the
// standard CGI engine's (one status file, one server marker, one resident
// server process for both interfaces); what differs is what is handed over:
// a Windows CGI request already lives in the web server's files, so the
// stub submits its profile's path, writes no request file and relays
// nothing, and the server runs the request straight on those files.
#include <calvane/CgiSEng/ResidentServer.h>
#include <calvane/CgiSEng/ServerMarker.h>
#include <calvane/CgiSEng/StatusFile.h>
#include <calvane/CgiSEng/Stub.h>
#include <calvane/HttpEng/Log.h>

#include "WinEngine.h"

namespace calvane {

namespace {

// The stub's bookkeeping; never destroyed by a static destructor, since
// the process may end from anywhere while it is in use. Its lock on the
// profile tells the server that the stub still waits.
TServerData* gStubData = nullptr;
bool gHandOverTried = false;

TServerData& StubData(const std::string& ProfilePath) {
    if (!gStubData) gStubData = new TServerData();
    gStubData->HoldClientFile(ProfilePath);
    return *gStubData;
}

// Waits for the server; returns only when no server took the request.
void WaitForServer(const std::string& ProfilePath) {
    TStubRequest request;
    request.Data = gStubData;
    request.Name = ProfilePath;
    WaitForServerAnswer(request);
}

}  // namespace

namespace CgiWEngUnit {

void SubmitAtStartUp() {
    if (NotWinCgiEnvironment() || IsServerInstance() || Application.ParamCount() < 1) return;
    if (!ServerQueueAtStartUp()) return;
    const std::string profile = CurrentWinCgiContext().ProfileFileName;
    gHandOverTried = true;
    if (StubData(profile).SubmitEntry(profile)) WaitForServer(profile);
}

}  // namespace CgiWEngUnit

void TCGIWinEngine::TryHandOver(const std::string& ProfilePath) {
    // The hand-over at start-up found no server to take the request.
    if (gHandOverTried) return;
    gHandOverTried = true;
    TServerData& data = StubData(ProfilePath);
    bool handedOver = false;
    try {
        handedOver = HandOverRequest([&] { return data.SubmitEntry(ProfilePath); });
    } catch (const std::exception& e) {
        Log(e.what());
    }
    if (handedOver) WaitForServer(ProfilePath);
    Log("Request served without the resident server");
}

void TCGIWinEngine::ServeHandedOver(const std::string& ProfilePath) {
    if (FCGIMode == ServerThreadMode) {
        TThread::Spawn<TCGIRequestThread>(true, ProfilePath, [this](TCGIRequestThread& Thread) {
            RunRequestThread(&Thread, Thread.RequestFileName());
        });
        return;
    }
    RunRequestThread(nullptr, ProfilePath);
}

void TCGIWinEngine::RunRequestThread(TObject* Thread, const std::string& ProfilePath) {
    WinCgiRequestContext& ctx = CurrentWinCgiContext();
    ctx.CurrentCgiThread = Thread;
    ctx.ProfileFileName = ProfilePath;
    ctx.FormData.clear();
    try {
        ExecuteRequest();
    } catch (...) {
        // ExecuteRequest reports the request's own errors.
    }
    try {
        // The output file is the web server's answer: it must be complete
        // and closed before the record goes.
        ctx.OutStream.reset();
    } catch (...) {
    }
    try {
        TServerData data;
        data.FinishRequest(ProfilePath);
    } catch (...) {
    }
    ctx.CurrentCgiThread = nullptr;
}

}  // namespace calvane
