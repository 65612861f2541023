#include "Stub.h"

#include <chrono>
#include <functional>
#include <csignal>
#include <sys/inotify.h>

#include <calvane/HttpEng/Log.h>
#include <calvane/HttpEng/ProcessHelpers.h>

#include "DirWatch.h"
#include "ServerProcess.h"
#include "ServerRole.h"
#include "StdContext.h"

namespace calvane {

namespace {

volatile std::sig_atomic_t gQuit = 0;

void OnQuitSignal(int) { gQuit = 1; }

// The signals that tell a stub to stop waiting. Without SA_RESTART, so the
// wait itself is interrupted.
void CatchQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point T) { return std::chrono::duration<double>(Clock::now() - T).count(); }

// A stub submits a vanished request again this many times at most.
constexpr int MaxResubmissions = 3;
// A stub starts a server at most this often while its request waits with
// none alive (a server takes the marker within milliseconds of its start).
constexpr double ServerStartSpacing = 1.0;
// A stub that has started servers this long without seeing one gives up.
constexpr double NoServerSeconds = 10.0;

bool EnsureStatusFile() {
    TLockedStatusFile file;
    return file.OpenWithin(StatusFileName(), true, TStatusBudgets::Submit) == TLockedStatusFile::orOpened;
}

// What one look at the hand-off files tells the waiting stub to do.
enum class TNext { Wait, Relay, Resubmit, StartServer, Abort };

TNext Decide(int State, bool ServerAlive, bool AnswerExists) {
    switch (State) {
        // No record (or no status file: a server that retired idle deletes
        // it): answered, or lost before anybody claimed it.
        case stFinished:
        case stNoStatusFile: return AnswerExists ? TNext::Relay : TNext::Resubmit;
        // Busy for a whole budget under heavy load; the wait's own limit
        // still bounds it.
        case stStatusBusy: return TNext::Wait;
        case stClaimed: return ServerAlive ? TNext::Wait : TNext::Abort;
        default: return ServerAlive ? TNext::Wait : TNext::StartServer;
    }
}

// The request's state and the server's marker. The state first: a record
// still claimed when the marker is found gone afterwards was claimed by a
// server that has died, or finished by one that retired in between (a
// second look tells which).
int LookAtRequest(TServerData& Data, TServerMarkerInfo& Marker) {
    int state = Data.RequestState();
    Marker = ReadServerMarker();
    if (state == stClaimed && !Marker.Present) {
        state = Data.RequestState();
        Marker = ReadServerMarker();
    }
    return state;
}

[[noreturn]] void EndStub() {
    TerminateCgi();
    std::exit(ExitCode);  // only reached when loaded as a library
}

}  // namespace

void RelayAnswer(const std::string& AnswerFile, TStream& Out) {
    const int64_t size = FileSize(AnswerFile);
    TFileStream in(AnswerFile, fmOpenRead | fmShareExclusive | fmNoFollow);
    // Nobody else reads it: it goes whether or not the client takes it all.
    DeleteFile(AnswerFile);
    std::string block(RelayBlockSize, '\0');
    const int32_t n = in.Read(&block[0], RelayBlockSize);
    block.resize(static_cast<size_t>(n > 0 ? n : 0));
    Out.WriteString(AnswerHead(block, size));
    if (n == RelayBlockSize) {
        char buf[65536];
        for (int32_t m; (m = in.Read(buf, sizeof buf)) > 0;) Out.WriteBuffer(buf, m);
    }
}

void RetireStaleServer(const TServerMarkerInfo& Marker) {
    if (!Marker.Present || !Marker.HasProgram) return;
    TProgramIdentity installed;
    const TProgramIdentity running = RunningProgramIdentity();
    // Only a stub that runs the installed file may judge: one started just
    // before a redeploy would otherwise retire the new server.
    if (!ProgramFileIdentity(ExeOrDllPath(), installed) || installed != running) return;
    if (Marker.Program != installed) RequestRetire(Marker.Pid);
}

bool ServerQueueAtStartUp() {
    const std::string status = ExistingStatusFileName();
    if (!FileExists(status)) return false;
    const TServerMarkerInfo marker = ReadServerMarker();
    if (!marker.Present && StatusFileStale(status)) {
        TLockedStatusFile file;
        if (file.Open(status, false) == TLockedStatusFile::orOpened) file.Unlink();
        return false;
    }
    RetireStaleServer(marker);
    return true;
}

bool HandOverRequest(TServerData& Data) { return HandOverRequest([&Data] { return Data.SubmitRequest(); }); }

bool HandOverRequest(const std::function<bool()>& Submit) {
    const std::string dir = HandOffDirectory();
    if (!HandOffDirectoryUsable(dir)) {
        Log("Hand-off directory " + dir + " is not a private directory of this user");
        return false;
    }
    if (!EnsureStatusFile()) {
        Log("Can not create file " + StatusFileName());
        return false;
    }
    const TServerMarkerInfo marker = ReadServerMarker();
    RetireStaleServer(marker);
    if (!Submit()) return false;
    if (!marker.Present) StartServerProcess(ExeOrDllPath());
    return true;
}

bool WaitForServerAnswer() {
    TCgiStdContext& ctx = CgiStdContext();
    TStubRequest request;
    request.Data = ctx.ServerData;
    request.Name = ctx.RequestFileName;
    request.Answer = AnswerFileName(ctx.RequestFileName);
    request.Out = ctx.OutStream.get();
    return WaitForServerAnswer(request);
}

bool WaitForServerAnswer(const TStubRequest& Request) {
    TServerData& data = *Request.Data;
    const std::string& answer = Request.Answer;
    const bool relays = !answer.empty();
    CatchQuitSignals();
    const std::string ownName = ExtractFileName(Request.Name);
    const std::string markerName = ExtractFileName(ServerMarkerFileName());
    const std::string statusName = ExtractFileName(StatusFileName());
    // The server deletes a request file as the last step of its request; a
    // server that ends closes its marker file. Not every write of the
    // status file: stubs open it for writing on every look; but a profile
    // is never deleted, so a Windows CGI stub looks whenever the records
    // change.
    TDirWatch watch(HandOffDirectory(), IN_DELETE | IN_CLOSE_WRITE | (relays ? 0 : IN_MODIFY));
    const auto wakes = [&](const std::string& Name, uint32_t Event) {
        if (Event & IN_MODIFY) return Name == statusName;
        return (Event & IN_DELETE) ? Name == ownName || Name == statusName : Name == markerName;
    };
    const Clock::time_point start = Clock::now();
    Clock::time_point lastStart = start - std::chrono::hours(1);
    int resubmissions = 0;
    try {
        while (!gQuit && SecondsSince(start) < StubWaitSeconds) {
            TServerMarkerInfo marker;
            const int state = LookAtRequest(data, marker);
            ServerWindowSeen = ServerWindowSeen || marker.Present;
            // Without an answer file to relay, a vanished record means done.
            const bool answered = (state == stFinished || state == stNoStatusFile) && (!relays || FileExists(answer));
            const TNext next = Decide(state, marker.Present, answered);
            if (next == TNext::Relay) {
                if (relays) RelayAnswer(answer, *Request.Out);
                EndStub();
            }
            if (next == TNext::Abort) {
                // The server died while it served this request; what it
                // wrote of the answer is of no use.
                data.DropRequestFile();
                if (relays) DeleteFile(answer);
                EndStub();
            }
            if (next == TNext::Resubmit) {
                // Still ours (the server deletes it once it has run it): the
                // record was lost before anybody claimed it.
                if (resubmissions++ >= MaxResubmissions || !FileExists(Request.Name) || !EnsureStatusFile() ||
                    !data.SubmitEntry(Request.Name))
                    break;
                continue;
            }
            // Servers were started and none came up (the program cannot be
            // run that way here): stop waiting for one.
            if (next == TNext::StartServer && !ServerWindowSeen && SecondsSince(start) > NoServerSeconds) break;
            if (next == TNext::StartServer && SecondsSince(lastStart) >= ServerStartSpacing) {
                lastStart = Clock::now();
                StartServerProcess(ExeOrDllPath());
            }
            watch.Wait(100, wakes);
        }
        if (gQuit || SecondsSince(start) >= StubWaitSeconds) {
            data.WithdrawRequest(false);
            EndStub();
        }
        // No server took the request: the caller serves it from its file.
        Log("CGI server aborted");
        if (data.WithdrawRequest(true) && FileExists(Request.Name)) return false;
    } catch (const std::exception& e) {
        Log(e.what());
    } catch (...) {
    }
    EndStub();
}

}  // namespace calvane
