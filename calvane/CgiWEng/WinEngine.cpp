// TCGIWinEngine: construction, the request lifecycle and output.
#include "WinEngine.h"

#include <algorithm>

#include <calvane/CgiSEng/ResidentServer.h>

namespace calvane {

namespace {

thread_local WinCgiRequestContext tWinContext;

// Output goes to the file in pieces of at most this many bytes.
constexpr size_t kWritePiece = 1024;

}  // namespace

WinCgiRequestContext& CurrentWinCgiContext() { return tWinContext; }

std::string AddSystemDrive(const std::string& Path) { return Path; }

const TClassInfo& TCGIWinEngine::StaticClassInfo() {
    using E = TCGIWinEngine;
    static constexpr auto info = TClassBuilder<E>("TCGIWinEngine", &THttpEngine::StaticClassInfo)
                                     .Bool<&E::AutoTerminate, &E::SetAutoTerminate>("AutoTerminate")
                                     .Enum<&E::CGIMode, &E::SetCGIMode>("CGIMode", CGIModeNames())
                                     .Creatable()
                                     .Build();
    return info;
}

TCGIWinEngine::TCGIWinEngine(TComponent* AOwner) : THttpEngine(AOwner) {}

TCGIWinEngine::~TCGIWinEngine() {
    if (CgiWEngUnit::ServerEngine() == this) CgiWEngUnit::SetServerEngine(nullptr);
}

TCGIWinEngine* TCGIWinEngine::CreateEngine(TComponent* AOwner, TFirstExecRequestEvent OnFirstExecRequest,
                                           TExecRequestEvent OnExecRequest, TLastExecRequestEvent OnLastExecRequest,
                                           TRequestErrorEvent OnRequestError, bool AutoHttpHeader,
                                           const std::string& AutoContentType, bool AutoReadInput,
                                           int32_t AutoReadLimit, const std::string& /*SessionName*/,
                                           const std::string& TempDir, bool CgiAutoTerminate, TCGIMode CGIMode,
                                           bool Standalone) {
    auto* engine = new TCGIWinEngine(AOwner);
    CgiWEngUnit::SetServerEngine(engine);
    const bool designing = engine->Designing() || (AOwner && AOwner->Designing());
    if (designing || CgiWEngUnit::NotWinCgiEnvironment() || !engine->ValidEngine()) return engine;

    engine->TakeSettings(std::move(OnFirstExecRequest), std::move(OnExecRequest), std::move(OnLastExecRequest),
                         std::move(OnRequestError), AutoHttpHeader, AutoContentType, AutoReadInput, AutoReadLimit,
                         TempDir);
    engine->FStandalone = Standalone;
    engine->FAutoTerminate = CgiAutoTerminate;
    engine->FCGIMode = Standalone ? ServerMode : CGIMode;
    // The resident server: the standard CGI engine's tick claims the
    // handed-over profiles too and passes them here. Each request makes the
    // engine current on its own thread.
    if (CgiWEngUnit::IsServerInstance()) {
        SetOtherKindServer([engine](const std::string& Name) { engine->ProcessClientRequest(Name); });
        return engine;
    }
    SetCurrentHttpEngine(engine);
    engine->ProcessClientRequest(AddSystemDrive(Application.ParamStr(1)));
    return engine;
}

void TCGIWinEngine::ProcessClientRequest(const std::string& ProfilePath) {
    WinCgiRequestContext& ctx = tWinContext;
    ctx.ProfileFileName = ProfilePath;
    ctx.FormData.clear();
    if (CgiWEngUnit::IsServerInstance()) {
        ServeHandedOver(ProfilePath);
        return;
    }
    if (FCGIMode != NormalMode) TryHandOver(ProfilePath);  // ends the process once handed over
    ExecuteRequest();
    if (FAutoTerminate) TerminateCgi();
}

void TCGIWinEngine::InitRequest() {
    WinCgiRequestContext& ctx = tWinContext;
    ctx.OutStream.reset();
    ctx.InStream.reset();
    ResetFormLookups(ctx);
    ctx.ProfileReader = std::make_unique<TCGIIniFile>(ctx.ProfileFileName);
    // The server lists the files it stored in "Form File"; a "Form Literal"
    // of the same name, which the client chose, describes none.
    CurrentRequestContext().IsUpload = [](const std::string& Name, const std::string& Value) {
        const TCGIIniFile* reader = tWinContext.ProfileReader.get();
        return reader && reader->ReadValue("Form Literal", Name, NotAvailable) == NotAvailable &&
               reader->ReadValue("Form File", Name, NotAvailable) == Value;
    };
    ctx.OutputFileName = ctx.ProfileReader->ReadValue("System", "OUTPUT FILE", std::string());
    if (ctx.OutputFileName.empty()) return;
    ctx.OutputFileName = AddSystemDrive(ctx.OutputFileName);
    // Truncated, so that a shorter response keeps no tail of an older file;
    // and never through a symbolic or a hard link, which someone could have
    // planted under the announced name to make the program overwrite another
    // file. A new file is readable by its owner only: it holds the answer.
    ctx.OutStream = std::make_unique<TFileStream>(
        ctx.OutputFileName, fmCreate | fmShareDenyNone | fmNoFollow | fmSingleLink | fmPrivate);
    const std::string contentFile = ServerVar("Content File");
    if (!contentFile.empty()) {
        ctx.InStream = std::make_unique<TFileStream>(AddSystemDrive(contentFile), fmOpenRead | fmShareDenyNone);
        ReadMultiPartFormData(ctx.FormData);
    }
    try {
        RaiseEvents();
    } catch (...) {
        // Keep the output file open only for a process that goes on living,
        // so that OnRequestError can still write an answer into it.
        ctx.InStream.reset();
        if (FAutoTerminate) ctx.OutStream.reset();
        throw;
    }
}

void TCGIWinEngine::RaiseEvents() {
    if (FFirstRequest && OnFirstExecRequest()) {
        FFirstRequest = false;
        OnFirstExecRequest()(this);
    }
    if (OnExecRequest()) OnExecRequest()(this);
    if (!CgiWEngUnit::IsServerInstance() && OnLastExecRequest()) OnLastExecRequest()(this);
}

void TCGIWinEngine::ExitRequest() {
    THttpEngine::ExitRequest();
    WinCgiRequestContext& ctx = tWinContext;
    ctx.OutStream.reset();
    ctx.InStream.reset();
    ctx.ProfileReader.reset();
    ResetFormLookups(ctx);
}

TObject* TCGIWinEngine::GetCurrentCgiThread() { return tWinContext.CurrentCgiThread; }

bool TCGIWinEngine::ValidEngine() { return !CgiWEngUnit::NotWinCgiEnvironment(); }

// ---- output ------------------------------------------------------------------

// Without an output file (the profile names none) output goes nowhere.
void TCGIWinEngine::WriteOut(const void* Buffer, size_t Count) {
    TStream* out = tWinContext.OutStream.get();
    if (!out || Count == 0) return;
    const char* p = static_cast<const char*>(Buffer);
    while (Count > 0) {
        const size_t piece = std::min(Count, kWritePiece);
        out->WriteBuffer(p, static_cast<int32_t>(piece));
        p += piece;
        Count -= piece;
    }
}

void TCGIWinEngine::Put(const std::string& Text) {
    THttpEngine::Put(Text);
    WriteOut(Text.data(), Text.size());
}

void TCGIWinEngine::PutBinary(const void* Buffer, int32_t Count) {
    THttpEngine::PutBinary(Buffer, Count);
    if (Buffer && Count > 0) WriteOut(Buffer, static_cast<size_t>(Count));
}

void TCGIWinEngine::PutHttpHeader(const std::string& Name, const std::string& Value) {
    CheckHttpHeader(Name, Value);
    if (AutoHttpHeader() && LateHeaderLine(Name)) return;
    // Windows CGI has no status line; a status the application chose goes
    // first as a "Status:" header line.
    RequestContext& ctx = CurrentRequestContext();
    if (AutoHttpHeader() && ctx.HeaderStarted == 0) {
        ctx.HeaderStarted = 1;
        if (ctx.StatusCode != 0) WriteHttpStatus();
    }
    const std::string line = Name + ":" + Value + "\r\n";
    THttpEngine::Put(line);
    WriteOut(line.data(), line.size());
}

// Without a content file there is no body to read.
int32_t TCGIWinEngine::ReadBinary(void* Buffer, int32_t Count) {
    TStream* in = tWinContext.InStream.get();
    if (!in || !Buffer || Count <= 0) return 0;
    return in->Read(Buffer, Count);
}

}  // namespace calvane
