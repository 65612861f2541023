// TFastCgiEngine: the request engine for FastCGI. The web server keeps
// connections to one long-running process, started with a listening socket
// as its standard input (lighttpd's mod_fastcgi and spawn-fcgi start
// programs that way), and sends each request over one of them.
//
// Each request runs through ExecuteRequest on a thread of its own context,
// exactly as under standard CGI: the same server variables (from the
// request's FastCGI parameters), form data, automatic header and request
// API. A status line at the head of a response is sent as the "Status:"
// header that FastCGI servers expect.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <calvane/CgiSEng/StdEngine.h>

namespace calvane {

class TGeneralHttpEngine;

class TFastCgiEngine : public TCGIStdEngine {
    CALVANE_CLASS_INFO()
public:
    explicit TFastCgiEngine(TComponent* AOwner);

    // The constructor the general engine uses when a FastCGI server started
    // the program: takes the general engine's settings and events, makes
    // the engine current and serves (Serve) until the process is told to
    // end; then the process ends. AutoTerminate is always false here: a
    // request never ends the process.
    static TFastCgiEngine* CreateEngine(TGeneralHttpEngine& Settings);

    // Serves the FastCGI server's requests on the listening socket that is
    // standard input. ServerThreadMode serves up to ThreadCount() requests
    // at once, one per thread; NormalMode and ServerMode serve one at a
    // time. SIGTERM, SIGINT or SIGHUP stops accepting connections; Serve
    // returns once the running requests have finished. A request whose
    // handler throws is logged like any failed request and the process
    // goes on serving. Each connection is served by one thread from
    // accept to close; a connection that the web server keeps open between
    // requests (FastCGI's keep-connection flag) holds its thread meanwhile.
    void Serve();

    // The number of requests served at once in ServerThreadMode: the
    // environment variable FASTCGI_THREADS when it holds a positive number,
    // else the number of processor cores.
    static int32_t ThreadCount();

    // True when the process was started by a FastCGI server.
    bool ValidEngine() override;
    // Serialises the requests that arrive while OnFirstExecRequest has not
    // yet been raised, so that it is raised exactly once.
    void InitRequest() override;

protected:
    bool PutIsOwn() const override;
    // The process serves many requests: none is its last, so
    // OnLastExecRequest is never raised.
    bool RequestIsLast() const override { return false; }

private:
    void ServeRequests();
    void ServeOne(void* Request);
    bool AcceptFailed(int Code);
    std::atomic<bool> FStopping{false};
    std::atomic<bool> FFirstPending{true};
    std::mutex FFirstLock;
    std::mutex FAcceptLock;
};

}  // namespace calvane
