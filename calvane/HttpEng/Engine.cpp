#include "Engine.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string_view>

#include "HttpEng.h"
#include "Log.h"
#include "Response.h"
#include "UrlCodec.h"

namespace calvane {

const char* const NotAvailable = "#1NOT_AVAILABLE#1";

namespace {
thread_local RequestContext tContext;
// Apart from the context: a plain pointer needs no first-use check on the
// thread, and every page writer's call looks it up.
thread_local THttpEngine* tCurrentEngine = nullptr;

// An output line is put together on the stack when it fits (every header
// line and most lines of a page do) and handed to the engine as bytes;
// only a longer one gets a string of its own.
constexpr size_t kShortLine = 256;

// Writes the concatenation of Parts as one Put through Engine.
void PutJoined(THttpEngine& Engine, std::initializer_list<std::string_view> Parts) {
    size_t size = 0;
    for (std::string_view p : Parts) size += p.size();
    if (size > kShortLine) {
        std::string line;
        line.reserve(size);
        for (std::string_view p : Parts) line.append(p.data(), p.size());
        Engine.Put(line);
        return;
    }
    char line[kShortLine];
    char* out = line;
    for (std::string_view p : Parts)
        if (!p.empty()) {
            std::memcpy(out, p.data(), p.size());
            out += p.size();
        }
    Engine.PutGathered(line, size);
}

// Whether AnsiUpperCase(Name) is a non-empty part of "LOCATION", compared in
// place (see AnsiUpperFind for why byte by byte is exact).
bool NamesPartOfLocation(const std::string& Name) {
    static constexpr char kLocation[] = "LOCATION";
    const size_t n = Name.size(), size = sizeof kLocation - 1;
    for (size_t at = 0; n > 0 && at + n <= size; ++at) {
        size_t i = 0;
        while (i < n && AnsiUpperChar(static_cast<unsigned char>(Name[i])) == kLocation[at + i]) ++i;
        if (i == n) return true;
    }
    return false;
}

bool BreaksLine(const std::string& S) {
    return std::memchr(S.data(), '\n', S.size()) || std::memchr(S.data(), '\r', S.size());
}
}  // namespace

RequestContext& CurrentRequestContext() { return tContext; }

THttpEngine* CurrentHttpEngine() { return tCurrentEngine; }
void SetCurrentHttpEngine(THttpEngine* Engine) { tCurrentEngine = Engine; }

const TClassInfo& TGeneralHttpComponent::StaticClassInfo() {
    static constexpr auto info =
        TClassBuilder<TGeneralHttpComponent>("TGeneralHttpComponent", &TComponent::StaticClassInfo).Build();
    return info;
}

const TClassInfo& THttpEngine::StaticClassInfo() {
    using E = THttpEngine;
    static constexpr auto info =
        TClassBuilder<E>("THttpEngine", &TComponent::StaticClassInfo)
            .String<&E::AutoContentType, &E::SetAutoContentType>("AutoContentType")
            .Bool<&E::AutoReadInput, &E::SetAutoReadInput>("AutoReadInput", true)
            .Int<&E::AutoReadLimit, &E::SetAutoReadLimit>("AutoReadLimit", int64_t(10000))
            .Bool<&E::AutoHttpHeader, &E::SetAutoHttpHeader>("AutoHttpHeader", true)
            .String<&E::TempDir, &E::SetTempDir>("TempDir")
            .Event<TExecRequestEvent, &E::OnExecRequest, &E::SetOnExecRequest>("OnExecRequest", "TExecRequestEvent")
            .Event<TFirstExecRequestEvent, &E::OnFirstExecRequest, &E::SetOnFirstExecRequest>("OnFirstExecRequest",
                                                                                              "TFirstExecRequestEvent")
            .Event<TRequestErrorEvent, &E::OnRequestError, &E::SetOnRequestError>("OnRequestError",
                                                                                  "TRequestErrorEvent")
            .Event<TLastExecRequestEvent, &E::OnLastExecRequest, &E::SetOnLastExecRequest>("OnLastExecRequest",
                                                                                           "TLastExecRequestEvent")
            .Build();
    return info;
}

void THttpEngine::TakeSettings(TFirstExecRequestEvent OnFirst, TExecRequestEvent OnExec, TLastExecRequestEvent OnLast,
                               TRequestErrorEvent OnError, bool AutoHttpHeader, const std::string& AutoContentType,
                               bool AutoReadInput, int32_t AutoReadLimit, const std::string& TempDir) {
    FOnFirstExecRequest = std::move(OnFirst);
    FOnExecRequest = std::move(OnExec);
    FOnLastExecRequest = std::move(OnLast);
    FOnRequestError = std::move(OnError);
    FAutoHttpHeader = AutoHttpHeader;
    FAutoContentType = AutoContentType;
    FAutoReadInput = AutoReadInput;
    FAutoReadLimit = AutoReadLimit;
    FTempDir = TempDir;
}

THttpEngine::THttpEngine(TComponent* AOwner) : TComponent(AOwner) {
    // A program built on an engine answers requests without a window.
    if (!Designing()) Application.SetShowMainForm(false);
}

THttpEngine::~THttpEngine() {
    if (tCurrentEngine == this) tCurrentEngine = nullptr;
}

void THttpEngine::Loaded() {
    TComponent::Loaded();
    if (Designing() || !ValidEngine() || !Owner()) return;
    if (Owner()->IsForm()) {
        auto* form = static_cast<TForm*>(Owner());
        form->SetWindowState(wsMinimized);
        form->Hide();
    }
    SetCurrentHttpEngine(this);
}

// ---- request lifecycle ---------------------------------------------------

void THttpEngine::ExecuteRequest() {
    RequestContext& ctx = tContext;
    if (ctx.RequestNumber == 0) ctx.RequestNumber = RandomRequestNumber();
    try {
        tCurrentEngine = this;
        ctx.HeaderDone = 0;
        ctx.HeaderStarted = 0;
        ResetResponseState(ctx);
        InitRequest();
        if (FAutoHttpHeader && ctx.HeaderDone == 0) CompleteHttpHeader();
    } catch (const std::exception& e) {
        if (FOnRequestError) {
            FOnRequestError(this, e);
        } else {
            Log("Unhandled exception : " + std::string(e.what()));
            // Without an answer the web server reports a broken program;
            // the client learns that the request failed, never why.
            if (!ctx.OutputStarted) AnswerInternalError();
        }
    }
    ExitRequest();
    ctx.RequestNumber = 0;
}

void THttpEngine::ExitRequest() {
    RequestContext& ctx = tContext;
    if (!ctx.TempFiles) return;
    for (int i = 0; i < ctx.TempFiles->Count(); ++i) {
        const std::string& name = (*ctx.TempFiles)[i];
        if (FileExists(name)) DeleteFile(name);
    }
    ctx.TempFiles.reset();
}

// ---- CGI-variable getters: all through ServerVar with generic names -------

std::string THttpEngine::GetServerName() { return ServerVar("SERVER NAME"); }
std::string THttpEngine::GetServerSoftware() { return ServerVar("SERVER SOFTWARE"); }
std::string THttpEngine::GetGatewayInterface() { return ServerVar("GATEWAY INTERFACE"); }
std::string THttpEngine::GetServerProtocol() { return ServerVar("SERVER PROTOCOL"); }
std::string THttpEngine::GetServerPort() { return ServerVar("SERVER PORT"); }
bool THttpEngine::GetServerPortSecure() { return ServerVar("SERVER PORT SECURE") == "1"; }
std::string THttpEngine::GetRequestMethod() { return ServerVar("REQUEST METHOD"); }
std::string THttpEngine::GetPathInfo() { return ServerVar("PATH INFO"); }
std::string THttpEngine::GetPathTranslated() { return ServerVar("PATH TRANSLATED"); }
std::string THttpEngine::GetScriptName() { return ServerVar("SCRIPT NAME"); }

std::string THttpEngine::GetQueryString() {
    std::string q = ServerVar("QUERY STRING");
    return q == NotAvailable ? std::string() : q;
}

std::string THttpEngine::GetRemoteHost() { return ServerVar("REMOTE HOST"); }
std::string THttpEngine::GetRemoteAddr() { return ServerVar("REMOTE ADDR"); }
std::string THttpEngine::GetAuthType() { return ServerVar("AUTH TYPE"); }
std::string THttpEngine::GetRemoteUser() { return ServerVar("REMOTE USER"); }
std::string THttpEngine::GetRemoteIdent() { return ServerVar("REMOTE IDENT"); }
std::string THttpEngine::GetContentType() { return ServerVar("CONTENT TYPE"); }

int32_t THttpEngine::GetContentLength() {
    try {
        return StrToIntDef(ServerVar("CONTENT LENGTH"), 0);
    } catch (const std::exception&) {
        return 0;
    }
}

std::string THttpEngine::GetURL() {
    std::string url = ServerVar("URL");
    if (url.empty()) url = GetExecutablePath();
    if (url.empty()) url = GetScriptName();
    return url;
}

std::string THttpEngine::GetUserAgent() { return ServerVar("HTTP USER AGENT"); }
std::string THttpEngine::GetHttpCookie() { return ServerVar("HTTP COOKIE"); }
std::string THttpEngine::GetExecutablePath() { return ServerVar("EXECUTABLE PATH"); }
TObject* THttpEngine::GetCurrentCgiThread() { return nullptr; }

// ---- output and the automatic header ---------------------------------------

void THttpEngine::StartHttpHeader() {
    if (tContext.StatusCode != 0) {
        WriteHttpStatus();
        return;
    }
    const std::string software = GetServerSoftware();
    if (AnsiUpperFind(software, "NETSCAPE") != std::string::npos) return;
    // Apache makes the status line of a parsed-header program itself and
    // refuses one written by the program.
    if (AnsiUpperFind(software, "APACHE") != std::string::npos && !NonParsedHeaders()) return;
    PutLine("HTTP/1.0 200 OK");
}

void THttpEngine::Put(const std::string& Text) { NoteText(Text.data(), Text.size()); }

void THttpEngine::PutGathered(const char* Text, size_t Size) { Put(std::string(Text, Size)); }

void THttpEngine::NoteText(const char* Text, size_t Size) {
    RequestContext& ctx = tContext;
    if (Size > 0) ctx.OutputStarted = true;
    if (!FAutoHttpHeader || ctx.HeaderDone == 1) return;
    if (Size > 0 && Text[0] == '<') PutAutoHeader(ctx);
}

// Out of NoteText, which every piece of text passes and this only the first.
void THttpEngine::PutAutoHeader(RequestContext& Ctx) {
    // Set first: the two calls below re-enter Put with their own lines.
    Ctx.HeaderDone = 1;
    PutHttpHeader("content-type", ContentTypeWithCharset(FAutoContentType));
    TerminateHttpHeader();
    Ctx.HeaderEnded = true;
}

void THttpEngine::PutBinary(const void*, int32_t) {
    RequestContext& ctx = tContext;
    ctx.OutputStarted = true;
    if (FAutoHttpHeader && ctx.HeaderDone == 0) CompleteHttpHeader();
}

void THttpEngine::CompleteHttpHeader() {
    RequestContext& ctx = tContext;
    PutHttpHeader("content-type", ContentTypeWithCharset(FAutoContentType));
    TerminateHttpHeader();
    ctx.HeaderDone = 1;
    ctx.HeaderEnded = true;
}

int32_t THttpEngine::ReadBinary(void*, int32_t) { return 0; }

void THttpEngine::CheckHttpHeader(const std::string& Name, const std::string& Value) {
    if (BreaksLine(Name) || BreaksLine(Value))
        throw Exception("HTTP header refused: line break in the name or value of \"" + LogEscape(Name) + "\"");
}

void THttpEngine::PutHttpHeader(const std::string& Name, const std::string& Value) {
    CheckHttpHeader(Name, Value);
    if (FAutoHttpHeader && LateHeaderLine(Name)) return;
    RequestContext& ctx = tContext;
    if (FAutoHttpHeader && ctx.HeaderStarted == 0) {
        ctx.HeaderStarted = 1;
        // The name is looked for inside "LOCATION": "location" and "Loc"
        // skip the status line, "Content-Location" and "" do not.
        const bool location = NamesPartOfLocation(Name);
        if (!location || ctx.StatusCode != 0) StartHttpHeader();
        // The server passes a non-parsed-header program's answer on as it
        // stands: without a status line clients would refuse it.
        else if (NonParsedHeaders()) PutLine("HTTP/1.0 302 Found");
    }
    PutJoined(*this, {Name, ":", Value, "\r\n"});
}

void THttpEngine::TerminateHttpHeader() { PutLine(std::string()); }

void THttpEngine::PutLine(const std::string& Text) {
    PutJoined(*this, {Text, "\r\n"});
}

// ---- critical sections -----------------------------------------------------

void* THttpEngine::CriticalCreate() { return new std::recursive_mutex(); }

void THttpEngine::CriticalEnter(void* Handle) {
    if (Handle) static_cast<std::recursive_mutex*>(Handle)->lock();
}

void THttpEngine::CriticalExit(void* Handle) {
    if (Handle) static_cast<std::recursive_mutex*>(Handle)->unlock();
}

void THttpEngine::CriticalTerminate(void* Handle) { delete static_cast<std::recursive_mutex*>(Handle); }

// ---- form and server variables ---------------------------------------------

std::unique_ptr<TStringList> THttpEngine::GetFormVarNames(const std::string& Data) {
    return calvane::GetFormVarNames(Data);
}

std::string THttpEngine::ServerVariable(const std::string& Name) { return ServerVar(Name); }

namespace {
// The sentinel as the default of FormVar, made once rather than per lookup.
const std::string& NotAvailableText() {
    static const std::string text = NotAvailable;
    return text;
}
}  // namespace

std::string THttpEngine::FormVariable(const std::string& Name) {
    std::string v = FormVar(Name, NotAvailableText());
    const size_t cr = v.find('\r');
    if (cr != std::string::npos) v.resize(cr);
    return v;
}

std::unique_ptr<TStringList> THttpEngine::FormMultiLineVariable(const std::string& Name) {
    std::unique_ptr<TStringList> lines = SplitString(FormVar(Name, NotAvailableText()));
    while (lines->Count() > 1 && Trim((*lines)[lines->Count() - 1]).empty()) lines->Delete(lines->Count() - 1);
    return lines;
}

std::unique_ptr<TStringList> THttpEngine::FormVariableNames() { return FormVarNames(); }

void THttpEngine::ReadMultiPartFormData(std::string&) {}

}  // namespace calvane
