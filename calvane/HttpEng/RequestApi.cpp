/*
 * Forwards each global request call to the engine that is current on the calling thread, and
 * raises Exception when the thread has none. Most functions pass their arguments straight through
 * and return the engine's answer. A few combine several engine calls. HttpRedirect validates the
 * code and the Location before it sets the status and then the header, in that order. UploadedFile
 * accepts a form value only when the request context confirms it as a stored upload, while
 * CookieVar and SetCookie rely on the cookie helpers to parse and format.
 */
#include "RequestApi.h"

namespace calvane {

namespace {

[[noreturn]] void NoEngine() { throw Exception("No current HTTP engine on this thread"); }

// The calling thread's engine; a call without one is a programming error
// that must not crash the process. The raise is out of line, so that every
// call below reaches its engine without a call of its own.
inline THttpEngine& Engine() {
    THttpEngine* e = CurrentHttpEngine();
    if (!e) NoEngine();
    return *e;
}

}  // namespace

// Each forwarder looks the engine up again on every call, so a call made after the thread's
// current engine changes reaches the new one.
void Put(const std::string& Text) { Engine().Put(Text); }
void PutGathered(const char* Text, size_t Size) { Engine().PutGathered(Text, Size); }
void PutLine(const std::string& Text) { Engine().PutLine(Text); }
void PutBinary(const void* Buffer, int32_t Count) { Engine().PutBinary(Buffer, Count); }
void PutHttpHeader(const std::string& Name, const std::string& Value) { Engine().PutHttpHeader(Name, Value); }
void FlushOutput() { Engine().FlushOutput(); }
void TerminateHttpHeader() { Engine().TerminateHttpHeader(); }
int32_t ReadBinary(void* Buffer, int32_t Count) { return Engine().ReadBinary(Buffer, Count); }
std::string ServerVar(const std::string& Name) { return Engine().ServerVar(Name); }
std::string FormVar(const std::string& Name, const std::string& Default) { return Engine().FormVar(Name, Default); }
std::unique_ptr<TStringList> FormVarNames() { return Engine().FormVarNames(); }
std::string ServerVariable(const std::string& Name) { return Engine().ServerVariable(Name); }
std::string FormVariable(const std::string& Name) { return Engine().FormVariable(Name); }
std::unique_ptr<TStringList> FormMultiLineVariable(const std::string& Name) {
    return Engine().FormMultiLineVariable(Name);
}
std::unique_ptr<TStringList> FormVariableNames() { return Engine().FormVariableNames(); }
void* CriticalCreate() { return Engine().CriticalCreate(); }
void CriticalEnter(void* Handle) { Engine().CriticalEnter(Handle); }
void CriticalExit(void* Handle) { Engine().CriticalExit(Handle); }
void CriticalTerminate(void* Handle) { Engine().CriticalTerminate(Handle); }
std::string AuthType() { return Engine().GetAuthType(); }
std::string GatewayInterface() { return Engine().GetGatewayInterface(); }
std::string ServerName() { return Engine().GetServerName(); }
std::string ServerPort() { return Engine().GetServerPort(); }
bool ServerPortSecure() { return Engine().GetServerPortSecure(); }
std::string ServerSoftware() { return Engine().GetServerSoftware(); }
std::string ServerProtocol() { return Engine().GetServerProtocol(); }
std::string RequestMethod() { return Engine().GetRequestMethod(); }
std::string PathInfo() { return Engine().GetPathInfo(); }
std::string PathTranslated() { return Engine().GetPathTranslated(); }
std::string ScriptName() { return Engine().GetScriptName(); }
std::string QueryString() { return Engine().GetQueryString(); }
std::string RemoteHost() { return Engine().GetRemoteHost(); }
std::string RemoteAddr() { return Engine().GetRemoteAddr(); }
// RemoteAddress is a second name for RemoteAddr; both read GetRemoteAddr.
std::string RemoteAddress() { return Engine().GetRemoteAddr(); }
std::string RemoteIdent() { return Engine().GetRemoteIdent(); }
std::string ContentType() { return Engine().GetContentType(); }
int32_t ContentLength() { return Engine().GetContentLength(); }
std::string URL() { return Engine().GetURL(); }
std::string UserAgent() { return Engine().GetUserAgent(); }
std::string HttpCookie() { return Engine().GetHttpCookie(); }
std::string ExecutablePath() { return Engine().GetExecutablePath(); }

void SetHttpStatus(int32_t Code, const std::string& Reason) { Engine().SetHttpStatus(Code, Reason); }

void HttpRedirect(const std::string& Location, int32_t Code) {
    THttpEngine& e = Engine();
    // Checked before the status is set (without the automatic header it is
    // written at once), so that a refused redirect writes nothing.
    if (Code < 300 || Code > 399) throw Exception("HttpRedirect: " + std::to_string(Code) + " is no redirect status");
    // The Location value is checked before the status is set, just as the code is, and the status
    // then goes out ahead of the header line, since SetHttpStatus must come before any header
    // line.
    THttpEngine::CheckHttpHeader("Location", Location);
    e.SetHttpStatus(Code, std::string());
    e.PutHttpHeader("Location", Location);
}

void PutJson(const std::string& Json) { Engine().PutJson(Json); }
void PutText(const std::string& Text) { Engine().PutText(Text); }
void PutFile(const std::string& FileName, const std::string& ContentType) { Engine().PutFile(FileName, ContentType); }
bool RequestBodyRefused() { return Engine().RequestBodyRefused(); }

bool UploadedFile(const std::string& Name, TFormFileParts& Parts) {
    const std::string value = FormVariable(Name);
    // The parts are split into a local and moved into Parts only on success, so a false result
    // leaves the caller's value untouched.
    TFormFileParts parts;
    // The value must first split into form-file parts, and then it counts only when the context
    // confirms it. For example, a plain field holding a path such as /tmp/other may split cleanly
    // but match no temp file of this request, so the call returns false.
    if (!SplitFormFile(value, parts)) return false;
    const RequestContext& ctx = CurrentRequestContext();
    bool stored = false;
    if (ctx.IsUpload) stored = ctx.IsUpload(Name, value);
    else if (ctx.TempFiles)
        for (int i = 0; i < ctx.TempFiles->Count() && !stored; ++i) stored = (*ctx.TempFiles)[i] == parts.Path;
    if (stored) Parts = std::move(parts);
    return stored;
}

std::string CookieVar(const std::string& Name, const std::string& Default) {
    std::string header = Engine().GetHttpCookie();
    // The Windows CGI engine answers a missing cookie with the sentinel.
    if (header == NotAvailable) header.clear();
    // The cleared header is passed on, so a missing cookie header is parsed as having no cookies
    // rather than as the sentinel text.
    return CookieValue(header, Name, Default);
}

void SetCookie(const std::string& Name, const std::string& Value, const TCookieOptions& Options) {
    // The whole header value comes from SetCookieLine, which formats Name, Value and Options.
    Engine().PutHttpHeader("Set-Cookie", SetCookieLine(Name, Value, Options));
}

}  // namespace calvane
