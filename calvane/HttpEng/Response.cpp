// Status codes, non-HTML answers and the misuse checks of the engine's
// output path.
#include "Response.h"

#include <cstring>

#include "Engine.h"
#include "HtmlHelpers.h"
#include "Log.h"

namespace calvane {

// Searches the fixed table one entry at a time. A code it does not list, such as 418, gives an
// empty reason, and WriteHttpStatus then writes the number alone.
std::string HttpStatusReason(int32_t Code) {
    static const struct {
        int32_t Code;
        const char* Reason;
    } kReasons[] = {
        {100, "Continue"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {204, "No Content"},
        {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
        {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"},
        {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
        {409, "Conflict"}, {410, "Gone"}, {413, "Content Too Large"}, {415, "Unsupported Media Type"},
        {422, "Unprocessable Content"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
        {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
    };
    for (const auto& r : kReasons)
        if (r.Code == Code) return r.Reason;
    return std::string();
}

// Only the text after the last dot of ExtractFileName's result counts. "Report.PDF" gives "pdf"
// and so "application/pdf". "backup.tar.gz" gives "gz", which is not listed, and a name with no
// dot skips the lookup; both fall to "application/octet-stream".
std::string ContentTypeForFile(const std::string& FileName) {
    static const struct {
        const char* Ext;
        const char* Type;
    } kTypes[] = {
        {"json", "application/json"}, {"txt", "text/plain"}, {"htm", "text/html"}, {"html", "text/html"},
        {"css", "text/css"}, {"js", "text/javascript"}, {"csv", "text/csv"}, {"xml", "application/xml"},
        {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"svg", "image/svg+xml"}, {"webp", "image/webp"}, {"ico", "image/x-icon"}, {"pdf", "application/pdf"},
        {"zip", "application/zip"},
    };
    const std::string name = ExtractFileName(FileName);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        std::string ext = name.substr(dot + 1);
        // Folds only ASCII A-Z, which is all the table's extensions use; other bytes stay as they
        // are and cannot match.
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        for (const auto& t : kTypes)
            if (ext == t.Ext) return t.Type;
    }
    return "application/octet-stream";
}

// The test is case-sensitive and applies to the part after the last "/" or "\\". "/cgi/nph-run"
// matches, "NPH-run" does not, and an empty name or one ending in a slash compares nothing with
// "nph-" and gives false.
bool IsNphFileName(const std::string& FileName) {
    const size_t slash = FileName.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return FileName.compare(start, 4, "nph-") == 0;
}

// Returns the per-request flags to their start values, so the next request has no status, no ended
// header and no output yet, and IsUpload becomes null.
void ResetResponseState(RequestContext& Context) {
    Context.StatusCode = 0;
    Context.StatusReason.clear();
    Context.HeaderEnded = false;
    Context.OutputStarted = false;
    Context.BodyRefused = false;
    Context.IsUpload = nullptr;
}

// ---- the engine's status and non-HTML operations ------------------------------

void THttpEngine::SetHttpStatus(int32_t Code, const std::string& Reason) {
    RequestContext& ctx = CurrentRequestContext();
    // Without the automatic header the application writes the header by
    // hand, so anything written means the header has begun.
    const bool begun = AutoHttpHeader() ? ctx.HeaderStarted != 0 || ctx.HeaderEnded : ctx.OutputStarted;
    if (begun) throw Exception("SetHttpStatus: the header of the response has already begun");
    // Accepts only three-digit codes: 99 and 1000 both throw before the context is touched.
    if (Code < 100 || Code > 999) throw Exception("SetHttpStatus: " + std::to_string(Code) + " is no status code");
    // Bytes 0-31 and 127 could end or split the status line; bytes 128-255 pass because of the
    // unsigned cast.
    for (char c : Reason)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            throw Exception("SetHttpStatus: control character in the reason");
    ctx.StatusCode = Code;
    // With an empty reason and a code the table lacks, the reason stays empty: SetHttpStatus(299,
    // "") later writes just "299".
    ctx.StatusReason = Reason.empty() ? HttpStatusReason(Code) : Reason;
    // The automatic header writes the status with its first line; without
    // it, the status goes first now.
    if (!AutoHttpHeader()) WriteHttpStatus();
}

// A non-parsed-header program needs a full status line, e.g. "HTTP/1.0 404 Not Found"; otherwise
// the CGI header "Status:404 Not Found" is written.
void THttpEngine::WriteHttpStatus() {
    const RequestContext& ctx = CurrentRequestContext();
    std::string status = std::to_string(ctx.StatusCode);
    if (!ctx.StatusReason.empty()) status += " " + ctx.StatusReason;
    if (NonParsedHeaders()) PutLine("HTTP/1.0 " + status);
    else Put("Status:" + status + "\r\n");
}

// Prefers the server variable and falls back to GetScriptName when it is empty.
bool THttpEngine::NonParsedHeaders() {
    const std::string file = ServerVar("SCRIPT FILENAME");
    return IsNphFileName(file.empty() ? GetScriptName() : file);
}

// True means the caller must drop the line, because the header is already closed; false logs
// nothing.
bool THttpEngine::LateHeaderLine(const std::string& Name) {
    if (!CurrentRequestContext().HeaderEnded) return false;
    Log("Header line after the end of the header left out: " + Name);
    return true;
}

// Any std::exception while writing is logged and kept here, so this error answer never throws.
void THttpEngine::AnswerInternalError() {
    RequestContext& ctx = CurrentRequestContext();
    try {
        ctx.StatusCode = 500;
        ctx.StatusReason = "Internal Server Error";
        // Written here, whatever AutoHttpHeader says: nothing else will be.
        ctx.HeaderStarted = 1;
        ctx.HeaderDone = 1;
        WriteHttpStatus();
        Put("content-type:" + ContentTypeWithCharset("text/html") + "\r\n");
        TerminateHttpHeader();
        // From here on, LateHeaderLine drops any header line a handler still tries to add.
        ctx.HeaderEnded = true;
        Put("<HTML><HEAD><TITLE>500 Internal Server Error</TITLE></HEAD><BODY><H1>Internal Server Error</H1>"
            "<P>The request could not be answered.</P></BODY></HTML>\r\n");
    } catch (const std::exception& e) {
        Log("The error answer could not be written : " + std::string(e.what()));
    }
}

// With the automatic header and none written yet, the content type and the end of the header go
// out before the body; otherwise only the bytes are written. A Count of 0 writes the header alone,
// which PutFile relies on.
void THttpEngine::PutTyped(const std::string& Type, const void* Buffer, size_t Count) {
    RequestContext& ctx = CurrentRequestContext();
    if (AutoHttpHeader() && ctx.HeaderDone == 0) {
        // Set first, so that no automatic "text/html" line joins this one.
        ctx.HeaderDone = 1;
        PutHttpHeader("content-type", Type);
        TerminateHttpHeader();
        ctx.HeaderEnded = true;
    }
    if (Count > 0) PutBinary(Buffer, static_cast<int32_t>(Count));
}

void THttpEngine::PutJson(const std::string& Json) { PutTyped("application/json", Json.data(), Json.size()); }

void THttpEngine::PutText(const std::string& Text) {
    PutTyped(ContentTypeWithCharset("text/plain"), Text.data(), Text.size());
}

void THttpEngine::PutFile(const std::string& FileName, const std::string& ContentType) {
    // Opened before anything is written, so that a missing file is an
    // ordinary request error; then sent in pieces, whatever its size.
    std::unique_ptr<TFileStream> file;
    try {
        // A missing file and a constructor that throws both leave file null, so both end in the
        // exception below.
        if (FileExists(FileName)) file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
    } catch (const std::exception&) {
    }
    if (!file) throw Exception("PutFile: cannot read \"" + FileName + "\"");
    PutTyped(ContentType.empty() ? ContentTypeForFile(FileName) : ContentType, nullptr, 0);
    // One 64 KiB buffer is reused for every piece; reading stops at the first result of 0 or less.
    std::string piece(65536, '\0');
    for (;;) {
        const int32_t n = file->Read(&piece[0], static_cast<int32_t>(piece.size()));
        if (n <= 0) break;
        PutBinary(piece.data(), n);
    }
}

// Reads the current context's flag, which ResetResponseState clears for each request.
bool THttpEngine::RequestBodyRefused() const { return CurrentRequestContext().BodyRefused; }

}  // namespace calvane
