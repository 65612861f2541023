// The global request API: free functions that forward to the calling
// thread's current engine. A call on a thread without a current engine
// raises Exception ("No current HTTP engine on this thread").
#pragma once

#include "Cookies.h"
#include "Engine.h"
#include "FormFileValue.h"

namespace calvane {

void Put(const std::string& Text);
// As Put of the Size bytes at Text, without a string made of them.
void PutGathered(const char* Text, size_t Size);
void PutLine(const std::string& Text);
void PutBinary(const void* Buffer, int32_t Count);
void PutHttpHeader(const std::string& Name, const std::string& Value);
void TerminateHttpHeader();
// Sends what the request has written so far to the client now (a plain CGI
// process otherwise sends its answer in one piece at the request's end).
void FlushOutput();
int32_t ReadBinary(void* Buffer, int32_t Count);
std::string ServerVar(const std::string& Name);
std::string FormVar(const std::string& Name, const std::string& Default);
std::unique_ptr<TStringList> FormVarNames();
std::string ServerVariable(const std::string& Name);
std::string FormVariable(const std::string& Name);
std::unique_ptr<TStringList> FormMultiLineVariable(const std::string& Name);
std::unique_ptr<TStringList> FormVariableNames();
void* CriticalCreate();
void CriticalEnter(void* Handle);
void CriticalExit(void* Handle);
void CriticalTerminate(void* Handle);
std::string AuthType();
std::string GatewayInterface();
std::string ServerName();
std::string ServerPort();
bool ServerPortSecure();
std::string ServerSoftware();
std::string ServerProtocol();
std::string RequestMethod();
std::string PathInfo();
std::string PathTranslated();
std::string ScriptName();
std::string QueryString();
std::string RemoteHost();
std::string RemoteAddr();
std::string RemoteAddress();
std::string RemoteIdent();
std::string ContentType();
int32_t ContentLength();
std::string URL();
std::string UserAgent();
std::string HttpCookie();
std::string ExecutablePath();

// ---- beyond HTML pages ----
// The status of the running response; call before any header line or
// output. An empty Reason takes the usual one ("Not Found" for 404).
void SetHttpStatus(int32_t Code, const std::string& Reason = std::string());
// Sends the client to Location with status Code (303 See Other by default,
// the answer to a POST that worked; 301, 302, 307 and 308 are the others).
// Call before any output; write nothing else but, if wished, a short page.
void HttpRedirect(const std::string& Location, int32_t Code = 303);
// A whole JSON, plain-text or file answer in one call, with its content type.
void PutJson(const std::string& Json);
void PutText(const std::string& Text);
void PutFile(const std::string& FileName, const std::string& ContentType = std::string());
// True when the request's body was over AutoReadLimit and was not read.
bool RequestBodyRefused();
// The file a client uploaded in field Name, split into its parts: false
// when the field holds no upload of this request. Use it rather than
// SplitFormFile(FormVariable(Name), ...): a client can send any text in a
// plain field, a path to another file included, and only this check tells
// a stored upload from such text.
bool UploadedFile(const std::string& Name, TFormFileParts& Parts);
// The request's cookie Name (URL-decoded), or Default when it has none.
std::string CookieVar(const std::string& Name, const std::string& Default = std::string());
// Sets a cookie on the client (a Set-Cookie header line; call before the
// page). Raises Exception for a name or options that would be unsafe.
void SetCookie(const std::string& Name, const std::string& Value, const TCookieOptions& Options = TCookieOptions());

}  // namespace calvane
