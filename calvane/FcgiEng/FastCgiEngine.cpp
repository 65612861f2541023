#include "FastCgiEngine.h"

#include <cerrno>
#include <typeinfo>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fcgiapp.h>

#include <calvane/GenEng/GeneralEngine.h>
#include <calvane/HttpEng/ListenSocket.h>
#include <calvane/HttpEng/Log.h>
#include <calvane/HttpEng/ProcessHelpers.h>

#include "FcgiStreams.h"

namespace calvane {

namespace {

// The signals that end the process gracefully.
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// The request's FastCGI parameters as NAME=VALUE lines, the form in which
// the standard CGI engine looks variables up.
std::unique_ptr<TStringList> RequestVariablesOf(char** Envp) {
    auto list = std::make_unique<TStringList>();
    for (char** p = Envp; p && *p; ++p) list->Add(*p);
    return list;
}

}  // namespace

const TClassInfo& TFastCgiEngine::StaticClassInfo() {
    static constexpr auto info =
        TClassBuilder<TFastCgiEngine>("TFastCgiEngine", &TCGIStdEngine::StaticClassInfo).Creatable().Build();
    return info;
}

// Put is the standard engine's; an application's descendant may have its own.
bool TFastCgiEngine::PutIsOwn() const { return typeid(*this) == typeid(TFastCgiEngine); }

TFastCgiEngine::TFastCgiEngine(TComponent* AOwner) : TCGIStdEngine(AOwner) {}

TFastCgiEngine* TFastCgiEngine::CreateEngine(TGeneralHttpEngine& Settings) {
    auto* e = new TFastCgiEngine(Settings.Owner());
    e->TakeSettings(Settings.OnFirstExecRequest(), Settings.OnExecRequest(), Settings.OnLastExecRequest(),
                    Settings.OnRequestError(), Settings.AutoHttpHeader(), Settings.AutoContentType(),
                    Settings.AutoReadInput(), Settings.AutoReadLimit(), Settings.TempDir());
    e->SetCGIMode(Settings.CGIMode());
    e->SetAutoTerminate(false);
    e->SetFirstRequest(true);
    if (e->Designing() || IsLibrary()) return e;
    SetCurrentHttpEngine(e);
    e->Serve();
    TerminateCgi();
    return e;
}

bool TFastCgiEngine::ValidEngine() { return !IsLibrary() && StdInputIsListeningSocket(); }

int32_t TFastCgiEngine::ThreadCount() {
    const int32_t configured = StrToIntDef(GetEnvVar("FASTCGI_THREADS"), 0);
    if (configured > 0) return configured;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int32_t>(cores) : 1;
}

// ---- serving ---------------------------------------------------------------------

void TFastCgiEngine::Serve() {
    if (FCGX_Init() != 0) {
        Log("FastCGI: the protocol library did not start");
        ExitCode = 1;
        return;
    }
    // The stop signals wait for this thread alone: the serving threads
    // inherit the blocked set.
    const sigset_t stop = StopSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stop, &previous);
    const int32_t count = CGIMode() == ServerThreadMode ? ThreadCount() : 1;
    std::vector<std::thread> threads;
    for (int32_t i = 0; i < count; ++i) threads.emplace_back([this] { ServeRequests(); });
    int signal = 0;
    sigwait(&stop, &signal);
    // No new connection is taken: shutting the listening socket down wakes
    // the threads waiting in accept. Requests already accepted run to the
    // end; the web server sends new ones to another instance.
    FStopping = true;
    FCGX_ShutdownPending();
    shutdown(STDIN_FILENO, SHUT_RDWR);
    for (std::thread& t : threads) t.join();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// One serving thread: accepts a request, runs it, and again, until the
// process stops. Accepting is serialised, so that one waiting thread takes
// each connection.
void TFastCgiEngine::ServeRequests() {
    FCGX_Request request;
    FCGX_InitRequest(&request, STDIN_FILENO, 0);
    while (!FStopping) {
        int rc;
        {
            std::lock_guard<std::mutex> lock(FAcceptLock);
            if (FStopping) break;
            rc = FCGX_Accept_r(&request);
        }
        if (rc < 0) {
            if (FStopping || !AcceptFailed(rc)) break;
            continue;
        }
        ServeOne(&request);
        FCGX_Finish_r(&request);
    }
    FCGX_Free(&request, 1);
}

// A failed accept: true when the thread should try again (a shortage that
// passes, or a connection that broke before it was taken). Any other error
// means the socket cannot serve; the process then ends as if told to stop.
bool TFastCgiEngine::AcceptFailed(int Code) {
    const int error = -Code;
    if (error == EINTR || error == ECONNABORTED || error == EPROTO) return true;
    if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
        Log("FastCGI: accepting a connection failed: " + std::string(strerror(error)));
        usleep(10000);  // until a request ends and frees its descriptor
        return true;
    }
    Log("FastCGI: the listening socket failed (" + IntToStr(Code) + ")");
    kill(getpid(), SIGTERM);
    return false;
}

void TFastCgiEngine::ServeOne(void* Request) {
    auto& request = *static_cast<FCGX_Request*>(Request);
    TCgiStdContext& ctx = CgiStdContext();
    auto out = std::make_unique<TFcgxOutStream>(request.out);
    TFcgxOutStream& response = *out;
    ctx.OutStream = std::move(out);
    ctx.InStream = std::make_unique<TFcgxInStream>(request.in);
    ctx.RequestVariables = RequestVariablesOf(request.envp);
    try {
        ExecuteRequest();
    } catch (...) {
        // Not an exception of the library's kind: ExecuteRequest passed it
        // on. The request ends here; the process serves on.
        Log("Unhandled exception of an unknown type");
        try {
            // As for the library's own exceptions: the client learns that
            // the request failed, and the thread's next request starts clean.
            if (!CurrentRequestContext().OutputStarted) AnswerInternalError();
            ExitRequest();
        } catch (...) {
        }
        CurrentRequestContext().RequestNumber = 0;
    }
    response.Finish();
    ctx.OutStream.reset();
    ctx.InStream.reset();
    ctx.RequestVariables.reset();
}

void TFastCgiEngine::InitRequest() {
    if (!FFirstPending.load(std::memory_order_acquire)) {
        TCGIStdEngine::InitRequest();
        return;
    }
    std::unique_lock<std::mutex> lock(FFirstLock);
    if (!FFirstPending.load(std::memory_order_relaxed)) {
        lock.unlock();
        TCGIStdEngine::InitRequest();
        return;
    }
    // Cleared however the first request ends.
    struct Clear {
        std::atomic<bool>& Pending;
        ~Clear() { Pending.store(false, std::memory_order_release); }
    } clear{FFirstPending};
    TCGIStdEngine::InitRequest();
}

}  // namespace calvane
