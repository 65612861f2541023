#include "StdEngine.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include <calvane/HttpEng/Log.h>
#include <calvane/HttpEng/ProcessHelpers.h>
#include <calvane/HttpEng/UrlCodec.h>

#include "MultipartForm.h"
#include "ServerRole.h"

namespace calvane {

namespace {
thread_local TCgiStdContext tStdContext;
}  // namespace

TCgiStdContext& CgiStdContext() { return tStdContext; }

// ---- pure helpers ------------------------------------------------------------

namespace {

// The key byte of every ASCII byte of a generic name (upper case, a space
// as '_'; NUL stays NUL), by table; 0 beyond ASCII, where upper-casing may
// need the neighbouring bytes (AnsiUpperCase).
struct TKeyBytes {
    char Byte[256];
};
constexpr TKeyBytes MakeKeyBytes() {
    TKeyBytes t{};
    for (int c = 1; c < 0x80; ++c)
        t.Byte[c] = static_cast<char>(c == ' ' ? '_' : c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return t;
}
constexpr TKeyBytes kKeyBytes = MakeKeyBytes();

// Under standard CGI the program's own path is the script name.
constexpr std::string_view kExecutablePath = "EXECUTABLE_PATH";
constexpr char kScriptName[] = "SCRIPT_NAME";

// The process environment's value for Name, as
// GetEnvVar(CgiVariableKey(Name)) gives it: every lookup of a plain CGI
// request comes here, so a short ASCII name becomes its key on the stack.
std::string EnvironmentValue(const std::string& Name) {
    char key[64];
    if (Name.size() >= sizeof key) return GetEnvVar(CgiVariableKey(Name));
    const size_t n = Name.size();
    for (size_t i = 0; i < n; ++i) {
        // A NUL names no variable (GetEnvVar of the string says so); beyond
        // ASCII the key is CgiVariableKey's.
        const char k = kKeyBytes.Byte[static_cast<unsigned char>(Name[i])];
        if (k == 0) return GetEnvVar(CgiVariableKey(Name));
        key[i] = k;
    }
    key[n] = '\0';
    return GetEnvVar(std::string_view(key, n) == kExecutablePath ? kScriptName : key);
}

}  // namespace

std::string CgiVariableKey(const std::string& Name) {
    // Every lookup comes here, nearly always with an ASCII name: upper-cased
    // in the same pass; beyond ASCII, upper-casing may need the neighbours.
    std::string key(Name);
    for (char& c : key) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            key = AnsiUpperCase(Name);
            std::replace(key.begin(), key.end(), ' ', '_');
            break;
        }
        c = kKeyBytes.Byte[u];
    }
    if (key == kExecutablePath) key.assign(kScriptName);
    return key;
}

namespace {

// Whether Line is "<Key>=..." with its name upper-cased as AnsiUpperCase
// does. Variable names are ASCII in practice and are compared in place: a
// program that reads every variable of a request (a FastCGI process does
// so for every request) would otherwise copy every line it passes.
bool VariableLineMatches(const std::string& Line, const std::string& Key) {
    const size_t n = Key.size();
    if (Line.size() <= n || Line[n] != '=') return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(Line[i]);
        // Beyond ASCII, upper-casing may depend on the neighbouring bytes.
        if (c >= 0x80) return AnsiUpperCase(Line.substr(0, n + 1)) == Key + "=";
        if (AnsiUpperChar(c) != static_cast<unsigned char>(Key[i])) return false;
    }
    return true;
}

}  // namespace

std::string RequestVariableValue(const TStringList& Variables, const std::string& Key) {
    // The "=" is part of the match, so HTTP never matches HTTP_COOKIE=...
    for (int i = 0; i < Variables.Count(); ++i) {
        const std::string& line = Variables[i];
        if (VariableLineMatches(line, Key)) return line.substr(Key.size() + 1);
    }
    return std::string();
}

// ---- construction --------------------------------------------------------------

const TClassInfo& TCGIStdEngine::StaticClassInfo() {
    using E = TCGIStdEngine;
    static constexpr auto info = TClassBuilder<E>("TCGIStdEngine", &THttpEngine::StaticClassInfo)
                                     .Bool<&E::AutoTerminate, &E::SetAutoTerminate>("AutoTerminate")
                                     .Enum<&E::CGIMode, &E::SetCGIMode>("CGIMode", CGIModeNames())
                                     .Creatable()
                                     .Build();
    return info;
}

TCGIStdEngine::TCGIStdEngine(TComponent* AOwner) : THttpEngine(AOwner) {}

TCGIStdEngine* TCGIStdEngine::CreateEngine(TComponent* AOwner, TFirstExecRequestEvent OnFirstExecRequest,
                                           TExecRequestEvent OnExecRequest, TLastExecRequestEvent OnLastExecRequest,
                                           TRequestErrorEvent OnRequestError, bool AutoHttpHeader,
                                           const std::string& AutoContentType, bool AutoReadInput,
                                           int32_t AutoReadLimit, const std::string& /*SessionName*/,
                                           const std::string& TempDir, bool AutoTerminate, TCGIMode CGIMode,
                                           bool Standalone) {
    auto* e = new TCGIStdEngine(AOwner);
    e->FStandalone = Standalone;
    e->TakeSettings(std::move(OnFirstExecRequest), std::move(OnExecRequest), std::move(OnLastExecRequest),
                    std::move(OnRequestError), AutoHttpHeader, AutoContentType, AutoReadInput, AutoReadLimit,
                    TempDir);
    // A program started by hand, without a web server, can only be a server.
    e->FCGIMode = Standalone ? ServerMode : CGIMode;
    e->FAutoTerminate = AutoTerminate;
    ServerEngine = e;
    e->FFirstRequest = true;

    if (e->Designing() || IsLibrary()) return e;
    if (NamesWindowsCgi(GetEnvVar("CGI_VERSION"))) return e;
    if (GetEnvVar("SERVER_SOFTWARE").empty() && !IsServerInstance) return e;
    SetCurrentHttpEngine(e);
    if (!IsServerInstance) {
        // The start-up step named the request file (none in a plain CGI process).
        e->ProcessClientRequest(tStdContext.RequestFileName);
        return e;
    }
    e->StartServing();
    return e;
}

bool TCGIStdEngine::ValidEngine() {
    return !IsLibrary() && (!GetEnvVar("SERVER_SOFTWARE").empty() || IsServerInstance) &&
           !NamesWindowsCgi(GetEnvVar("CGI_VERSION"));
}

// ---- the request ---------------------------------------------------------------

void TCGIStdEngine::ProcessClientRequest(const std::string& Name) {
    tStdContext.RequestFileName = Name;
    if (IsServerInstance) {
        ServeHandedOverRequest(Name);
        return;
    }
    if (FCGIMode != NormalMode) TryHandOver();  // ends the process once handed over
    ServeHere();
}

void TCGIStdEngine::InitRequest() {
    // Nothing read means empty form data, never the form data of an
    // earlier request on this thread.
    std::string data;
    tStdContext.InputRead = 0;
    tStdContext.AnnouncedLength = -1;
    tStdContext.Output.Begin();
    ReadStdin(data);
    SetFormData(std::move(data));
    try {
        RaiseEvents();
    } catch (...) {
        // What the request wrote so far goes out even when an exception
        // ends the process before the request's end.
        tStdContext.Output.Flush();
        throw;
    }
}

void TCGIStdEngine::RaiseEvents() {
    if (FFirstRequest && OnFirstExecRequest()) {
        FFirstRequest = false;
        OnFirstExecRequest()(this);
    }
    if (OnExecRequest()) OnExecRequest()(this);
    if (OnLastExecRequest() && RequestIsLast()) OnLastExecRequest()(this);
}

void TCGIStdEngine::ReadStdin(std::string& Data) {
    TStream* in = tStdContext.InStream.get();
    if (!in) return;
    const std::string lengthText = ServerVar("CONTENT_LENGTH");
    // A non-numeric length raises EConvertError: a request error.
    const int32_t length = lengthText.empty() ? 0 : StrToInt(lengthText);
    tStdContext.AnnouncedLength = length < 0 ? 0 : length;
    if (length <= 0) {
        Data = GetQueryString();
        return;
    }
    if (AutoReadLimit() < length) {
        Log("Content length exceeds AutoReadLimit");
        CurrentRequestContext().BodyRefused = true;
        return;
    }
    if (!AutoReadInput()) return;
    // Also without parameters: a multipart body that names no boundary is
    // refused by the multipart reader, never taken for URL-encoded text.
    const std::string type = AnsiUpperCase(ServerVar("CONTENT_TYPE"));
    if (type.find("MULTIPART/FORM-DATA;") != std::string::npos || Trim(type) == "MULTIPART/FORM-DATA") {
        ReadMultiPartFormData(Data);
        return;
    }
    Data = ReadBody(length);
}

void TCGIStdEngine::ReadMultiPartFormData(std::string& Data) {
    const int64_t length = StrToIntDef(ServerVar("CONTENT_LENGTH"), 0);
    // The same bounds as ReadStdin's, for a program that calls this itself.
    if (length <= 0) return;
    if (AutoReadLimit() < length) {
        Log("Content length exceeds AutoReadLimit");
        return;
    }
    TMultipartForm form = ReadMultipartForm(
        ServerVar("CONTENT_TYPE"), length, [this](char* Buffer, int32_t Count) { return ReadBinary(Buffer, Count); },
        TempDir());
    for (const std::string& problem : form.Problems) Log(problem);
    if (!form.Files.empty()) {
        std::unique_ptr<TStringList>& files = CurrentRequestContext().TempFiles;
        if (!files) files = std::make_unique<TStringList>();
        for (const std::string& f : form.Files) files->Add(f);
    }
    Data = std::move(form.FormData);
}

// Exactly Length bytes, or what arrived before the input ended, read once
// into the string that keeps them; the text ends at the first NUL byte.
std::string TCGIStdEngine::ReadBody(int32_t Length) {
    std::string body(static_cast<size_t>(Length), '\0');
    body.resize(static_cast<size_t>(ReadBinary(&body[0], Length)));
    const size_t nul = body.find('\0');
    if (nul != std::string::npos) body.resize(nul);
    return body;
}

// The form data of the running request, and the lookups over it.
void TCGIStdEngine::SetFormData(std::string Data) {
    tStdContext.FormData = std::move(Data);
    tStdContext.FormLookup.Reset();
}

void TCGIStdEngine::ExitRequest() {
    THttpEngine::ExitRequest();
    if (!IsServerInstance) DiscardUnreadBody();
    EndOutput();
    if (!FAutoTerminate) return;
    try {
        tStdContext.OutStream.reset();
        tStdContext.InStream.reset();
    } catch (...) {
        // The request is over; a failing release changes nothing for it.
    }
    if (!IsServerInstance) TerminateCgi();
}

TObject* TCGIStdEngine::GetCurrentCgiThread() { return tStdContext.CurrentCgiThread; }

TStream* TCGIStdEngine::GetInStream() { return tStdContext.InStream.get(); }
TStream* TCGIStdEngine::GetOutStream() { return tStdContext.OutStream.get(); }

// ---- output and input ------------------------------------------------------------

void TCGIStdEngine::WriteOut(const void* Buffer, int32_t Count) { tStdContext.Output.Write(Buffer, Count); }

void TCGIStdEngine::FlushOutput() { tStdContext.Output.Flush(); }

// The request's output leaves in one write at its end, after the unread
// body was drained. A client that went away meanwhile changes nothing for
// the finished request.
void TCGIStdEngine::EndOutput() {
    try {
        tStdContext.Output.End();
    } catch (const std::exception&) {
    }
}

void TCGIStdEngine::StartHttpHeader() {
    // The same status-line rule as every engine: none under Netscape servers,
    // none from a parsed-header program under Apache, the chosen status first.
    THttpEngine::StartHttpHeader();
}

void TCGIStdEngine::Put(const std::string& Text) {
    NoteText(Text.data(), Text.size());
    WriteOut(Text.data(), static_cast<int32_t>(Text.size()));
}

void TCGIStdEngine::PutGathered(const char* Text, size_t Size) {
    int8_t own = FPutIsOwn.load(std::memory_order_relaxed);
    if (own < 0) FPutIsOwn.store(own = PutIsOwn() ? 1 : 0, std::memory_order_relaxed);
    if (own == 0) return THttpEngine::PutGathered(Text, Size);
    NoteText(Text, Size);
    WriteOut(Text, static_cast<int32_t>(Size));
}

bool TCGIStdEngine::PutIsOwn() const { return typeid(*this) == typeid(TCGIStdEngine); }

void TCGIStdEngine::PutBinary(const void* Buffer, int32_t Count) {
    THttpEngine::PutBinary(Buffer, Count);
    WriteOut(Buffer, Count);
}

int32_t TCGIStdEngine::ReadBinary(void* Buffer, int32_t Count) {
    TStream* in = tStdContext.InStream.get();
    if (Count <= 0 || !in) return 0;
    char* p = static_cast<char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        const int32_t n = in->Read(p + done, Count - done);
        if (n <= 0) break;
        done += n;
    }
    tStdContext.InputRead += done;
    return done;
}

// A process that ends while the web server is still writing the body into
// its standard input makes nginx (fcgiwrap) and Apache (mod_cgid) drop the
// answer, so what the request left unread (a body over AutoReadLimit, one
// the application ignored) is read and dropped. Never more than the
// announced length: a request run by hand from a terminal must not wait.
void TCGIStdEngine::DiscardUnreadBody() {
    // The length ReadStdin found saves a second lookup of the variable.
    const int64_t announced = tStdContext.AnnouncedLength;
    int64_t left = (announced >= 0 ? announced : GetContentLength()) - tStdContext.InputRead;
    char buf[65536];
    while (left > 0) {
        const int32_t n = ReadBinary(buf, static_cast<int32_t>(std::min<int64_t>(left, sizeof buf)));
        if (n <= 0) break;
        left -= n;
    }
}

void TCGIStdEngine::TerminateHttpHeader() {
    // The base's bookkeeping only: this engine's Put would write the bytes twice.
    NoteText("\r\n", 2);
    WriteOut("\r\n", 2);
}

// ---- variables -----------------------------------------------------------------

std::string TCGIStdEngine::ServerVar(const std::string& Name) {
    if (!tStdContext.RequestVariables) return EnvironmentValue(Name);
    return RequestVariableValue(*tStdContext.RequestVariables, CgiVariableKey(Name));
}

std::string TCGIStdEngine::FormVar(const std::string& Name, const std::string& Default) {
    return tStdContext.FormLookup.Values(Name, tStdContext.FormData, Default);
}

std::unique_ptr<TStringList> TCGIStdEngine::FormVarNames() {
    return tStdContext.FormLookup.Names(tStdContext.FormData);
}

}  // namespace calvane
