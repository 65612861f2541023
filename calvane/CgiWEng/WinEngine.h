// TCGIWinEngine: the engine for the Windows CGI interface, its per-thread
// request state and the unit-wide state that start-up decides.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <calvane/Framework/Framework.h>
#include <calvane/HttpEng/HttpEng.h>

#include "CgiIniFile.h"

namespace calvane {

// The Windows CGI engine's per-thread request state; empty when a thread
// starts, so that each request thread serves its own request.
struct WinCgiRequestContext {
    std::unique_ptr<TCGIIniFile> ProfileReader;  // the running request's profile
    std::string ProfileFileName;
    std::string OutputFileName;
    std::unique_ptr<TStream> OutStream;  // the output file while the request runs
    std::unique_ptr<TStream> InStream;   // the content file, or none
    // Form data in URL-encoded form; when not empty it is the source of the
    // form fields instead of the profile's form sections.
    std::string FormData;
    // The query string, read from the profile on first use in a request,
    // and the form-variable lookups over it or over FormData.
    std::string QueryText;
    bool QueryTextRead = false;
    TFormLookup FormLookup;
    TObject* CurrentCgiThread = nullptr;   // the request thread serving this request
    std::unique_ptr<TObject> ServerData;   // the resident server's hand-off record
};
// The calling thread's Windows CGI request state.
WinCgiRequestContext& CurrentWinCgiContext();
// Forgets the cached query string and the lookups over the form data: a
// new request (or its end) makes them stale.
void ResetFormLookups(WinCgiRequestContext& Context);

// Completes a path that the profile or the command line supplies. Windows
// prefixes the system drive to a path without one; POSIX paths have no
// drive, so the path is returned unchanged.
std::string AddSystemDrive(const std::string& Path);

// Serves a request described by a Windows CGI profile file: server
// variables and decoded form fields come from the profile, the body from its
// content file, and everything written goes into the output file it names.
class TCGIWinEngine : public THttpEngine {
    CALVANE_CLASS_INFO()
public:
    // A passive engine, as created from a stored form.
    explicit TCGIWinEngine(TComponent* AOwner);
    ~TCGIWinEngine() override;

    // Creates an engine with the general engine's settings. Unless the
    // process is not a Windows CGI process (or the owner is being designed),
    // the engine takes the settings, becomes the calling thread's current
    // engine and, in a process started with a profile path, serves that
    // request before returning (ending the process when CgiAutoTerminate
    // holds). SessionName is accepted and not used. Standalone forces
    // ServerMode. In the resident server it serves the Windows CGI requests
    // that stubs hand over (see ProcessClientRequest) without becoming the
    // current engine.
    static TCGIWinEngine* CreateEngine(TComponent* AOwner, TFirstExecRequestEvent OnFirstExecRequest,
                                       TExecRequestEvent OnExecRequest, TLastExecRequestEvent OnLastExecRequest,
                                       TRequestErrorEvent OnRequestError, bool AutoHttpHeader,
                                       const std::string& AutoContentType, bool AutoReadInput,
                                       int32_t AutoReadLimit, const std::string& SessionName,
                                       const std::string& TempDir, bool CgiAutoTerminate, TCGIMode CGIMode,
                                       bool Standalone);

    // ---- published properties (after THttpEngine's) ----
    // End the process as soon as a request is done (true after construction).
    bool AutoTerminate() const { return FAutoTerminate; }
    void SetAutoTerminate(bool Value) { FAutoTerminate = Value; }
    TCGIMode CGIMode() const { return FCGIMode; }
    void SetCGIMode(TCGIMode Value) { FCGIMode = Value; }

    // True when the program was started without a web server and without
    // arguments (the resident server).
    bool Standalone() const { return FStandalone; }

    // ---- overridden operations ----
    // Reads the profile, opens the output and content files and raises the
    // request events. Without an output file no event is raised.
    void InitRequest() override;
    // Closes the request's files and releases its profile.
    void ExitRequest() override;
    int32_t GetContentLength() override;
    // The profile's cookie header, or NotAvailable when it has none.
    std::string GetHttpCookie() override;
    TObject* GetCurrentCgiThread() override;
    void Put(const std::string& Text) override;
    void PutBinary(const void* Buffer, int32_t Count) override;
    int32_t ReadBinary(void* Buffer, int32_t Count) override;
    // Writes Name ":" Value CR LF; never a status line, which Windows CGI
    // servers write themselves. A status set with SetHttpStatus goes first,
    // as a "Status:" header line.
    void PutHttpHeader(const std::string& Name, const std::string& Value) override;
    // Windows CGI answers never carry a status line.
    bool NonParsedHeaders() override { return false; }
    // A generic variable name (any case, blanks or "_" between words) looked
    // up in the sections CGI, SYSTEM, EXTRA HEADERS and ACCEPT; "" if absent.
    std::string ServerVar(const std::string& Name) override;
    std::string FormVar(const std::string& Name, const std::string& Default) override;
    std::unique_ptr<TStringList> FormVarNames() override;
    bool ValidEngine() override;

    // One raw form-field value from the query string (GET) or from the
    // profile's form sections; NotAvailable when absent or unreadable.
    std::string ReadVariable(const std::string& Name);
    // Serves the request that the profile file ProfilePath describes:
    //  - in NormalMode in this process;
    //  - in a server mode by handing the profile's path to the resident
    //    server (started when none lives), which writes the output file
    //    itself; this process ends once it is done, writing nothing. A
    //    request that cannot be handed over, or that no server took, is
    //    served in this process.
    //  - in the resident server (a handed-over profile): in ServerMode on the
    //    calling thread, in ServerThreadMode on a TCGIRequestThread.
    void ProcessClientRequest(const std::string& ProfilePath);

private:
    void TryHandOver(const std::string& ProfilePath);
    void ServeHandedOver(const std::string& ProfilePath);
    void RunRequestThread(TObject* Thread, const std::string& ProfilePath);
    void RaiseEvents();
    void WriteOut(const void* Buffer, size_t Count);
    bool FindServerKey(const std::string& Key, std::string& Value);
    const std::string& RequestQuery();
    std::string LookupFormData(const std::string& Name, const std::string& Data, const std::string& Default);
    std::string ReadFormHuge(const std::string& Entry);

    bool FStandalone = false;
    TCGIMode FCGIMode = NormalMode;
    bool FFirstRequest = true;
    bool FAutoTerminate = true;
};

// The unit-wide state, decided once at program start.
namespace CgiWEngUnit {
// When the program started.
TDateTime ServerStartTime();
// True when the process is certainly not serving a Windows CGI request:
// loaded as a library, or started by a standard CGI server (SERVER_SOFTWARE
// set and CGI_VERSION without "WIN").
bool NotWinCgiEnvironment();
// True when the program was started without command-line arguments, or
// with the single argument START_SERVER outside a web server's environment
// (the resident server).
bool IsServerInstance();
// The engine CreateEngine built last (nullptr once it is freed).
TCGIWinEngine* ServerEngine();
void SetServerEngine(TCGIWinEngine* Engine);
// Decides the state above from Application's command line and the
// environment, and points the calling thread's ProfileFileName at the first
// argument. Initialization runs it once; hosts and tests may run it again
// after changing either.
void StartUp();
// A Windows CGI stub where a resident server has run: hands its profile
// over at once and, once the server is done, ends the process (before the
// application creates its forms). Returns when no server took the request.
void SubmitAtStartUp();
}  // namespace CgiWEngUnit

}  // namespace calvane
