// TCGIStdEngine: the request engine for standard CGI (server variables in the
// environment, the body on standard input, the response on standard output).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <calvane/HttpEng/Engine.h>

#include "StdContext.h"

namespace calvane {

class TCGIStdEngine : public THttpEngine {
    CALVANE_CLASS_INFO()
public:
    // Freeing it only gives memory back (see TComponent).
    bool MustFreeAtProcessEnd() const override { return !OnlyItsOwnClass(*this); }
    // The plain component constructor (used by form files): every added
    // field starts zero and no request runs; Loaded makes the engine current
    // when the process runs under standard CGI.
    explicit TCGIStdEngine(TComponent* AOwner);

    // The constructor the general engine uses. It stores the settings and
    // handlers and, in a plain CGI process, makes the engine current and
    // runs the whole request before it returns (with AutoTerminate the
    // process ends there). SessionName is accepted and ignored. With
    // Standalone, CGIMode becomes ServerMode whatever was passed.
    static TCGIStdEngine* CreateEngine(TComponent* AOwner, TFirstExecRequestEvent OnFirstExecRequest,
                                       TExecRequestEvent OnExecRequest, TLastExecRequestEvent OnLastExecRequest,
                                       TRequestErrorEvent OnRequestError, bool AutoHttpHeader,
                                       const std::string& AutoContentType, bool AutoReadInput, int32_t AutoReadLimit,
                                       const std::string& SessionName, const std::string& TempDir, bool AutoTerminate,
                                       TCGIMode CGIMode, bool Standalone);

    // ---- published properties (after the base's) ----
    // End the process after the request (and release the streams).
    bool AutoTerminate() const { return FAutoTerminate; }
    void SetAutoTerminate(bool Value) { FAutoTerminate = Value; }
    TCGIMode CGIMode() const { return FCGIMode; }
    void SetCGIMode(TCGIMode Value) { FCGIMode = Value; }

    bool Standalone() const { return FStandalone; }
    // True until OnFirstExecRequest has been raised.
    bool FirstRequest() const { return FFirstRequest; }

    // ---- overridden operations ----
    // Reads the form data and raises the request events.
    void InitRequest() override;
    // Deletes temporary files; with AutoTerminate releases the calling
    // thread's streams and, outside the resident server, ends the process.
    void ExitRequest() override;
    TObject* GetCurrentCgiThread() override;
    void StartHttpHeader() override;
    // Output without a stream (outside a request, or after ExitRequest
    // released the streams) is dropped. During a request the output is
    // gathered and written in one piece when the request ends (or when it
    // outgrows the buffer, or at FlushOutput).
    void Put(const std::string& Text) override;
    // Put's bookkeeping and bytes, without a string: the page writers and
    // the header lines come here. In a descendant that may have a Put of
    // its own (PutIsOwn answers false), the text goes through Put instead.
    void PutGathered(const char* Text, size_t Size) override;
    void PutBinary(const void* Buffer, int32_t Count) override;
    // Reads until Count bytes arrived or the input ends; 0 without a stream.
    int32_t ReadBinary(void* Buffer, int32_t Count) override;
    void TerminateHttpHeader() override;
    // Writes the output that the request has gathered so far.
    void FlushOutput() override;
    // The environment variable (or the handed-over variable) for a generic
    // name such as "QUERY STRING"; "" when missing.
    std::string ServerVar(const std::string& Name) override;
    std::string FormVar(const std::string& Name, const std::string& Default) override;
    std::unique_ptr<TStringList> FormVarNames() override;
    // True when the process runs under standard CGI (or is the resident server).
    bool ValidEngine() override;

    // The resident server's polling timer (50 ms); none in other roles.
    TTimer* Timer() const { return FTimer; }

    // ---- non-virtual operations ----
    // Runs the request named by the hand-off request file name.
    //  - Plain CGI process in NormalMode: ExecuteRequest, then (with
    //    AutoTerminate) the process ends.
    //  - Stub (a server mode, no server answered at start-up): hands the
    //    request to a resident server (starting one when none lives), waits
    //    and relays the answer; a request that cannot be handed over, or
    //    that no server took, is served in this process instead.
    //  - Resident server: ServerMode runs the request on the calling thread
    //    (PrepareClientData, ExecuteRequest, FinishRequest); ServerThreadMode
    //    starts a TCGIRequestThread for it and returns at once.
    void ProcessClientRequest(const std::string& Name);
    // Opens the request file Name as the calling thread's input (positioned
    // at the body), creates its answer file as the output, and reads the
    // request's variables. Errors are ignored: the request then runs with
    // what was set up.
    void PrepareClientData(const std::string& Name);
    // The resident server's tick: at the end of the server's life (or when
    // asked to retire) it claims nothing more and, once its request threads
    // are done, ends the process; otherwise it claims at most one waiting
    // request and runs it (or starts its thread).
    void TheTimerOnTimer(TObject* Sender);
    // Fills Data with the request's form data: the query string, or the
    // body from the input stream within AutoReadLimit, cut at its first NUL
    // byte. Data is unchanged when nothing is read.
    void ReadStdin(std::string& Data);
    // Reads a multipart/form-data body (within AutoReadLimit, as ReadStdin
    // checked) into Data: plain fields as URL-encoded pairs, uploaded files
    // stored in TempDir (or $TMPDIR, else /tmp) and listed in the request's
    // TempFiles, so that ExitRequest deletes them; each file field's value
    // is the text SplitFormFile takes apart. A bad body is logged, and the
    // request then runs with the parts read before a cut-off body, or with
    // no form data (MultipartForm.h has each case). This hides
    // THttpEngine's ReadMultiPartFormData, which does nothing: the Windows
    // CGI server decodes uploads itself.
    void ReadMultiPartFormData(std::string& Data);
    TStream* GetInStream();
    TStream* GetOutStream();

protected:
    // Whether Put is known to be this class's, so that gathered text may
    // skip it: true for exactly this class, false for any descendant (an
    // application's engine may override Put to see every text written). A
    // library descendant that keeps Put answers true for its own class.
    virtual bool PutIsOwn() const;
    // True when the running request is the engine's last, so that
    // OnLastExecRequest is raised with it: in NormalMode, where the process
    // serves one request. In the server modes a request is never the last.
    virtual bool RequestIsLast() const { return FCGIMode == NormalMode; }
    // For engines built on this one that have a CreateEngine of their own.
    void SetFirstRequest(bool Value) { FFirstRequest = Value; }

private:
    void RaiseEvents();
    void EndOutput();
    std::string ReadBody(int32_t Length);
    void SetFormData(std::string Data);
    void DiscardUnreadBody();
    void StartServing();
    void TryHandOver();
    void ServeHere();
    void ServeHandedOverRequest(const std::string& Name);
    bool ClaimAndDispatch();
    [[noreturn]] void RetireNow();
    TTimer* FTimer = nullptr;
    void WriteOut(const void* Buffer, int32_t Count);
    bool FStandalone = false;
    // PutIsOwn's answer once asked (-1 before): an object's class never
    // changes, and every piece of page text asks. Atomic: the threads of a
    // resident server share the engine (they all store the same answer).
    std::atomic<int8_t> FPutIsOwn{-1};
    bool FFirstRequest = false;
    bool FAutoTerminate = false;
    TCGIMode FCGIMode = NormalMode;
};

// The environment variable name for a generic variable name: upper-cased,
// blanks become "_", and EXECUTABLE_PATH becomes SCRIPT_NAME.
std::string CgiVariableKey(const std::string& Name);
// The value of the first NAME=VALUE line whose name matches Key (Key is
// upper case; the line's name is compared upper-cased); "" when none does.
// The whole value is returned, however long.
std::string RequestVariableValue(const TStringList& Variables, const std::string& Key);

}  // namespace calvane
