// THttpEngine: the abstract request engine, its per-thread request context
// and the current-engine registration.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <calvane/Framework/Framework.h>

namespace calvane {

// The missing-value sentinel: stands for an absent variable so that callers
// can tell it from a present but empty one. Compared exactly.
extern const char* const NotAvailable;  // "#1NOT_AVAILABLE#1"

enum TCGIMode : uint8_t { NormalMode = 0, ServerMode = 1, ServerThreadMode = 2 };
// The value names of TCGIMode by ordinal, as form files store them.
inline constexpr std::string_view kCGIModeNames[] = {"NormalMode", "ServerMode", "ServerThreadMode"};
constexpr TEnumNames CGIModeNames() { return kCGIModeNames; }

using TExecRequestEvent = std::function<void(TObject* Sender)>;
using TFirstExecRequestEvent = std::function<void(TObject* Sender)>;
using TLastExecRequestEvent = std::function<void(TObject* Sender)>;
using TRequestErrorEvent = std::function<void(TObject* Sender, const std::exception& ErrorReason)>;

class THttpEngine;

// The engine core's per-thread request state; zero when a thread starts.
// The CGI engines keep their own per-thread fields beside it.
struct RequestContext {
    std::unique_ptr<TStringList> TempFiles;  // deleted by ExitRequest
    int32_t HeaderDone = 0;
    int32_t HeaderStarted = 0;
    int32_t RequestNumber = 0;  // 0 outside a request, else 0..999
    // The response status the application chose (SetHttpStatus); 0 keeps
    // the default answer.
    int32_t StatusCode = 0;
    std::string StatusReason;
    // The header has been ended by the engine; later header lines are
    // logged and dropped instead of landing in the body.
    bool HeaderEnded = false;
    // Something of the response has been written.
    bool OutputStarted = false;
    // The request body was over AutoReadLimit and was not read.
    bool BodyRefused = false;
    // Whether Value, the form value of field Name, describes a file that the
    // web server stored for this request. Null: the engine stored the
    // uploads itself and lists them in TempFiles. The Windows CGI engine
    // sets its own, which asks the profile's "Form File" section.
    bool (*IsUpload)(const std::string& Name, const std::string& Value) = nullptr;
};
// The calling thread's context.
RequestContext& CurrentRequestContext();

// A plain component that serves as the base of the general engine.
class TGeneralHttpComponent : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit TGeneralHttpComponent(TComponent* AOwner) : TComponent(AOwner) {}
};

class THttpEngine : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit THttpEngine(TComponent* AOwner);
    // An engine that is the calling thread's current engine stops being it,
    // so that later request calls raise instead of using a freed object.
    ~THttpEngine() override;
    void Loaded() override;

    // ---- published properties ----
    const std::string& AutoContentType() const { return FAutoContentType; }
    void SetAutoContentType(const std::string& Value) { FAutoContentType = Value; }
    bool AutoReadInput() const { return FAutoReadInput; }
    void SetAutoReadInput(bool Value) { FAutoReadInput = Value; }
    int32_t AutoReadLimit() const { return FAutoReadLimit; }
    void SetAutoReadLimit(int32_t Value) { FAutoReadLimit = Value; }
    bool AutoHttpHeader() const { return FAutoHttpHeader; }
    void SetAutoHttpHeader(bool Value) { FAutoHttpHeader = Value; }
    const std::string& TempDir() const { return FTempDir; }
    void SetTempDir(const std::string& Value) { FTempDir = Value; }
    const TExecRequestEvent& OnExecRequest() const { return FOnExecRequest; }
    void SetOnExecRequest(TExecRequestEvent Value) { FOnExecRequest = std::move(Value); }
    const TFirstExecRequestEvent& OnFirstExecRequest() const { return FOnFirstExecRequest; }
    void SetOnFirstExecRequest(TFirstExecRequestEvent Value) { FOnFirstExecRequest = std::move(Value); }
    const TRequestErrorEvent& OnRequestError() const { return FOnRequestError; }
    void SetOnRequestError(TRequestErrorEvent Value) { FOnRequestError = std::move(Value); }
    const TLastExecRequestEvent& OnLastExecRequest() const { return FOnLastExecRequest; }
    void SetOnLastExecRequest(TLastExecRequestEvent Value) { FOnLastExecRequest = std::move(Value); }

    // ---- virtual operations, in slot order ----
    // Obtains the request, reads its input and raises the request events.
    virtual void InitRequest() = 0;
    // Deletes the request's temporary files.
    virtual void ExitRequest();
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
    virtual std::string GetQueryString();
    virtual std::string GetRemoteHost();
    virtual std::string GetRemoteAddr();
    virtual std::string GetAuthType();
    virtual std::string GetRemoteUser();
    virtual std::string GetRemoteIdent();
    virtual std::string GetContentType();
    virtual int32_t GetContentLength();
    virtual std::string GetURL();
    virtual std::string GetUserAgent();
    virtual std::string GetHttpCookie();
    virtual std::string GetExecutablePath();
    // The request thread serving the calling thread's request, or nullptr.
    virtual TObject* GetCurrentCgiThread();
    // Begins the header with its status: the one SetHttpStatus chose, else
    // "HTTP/1.0 200 OK", except under servers that make the status line
    // themselves (Netscape; Apache for a parsed-header program).
    virtual void StartHttpHeader();
    // Header bookkeeping for text output; engines then write the bytes.
    virtual void Put(const std::string& Text);
    // Header bookkeeping for binary output; engines then write the bytes.
    virtual void PutBinary(const void* Buffer, int32_t Count);
    virtual int32_t ReadBinary(void* Buffer, int32_t Count);
    // Writes the header line "Name:Value" CR LF. A name or value holding CR
    // or LF is refused with an Exception before anything is written (a value
    // taken from the request could otherwise add header lines of its own).
    virtual void PutHttpHeader(const std::string& Name, const std::string& Value);
    virtual void TerminateHttpHeader();
    virtual std::string ServerVar(const std::string& Name) = 0;
    // All values of the form variable joined by CR LF, or Default.
    virtual std::string FormVar(const std::string& Name, const std::string& Default) = 0;
    // The form variable names; the caller owns the list.
    virtual std::unique_ptr<TStringList> FormVarNames() = 0;
    // A re-entrant lock for application data shared between request threads.
    virtual void* CriticalCreate();
    virtual void CriticalEnter(void* Handle);
    virtual void CriticalExit(void* Handle);
    virtual void CriticalTerminate(void* Handle);
    // True when the process runs under the interface this engine serves.
    virtual bool ValidEngine() = 0;
    // Sends what the running request has written so far to the client now,
    // where the engine gathers output; nothing to do for engines that write
    // through.
    virtual void FlushOutput() {}
    // Sets the status of the running response (code and reason; an empty
    // reason takes the usual one for the code). Written as the status line
    // by a non-parsed-header program, as a "Status:" header line otherwise:
    // with the header's first line, or at once when AutoHttpHeader is off.
    // Raises Exception once the header has begun (with AutoHttpHeader off:
    // once anything was written) or for a code outside 100..999 or a reason
    // holding a control character.
    virtual void SetHttpStatus(int32_t Code, const std::string& Reason);
    // The first line or header line that carries the status: status line
    // for a non-parsed-header program, "Status:" header line otherwise.
    // Writes the status that SetHttpStatus set.
    virtual void WriteHttpStatus();
    // True when the program runs as a non-parsed-header program: the file
    // name the server started (SCRIPT_FILENAME, else SCRIPT_NAME) begins
    // with "nph-". Such a program always writes its own status line.
    virtual bool NonParsedHeaders();
    // Text as bytes: what the HTML writers gathered (TPageText), and the
    // lines that PutLine and PutHttpHeader put together. Exactly
    // Put(std::string(Text, Size)), which it calls here. An engine that
    // writes the bytes itself overrides both, so that a page and its header
    // are written without a string made for every piece.
    virtual void PutGathered(const char* Text, size_t Size);

    // ---- non-virtual operations ----
    // Runs one request on the calling thread (the whole lifecycle).
    void ExecuteRequest();
    void PutLine(const std::string& Text);
    std::unique_ptr<TStringList> GetFormVarNames(const std::string& Data);
    std::string ServerVariable(const std::string& Name);
    std::string FormVariable(const std::string& Name);
    std::unique_ptr<TStringList> FormMultiLineVariable(const std::string& Name);
    std::unique_ptr<TStringList> FormVariableNames();
    // Leaves Data unchanged: a Windows CGI server has decoded the body into
    // the profile already. TCGIStdEngine has its own, which reads it.
    void ReadMultiPartFormData(std::string& Data);
    // A whole non-HTML answer in one call: the header with the content type
    // (no automatic "text/html" line), then the bytes. After the header was
    // completed (a second call, or AutoHttpHeader off) only the bytes are
    // written.
    void PutJson(const std::string& Json);       // application/json
    void PutText(const std::string& Text);       // text/plain
    // The file's bytes; an empty ContentType is chosen from the file name's
    // extension (ContentTypeForFile). Raises Exception when the file cannot
    // be read, before anything is written.
    void PutFile(const std::string& FileName, const std::string& ContentType);
    // True when the running request's body was over AutoReadLimit and was
    // not read (the form data is then empty): the application may answer 413.
    bool RequestBodyRefused() const;
    // Raises the Exception of PutHttpHeader for a name or value holding CR
    // or LF; engines that write header lines themselves call it first.
    static void CheckHttpHeader(const std::string& Name, const std::string& Value);

protected:
    // The bookkeeping of Put for Text (Size bytes): marks the output
    // started and, before the first text that starts with '<', completes the
    // automatic header (which re-enters Put with its own lines).
    void NoteText(const char* Text, size_t Size);
    // Writes the header with the content type Type and then the bytes, in
    // place of the automatic header (PutJson, PutText, PutFile).
    void PutTyped(const std::string& Type, const void* Buffer, size_t Count);
    // Completes the header with the automatic content-type line.
    void CompleteHttpHeader();
    // The answer to a request that failed before writing anything: status
    // 500 and a short page that tells nothing of the failure.
    void AnswerInternalError();
    // A header line after the header was ended: logged, not written.
    // True when the line must be dropped.
    bool LateHeaderLine(const std::string& Name);
    // The settings that the concrete engines' CreateEngine takes over from
    // the general engine.
    void TakeSettings(TFirstExecRequestEvent OnFirst, TExecRequestEvent OnExec, TLastExecRequestEvent OnLast,
                      TRequestErrorEvent OnError, bool AutoHttpHeader, const std::string& AutoContentType,
                      bool AutoReadInput, int32_t AutoReadLimit, const std::string& TempDir);

private:
    // NoteText's writing of the automatic header, apart from the test that
    // every piece of text passes.
    void PutAutoHeader(RequestContext& Ctx);
    bool FAutoReadInput = true;
    int32_t FAutoReadLimit = 10000;
    bool FAutoHttpHeader = true;
    std::string FAutoContentType = "text/html";
    std::string FTempDir;
    TRequestErrorEvent FOnRequestError;
    TExecRequestEvent FOnExecRequest;
    TFirstExecRequestEvent FOnFirstExecRequest;
    TLastExecRequestEvent FOnLastExecRequest;
};

// The calling thread's current engine (nullptr if none).
THttpEngine* CurrentHttpEngine();
void SetCurrentHttpEngine(THttpEngine* Engine);

}  // namespace calvane
