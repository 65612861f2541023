// TGeneralHttpEngine: the engine component an application places. At load
// time it creates the concrete engine for the server interface that started
// the process and from then on forwards every request operation to the
// calling thread's current engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <calvane/HttpEng/Engine.h>

namespace calvane {

class TCGIStdEngine;
class TCGIWinEngine;

enum THttpInterface { ifUnknown, Isapi, Nsapi, WinCgi, StdCgi, FastCgi };

// The interface the calling thread's current engine serves: FastCgi, WinCgi,
// StdCgi, or ifUnknown (no current engine, or another kind). Isapi and Nsapi
// are never returned: no engine for them exists.
THttpInterface HttpInterface();

class TGeneralHttpEngine : public TGeneralHttpComponent {
    CALVANE_CLASS_INFO()
public:
    // Freeing it only gives memory back (see TComponent).
    bool MustFreeAtProcessEnd() const override { return !OnlyItsOwnClass(*this); }
    explicit TGeneralHttpEngine(TComponent* AOwner);
    // Creates the concrete engine(s): the standard CGI engine when
    // SERVER_SOFTWARE is set and CGI_VERSION does not name Windows CGI, the
    // Windows CGI engine when that left no current engine, both in a process
    // started with neither SERVER_SOFTWARE nor arguments. A concrete engine
    // runs its request from within its CreateEngine. A process whose
    // standard input is a listening socket (started by a FastCGI server)
    // gets the FastCGI engine instead, which serves until the process is
    // told to end (see <calvane/FcgiEng/FcgiEng.h>).
    void Loaded() override;
    // Forgets a created engine that is freed before this component.
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // ---- published properties; the forwarded ones also set the current
    // engine's value when there is one ----
    bool AutoHttpHeader() const { return FAutoHttpHeader; }
    void SetAutoHttpHeader(bool Value);
    const std::string& AutoContentType() const { return FAutoContentType; }
    void SetAutoContentType(const std::string& Value);
    bool AutoReadInput() const { return FAutoReadInput; }
    void SetAutoReadInput(bool Value);
    int32_t AutoReadLimit() const { return FAutoReadLimit; }
    void SetAutoReadLimit(int32_t Value);
    const std::string& TempDir() const { return FTempDir; }
    void SetTempDir(const std::string& Value);
    // Stored only: read when Loaded creates the engines.
    TCGIMode CGIMode() const { return FCGIMode; }
    void SetCGIMode(TCGIMode Value) { FCGIMode = Value; }
    bool CgiAutoTerminate() const { return FCgiAutoTerminate; }
    void SetCgiAutoTerminate(bool Value) { FCgiAutoTerminate = Value; }
    const std::string& SessionName() const { return FSessionName; }
    void SetSessionName(const std::string& Value) { FSessionName = Value; }
    const TExecRequestEvent& OnExecRequest() const { return FOnExecRequest; }
    void SetOnExecRequest(TExecRequestEvent Value);
    const TFirstExecRequestEvent& OnFirstExecRequest() const { return FOnFirstExecRequest; }
    void SetOnFirstExecRequest(TFirstExecRequestEvent Value);
    const TLastExecRequestEvent& OnLastExecRequest() const { return FOnLastExecRequest; }
    void SetOnLastExecRequest(TLastExecRequestEvent Value);
    const TRequestErrorEvent& OnRequestError() const { return FOnRequestError; }
    void SetOnRequestError(TRequestErrorEvent Value);
    // Kept for form files; nothing reads them.
    const std::string& OnIsapiExtensionVersion() const { return FOnIsapiExtensionVersion; }
    void SetOnIsapiExtensionVersion(const std::string& Value) { FOnIsapiExtensionVersion = Value; }
    const std::string& OnIsapiFilterProc() const { return FOnIsapiFilterProc; }
    void SetOnIsapiFilterProc(const std::string& Value) { FOnIsapiFilterProc = Value; }
    const std::string& OnIsapiFilterVersion() const { return FOnIsapiFilterVersion; }
    void SetOnIsapiFilterVersion(const std::string& Value) { FOnIsapiFilterVersion = Value; }

    // The engines Loaded created (either may be null); the owner frees them.
    TCGIStdEngine* StdEngine() const { return FStdEngine; }
    TCGIWinEngine* WinEngine() const { return FWinEngine; }
    THttpEngine* FastCgiEngine() const { return FFastCgiEngine; }

    // ---- forwarded operations: each acts on the calling thread's current
    // engine and raises Exception "<Name>: No CurrentHttpEngine Assigned"
    // when there is none ----
    virtual std::string GetServerName();
    virtual std::string GetServerSoftware();
    virtual std::string GetGatewayInterface();
    virtual std::string GetServerProtocol();
    virtual std::string GetServerPort();
    virtual bool GetServerPortSecure();
    virtual std::string GetRequestMethod();
    virtual std::string GetPathInfo();
    virtual std::string GetPathTranslated();
    virtual std::string GetScriptName();
    // Never the missing-value sentinel: it becomes "".
    virtual std::string GetQueryString();
    virtual std::string GetRemoteHost();
    virtual std::string GetRemoteAddr();
    virtual std::string GetAuthType();
    // ServerVar("Remote User").
    virtual std::string GetRemoteUser();
    virtual std::string GetRemoteIdent();
    virtual std::string GetContentType();
    // Any failure of the engine yields 0.
    virtual int32_t GetContentLength();
    virtual std::string GetURL();
    virtual std::string GetUserAgent();
    virtual std::string GetHttpCookie();
    virtual std::string GetExecutablePath();
    virtual void Put(const std::string& Text);
    virtual void PutBinary(const void* Buffer, int32_t Count);
    virtual void PutHttpHeader(const std::string& Name, const std::string& Value);
    virtual int32_t ReadBinary(void* Buffer, int32_t Count);
    virtual void TerminateHttpHeader();
    virtual std::string ServerVar(const std::string& Name);
    virtual std::string FormVar(const std::string& Name, const std::string& Default);
    virtual std::unique_ptr<TStringList> FormVarNames();
    virtual void* CriticalCreate();
    virtual void CriticalEnter(void* Handle);
    virtual void CriticalExit(void* Handle);
    virtual void CriticalTerminate(void* Handle);
    virtual std::string ServerVariable(const std::string& Name);
    virtual std::string FormVariable(const std::string& Name);
    virtual std::unique_ptr<TStringList> FormMultiLineVariable(const std::string& Name);

    void PutLine(const std::string& Text);
    std::unique_ptr<TStringList> FormVariableNames();
    // The request thread serving the calling thread's request, or nullptr.
    TObject* CurrentCgiThread();
    // No effect: there is no extension control block on this platform.
    void GetExtensionControlBlock(void* Ecb);

private:
    // The calling thread's current engine, or Exception when none is set.
    THttpEngine& Current();
    void ServeFastCgi();
    bool FAutoHttpHeader = true;
    std::string FAutoContentType;
    bool FAutoReadInput = true;
    int32_t FAutoReadLimit = 10000;
    std::string FTempDir;
    TCGIMode FCGIMode = NormalMode;
    bool FCgiAutoTerminate = true;
    std::string FSessionName;
    TExecRequestEvent FOnExecRequest;
    TFirstExecRequestEvent FOnFirstExecRequest;
    TLastExecRequestEvent FOnLastExecRequest;
    TRequestErrorEvent FOnRequestError;
    std::string FOnIsapiExtensionVersion;
    std::string FOnIsapiFilterProc;
    std::string FOnIsapiFilterVersion;
    TCGIStdEngine* FStdEngine = nullptr;
    TCGIWinEngine* FWinEngine = nullptr;
    THttpEngine* FFastCgiEngine = nullptr;
};

}  // namespace calvane
