/*
 * Picks and creates the concrete HTTP engine behind TGeneralHttpEngine, and forwards the request
 * API to whichever engine is current. Loaded reads the environment (SERVER_SOFTWARE, CGI_VERSION,
 * the arguments, and whether standard input is a listening socket) and creates a FastCGI,
 * standard-CGI and/or Windows-CGI engine with the settings and events already stored in this
 * component. Each created engine is watched through FreeNotification, so Notification clears the
 * pointer when that engine goes away. The property setters store their value and also pass it to a
 * current engine. The getters and output calls reach the engine through Current, which raises when
 * there is none.
 */
#include "GeneralEngine.h"

#include <cstdio>

#include <calvane/CgiSEng/ServerRole.h>
#include <calvane/CgiSEng/StdEngine.h>
#include <calvane/CgiWEng/WinEngine.h>
#include <calvane/HttpEng/ListenSocket.h>
#include <calvane/HttpEng/Log.h>
#include <calvane/HttpEng/ProcessHelpers.h>

#include <unistd.h>

#include "FastCgiHook.h"

namespace calvane {

namespace {
// Holds null pointers until a FastCGI library registers itself, so a program without that library
// sees no hook.
TFastCgiEngineHook gFastCgiHook;
}  // namespace

// Copies the hook, so the caller's structure need not outlive the call; a later registration
// replaces an earlier one.
void RegisterFastCgiEngine(const TFastCgiEngineHook& Hook) { gFastCgiHook = Hook; }

// A hook counts as registered only when it has Create, since ServeFastCgi calls that pointer
// without checking it.
const TFastCgiEngineHook* FastCgiEngineHook() { return gFastCgiHook.Create ? &gFastCgiHook : nullptr; }

// The FastCGI test comes first and is done by class info, because this unit cannot name the
// FastCGI engine's type; with no current engine every test fails and the result is ifUnknown.
THttpInterface HttpInterface() {
    THttpEngine* e = CurrentHttpEngine();
    if (e && gFastCgiHook.ClassInfo && e->InheritsFrom(gFastCgiHook.ClassInfo())) return FastCgi;
    if (dynamic_cast<TCGIWinEngine*>(e)) return WinCgi;
    if (dynamic_cast<TCGIStdEngine*>(e)) return StdCgi;
    return ifUnknown;
}

const TClassInfo& TGeneralHttpEngine::StaticClassInfo() {
    using E = TGeneralHttpEngine;
    // Built once. The defaults given here (true for AutoHttpHeader and AutoReadInput, 10000 for
    // AutoReadLimit) match what the constructor and field initialisers set, so those values are
    // not written to form files.
    static constexpr auto info =
        TClassBuilder<E>("TGeneralHttpEngine", &TGeneralHttpComponent::StaticClassInfo)
            .Bool<&E::AutoHttpHeader, &E::SetAutoHttpHeader>("AutoHttpHeader", true)
            .String<&E::AutoContentType, &E::SetAutoContentType>("AutoContentType")
            .Bool<&E::AutoReadInput, &E::SetAutoReadInput>("AutoReadInput", true)
            .Int<&E::AutoReadLimit, &E::SetAutoReadLimit>("AutoReadLimit", int64_t(10000))
            .String<&E::TempDir, &E::SetTempDir>("TempDir")
            .Enum<&E::CGIMode, &E::SetCGIMode>("CGIMode", CGIModeNames())
            .Bool<&E::CgiAutoTerminate, &E::SetCgiAutoTerminate>("CgiAutoTerminate")
            .String<&E::SessionName, &E::SetSessionName>("SessionName")
            .Event<TExecRequestEvent, &E::OnExecRequest, &E::SetOnExecRequest>("OnExecRequest", "TExecRequestEvent")
            .Event<TFirstExecRequestEvent, &E::OnFirstExecRequest, &E::SetOnFirstExecRequest>("OnFirstExecRequest",
                                                                                              "TFirstExecRequestEvent")
            .Event<TLastExecRequestEvent, &E::OnLastExecRequest, &E::SetOnLastExecRequest>("OnLastExecRequest",
                                                                                           "TLastExecRequestEvent")
            .Event<TRequestErrorEvent, &E::OnRequestError, &E::SetOnRequestError>("OnRequestError",
                                                                                  "TRequestErrorEvent")
            .String<&E::OnIsapiExtensionVersion, &E::SetOnIsapiExtensionVersion>("OnIsapiExtensionVersion")
            .String<&E::OnIsapiFilterProc, &E::SetOnIsapiFilterProc>("OnIsapiFilterProc")
            .String<&E::OnIsapiFilterVersion, &E::SetOnIsapiFilterVersion>("OnIsapiFilterVersion")
            .Creatable()
            .Build();
    return info;
}

// Goes through the setters, so an engine that is already current also receives these defaults.
TGeneralHttpEngine::TGeneralHttpEngine(TComponent* AOwner) : TGeneralHttpComponent(AOwner) {
    SetAutoHttpHeader(true);
    SetAutoContentType("text/html");
}

// Without Application.Initialize the standard streams were never set up:
// the request would be answered with nothing and the web server could only
// report a broken program. Said at once, where the web server logs it.
[[noreturn]] static void MissingInitialize() {
    // Written with write and ended with _exit. The text reaches standard error unbuffered, and no
    // static destructors or buffered streams run in a process that was never initialised; sizeof
    // minus one leaves out the closing NUL.
    static const char kMessage[] =
        "Calvane: Application.Initialize(argc, argv) was not called. Add it as the first statement of main, "
        "before the forms are created.\n";
    (void)!write(2, kMessage, sizeof kMessage - 1);
    _exit(70);
}

// Runs after the form file's properties are set, so the engines created here get the loaded
// settings and events.
void TGeneralHttpEngine::Loaded() {
    TGeneralHttpComponent::Loaded();
    // A web program shows no window: the main form is not shown, and an owning form is minimised
    // and hidden.
    Application.SetShowMainForm(false);
    if (Owner() && Owner()->IsForm()) {
        auto* form = static_cast<TForm*>(Owner());
        form->SetWindowState(wsMinimized);
        form->Hide();
    }
    if (Designing() || IsLibrary()) return;
    const std::string software = GetEnvVar("SERVER_SOFTWARE");
    // A FastCGI server hands over its socket as standard input and sets no SERVER_SOFTWARE; this
    // case takes priority over every CGI case.
    if (!CurrentHttpEngine() && software.empty() && StdInputIsListeningSocket()) {
        ServeFastCgi();
        return;
    }
    // For example, with no SERVER_SOFTWARE and no command-line arguments the program was started
    // by hand, so it is standalone and both engines below are created with standalone true.
    const bool standalone = software.empty() && Application.ParamCount() == 0;
    const bool windowsCgi = NamesWindowsCgi(GetEnvVar("CGI_VERSION"));
    // Only a start by a web server (SERVER_SOFTWARE set, or CGI_VERSION naming Windows CGI) needs
    // the standard streams that Application.Initialize sets up.
    if (!Application.Initialized() && (!software.empty() || windowsCgi)) MissingInitialize();
    // A resident server started by a stub has an environment without the
    // web server's variables; it serves standard CGI requests all the same.
    if (!CurrentHttpEngine() && (standalone || calvane::IsServerInstance || (!software.empty() && !windowsCgi))) {
        // The stored fields are passed instead of the setters' targets, because no engine existed
        // to receive them before this point.
        FStdEngine = TCGIStdEngine::CreateEngine(Owner(), FOnFirstExecRequest, FOnExecRequest, FOnLastExecRequest,
                                                 FOnRequestError, FAutoHttpHeader, FAutoContentType, FAutoReadInput,
                                                 FAutoReadLimit, FSessionName, FTempDir, FCgiAutoTerminate, FCGIMode,
                                                 standalone);
        // Lets Notification clear FStdEngine when the engine is freed, so no dangling pointer
        // remains.
        FStdEngine->FreeNotification(this);
    }
    // The resident server serves both interfaces from one status file.
    if (!CurrentHttpEngine() || standalone || calvane::IsServerInstance) {
        // Unlike the condition above, this one holds for a standalone or resident server even when
        // an engine is already current.
        FWinEngine = TCGIWinEngine::CreateEngine(Owner(), FOnFirstExecRequest, FOnExecRequest, FOnLastExecRequest,
                                                 FOnRequestError, FAutoHttpHeader, FAutoContentType, FAutoReadInput,
                                                 FAutoReadLimit, FSessionName, FTempDir, FCgiAutoTerminate, FCGIMode,
                                                 standalone);
        FWinEngine->FreeNotification(this);
    }
}

// A FastCGI server started the program. Without the FastCGI engine linked
// in, nothing could answer its connections: the program says so where the
// server logs it (standard error) and in the request log, and ends with exit
// code 1 rather than hold the server's socket unanswered.
void TGeneralHttpEngine::ServeFastCgi() {
    // The engine created by the hook serves the requests itself, and by the hook's contract the
    // process then ends; the pointer is kept only so that Notification can clear it.
    if (const TFastCgiEngineHook* hook = FastCgiEngineHook()) {
        FFastCgiEngine = hook->Create(*this);
        FFastCgiEngine->FreeNotification(this);
        return;
    }
    const std::string message =
        "Started by a FastCGI server, but this program was built without the FastCGI engine (link Calvane::fcgi)";
    Log(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    // The exit code is set before TerminateCgi, so the ending process reports 1.
    ExitCode = 1;
    TerminateCgi();
}

void TGeneralHttpEngine::Notification(TComponent* AComponent, TOperation Operation) {
    TGeneralHttpComponent::Notification(AComponent, Operation);
    // Only removal matters; any of the three engines may be the one being freed, so each pointer
    // is compared.
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FStdEngine) FStdEngine = nullptr;
    if (AComponent == FWinEngine) FWinEngine = nullptr;
    if (AComponent == FFastCgiEngine) FFastCgiEngine = nullptr;
}

// Every forwarding method below depends on this, so each one raises Exception, with the
// component's name, when no engine is current.
THttpEngine& TGeneralHttpEngine::Current() {
    THttpEngine* e = CurrentHttpEngine();
    if (!e) throw Exception(Name() + ": No CurrentHttpEngine Assigned");
    return *e;
}

// ---- properties that reach the current engine ------------------------------------

void TGeneralHttpEngine::SetAutoHttpHeader(bool Value) {
    // The field is kept even when no engine exists, because Loaded passes it to the engines it
    // creates later; the other setters follow the same rule.
    FAutoHttpHeader = Value;
    if (THttpEngine* e = CurrentHttpEngine()) e->SetAutoHttpHeader(Value);
}

void TGeneralHttpEngine::SetAutoContentType(const std::string& Value) {
    FAutoContentType = Value;
    if (THttpEngine* e = CurrentHttpEngine()) e->SetAutoContentType(Value);
}

void TGeneralHttpEngine::SetAutoReadInput(bool Value) {
    FAutoReadInput = Value;
    if (THttpEngine* e = CurrentHttpEngine()) e->SetAutoReadInput(Value);
}

void TGeneralHttpEngine::SetAutoReadLimit(int32_t Value) {
    FAutoReadLimit = Value;
    if (THttpEngine* e = CurrentHttpEngine()) e->SetAutoReadLimit(Value);
}

void TGeneralHttpEngine::SetTempDir(const std::string& Value) {
    FTempDir = Value;
    if (THttpEngine* e = CurrentHttpEngine()) e->SetTempDir(Value);
}

void TGeneralHttpEngine::SetOnExecRequest(TExecRequestEvent Value) {
    // Copied into the field first, because Value is then moved into the engine.
    FOnExecRequest = Value;
    if (THttpEngine* e = CurrentHttpEngine()) e->SetOnExecRequest(std::move(Value));
}

void TGeneralHttpEngine::SetOnFirstExecRequest(TFirstExecRequestEvent Value) {
    FOnFirstExecRequest = Value;
    if (THttpEngine* e = CurrentHttpEngine()) e->SetOnFirstExecRequest(std::move(Value));
}

void TGeneralHttpEngine::SetOnLastExecRequest(TLastExecRequestEvent Value) {
    FOnLastExecRequest = Value;
    if (THttpEngine* e = CurrentHttpEngine()) e->SetOnLastExecRequest(std::move(Value));
}

void TGeneralHttpEngine::SetOnRequestError(TRequestErrorEvent Value) {
    FOnRequestError = Value;
    if (THttpEngine* e = CurrentHttpEngine()) e->SetOnRequestError(std::move(Value));
}

// ---- forwarding ----------------------------------------------------------------------

std::string TGeneralHttpEngine::GetServerName() { return Current().GetServerName(); }
std::string TGeneralHttpEngine::GetServerSoftware() { return Current().GetServerSoftware(); }
std::string TGeneralHttpEngine::GetGatewayInterface() { return Current().GetGatewayInterface(); }
std::string TGeneralHttpEngine::GetServerProtocol() { return Current().GetServerProtocol(); }
std::string TGeneralHttpEngine::GetServerPort() { return Current().GetServerPort(); }
bool TGeneralHttpEngine::GetServerPortSecure() { return Current().GetServerPortSecure(); }
std::string TGeneralHttpEngine::GetRequestMethod() { return Current().GetRequestMethod(); }
std::string TGeneralHttpEngine::GetPathInfo() { return Current().GetPathInfo(); }
std::string TGeneralHttpEngine::GetPathTranslated() { return Current().GetPathTranslated(); }
std::string TGeneralHttpEngine::GetScriptName() { return Current().GetScriptName(); }

// The engine reports a missing query string as NotAvailable; callers of this component see an
// empty string instead.
std::string TGeneralHttpEngine::GetQueryString() {
    std::string q = Current().GetQueryString();
    return q == NotAvailable ? std::string() : q;
}

std::string TGeneralHttpEngine::GetRemoteHost() { return Current().GetRemoteHost(); }
std::string TGeneralHttpEngine::GetRemoteAddr() { return Current().GetRemoteAddr(); }
std::string TGeneralHttpEngine::GetAuthType() { return Current().GetAuthType(); }
// Read through ServerVar with the name "Remote User" rather than through a getter of the engine.
std::string TGeneralHttpEngine::GetRemoteUser() { return Current().ServerVar("Remote User"); }
std::string TGeneralHttpEngine::GetRemoteIdent() { return Current().GetRemoteIdent(); }
std::string TGeneralHttpEngine::GetContentType() { return Current().GetContentType(); }

int32_t TGeneralHttpEngine::GetContentLength() {
    THttpEngine& e = Current();
    // Current is called outside the try, so the no-engine Exception still propagates; only a
    // failure inside the engine's own GetContentLength becomes 0.
    try {
        return e.GetContentLength();
    } catch (const std::exception&) {
        return 0;
    }
}

std::string TGeneralHttpEngine::GetURL() { return Current().GetURL(); }
std::string TGeneralHttpEngine::GetUserAgent() { return Current().GetUserAgent(); }
std::string TGeneralHttpEngine::GetHttpCookie() { return Current().GetHttpCookie(); }
std::string TGeneralHttpEngine::GetExecutablePath() { return Current().GetExecutablePath(); }
void TGeneralHttpEngine::Put(const std::string& Text) { Current().Put(Text); }
void TGeneralHttpEngine::PutBinary(const void* Buffer, int32_t Count) { Current().PutBinary(Buffer, Count); }

void TGeneralHttpEngine::PutHttpHeader(const std::string& Name, const std::string& Value) {
    Current().PutHttpHeader(Name, Value);
}

int32_t TGeneralHttpEngine::ReadBinary(void* Buffer, int32_t Count) { return Current().ReadBinary(Buffer, Count); }
void TGeneralHttpEngine::TerminateHttpHeader() { Current().TerminateHttpHeader(); }
std::string TGeneralHttpEngine::ServerVar(const std::string& Name) { return Current().ServerVar(Name); }

std::string TGeneralHttpEngine::FormVar(const std::string& Name, const std::string& Default) {
    return Current().FormVar(Name, Default);
}

std::unique_ptr<TStringList> TGeneralHttpEngine::FormVarNames() { return Current().FormVarNames(); }
void* TGeneralHttpEngine::CriticalCreate() { return Current().CriticalCreate(); }
void TGeneralHttpEngine::CriticalEnter(void* Handle) { Current().CriticalEnter(Handle); }
void TGeneralHttpEngine::CriticalExit(void* Handle) { Current().CriticalExit(Handle); }
void TGeneralHttpEngine::CriticalTerminate(void* Handle) { Current().CriticalTerminate(Handle); }
std::string TGeneralHttpEngine::ServerVariable(const std::string& Name) { return Current().ServerVariable(Name); }
std::string TGeneralHttpEngine::FormVariable(const std::string& Name) { return Current().FormVariable(Name); }

std::unique_ptr<TStringList> TGeneralHttpEngine::FormMultiLineVariable(const std::string& Name) {
    return Current().FormMultiLineVariable(Name);
}

void TGeneralHttpEngine::PutLine(const std::string& Text) { Current().PutLine(Text); }
std::unique_ptr<TStringList> TGeneralHttpEngine::FormVariableNames() { return Current().FormVariableNames(); }
TObject* TGeneralHttpEngine::CurrentCgiThread() { return Current().GetCurrentCgiThread(); }
// Does nothing here and leaves the block untouched.
void TGeneralHttpEngine::GetExtensionControlBlock(void*) {}

}  // namespace calvane
