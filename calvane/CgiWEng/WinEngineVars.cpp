// TCGIWinEngine: server variables and form fields from the profile.
#include <algorithm>

#include "WinEngine.h"

namespace calvane {

namespace {

// Form files are read in pieces of at most this many bytes.
constexpr int32_t kReadPiece = 2048;

// The sections that carry server variables, in search order.
const char* const kServerSections[] = {"CGI", "SYSTEM", "EXTRA HEADERS", "ACCEPT"};

// Servers of the Windows CGI 1.3a interface store several variables under
// names of their own. Maps a generic name to that name, or nullptr.
const char* Interface13aName(const std::string& GenericName) {
    static const char* const kNames[][2] = {
        {"REMOTE ADDR", "REMOTE ADDRESS"},
        {"HTTP USER AGENT", "USER AGENT"},
        {"SERVER PROTOCOL", "REQUEST PROTOCOL"},
        {"PATH INFO", "LOGICAL PATH"},
        {"PATH TRANSLATED", "PHYSICAL PATH"},
        {"AUTH TYPE", "AUTHENTICATION METHOD"},
        {"REMOTE USER", "AUTHENTICATED USERNAME"},
        {"GATEWAY INTERFACE", "CGI VERSION"},
    };
    for (const auto& n : kNames)
        if (GenericName == n[0]) return n[1];
    return nullptr;
}

// Reads up to Length bytes from the stream's position, stopping early when
// a read returns nothing.
std::string ReadUpTo(TStream& In, int64_t Length) {
    std::string data;
    char buf[kReadPiece];
    while (Length > 0) {
        const int32_t n = In.Read(buf, static_cast<int32_t>(std::min<int64_t>(Length, kReadPiece)));
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
        Length -= n;
    }
    return data;
}

// Splits "<text> <number>" at its last blank (so that a path may hold
// blanks). False when there is no blank or the number does not convert.
bool SplitAtLastBlank(const std::string& Entry, std::string& Head, int32_t& Number) {
    const size_t blank = Entry.rfind(' ');
    if (blank == std::string::npos) return false;
    Head = Entry.substr(0, blank);
    return TryStrToInt(Trim(Entry.substr(blank, 10)), Number);
}

// A "Form External" entry, "<path> <length>": the value is in that file.
std::string ReadFormExternal(const std::string& Entry) {
    std::string path;
    int32_t length = 0;
    if (!SplitAtLastBlank(Entry, path, length)) return NotAvailable;
    try {
        TFileStream file(AddSystemDrive(path), fmOpenRead | fmShareDenyNone);
        return CutAtNul(ReadUpTo(file, length));
    } catch (const std::exception&) {
        return NotAvailable;
    }
}

}  // namespace

// ---- server variables --------------------------------------------------------

// Looks Key up in the server-variable sections; the first section that has
// the key wins, even with an empty value.
bool TCGIWinEngine::FindServerKey(const std::string& Key, std::string& Value) {
    const TCGIIniFile* reader = CurrentWinCgiContext().ProfileReader.get();
    if (!reader) return false;
    for (const char* section : kServerSections) {
        Value = reader->ReadValue(section, Key, NotAvailable);
        if (Value != NotAvailable) return true;
    }
    return false;
}

std::string TCGIWinEngine::ServerVar(const std::string& Name) {
    // Not trimmed before the comparison: only the name itself (in any case,
    // with blanks or underscores) stands for the executable path; the
    // lookups below trim as every profile lookup does.
    std::string name = AnsiUpperCase(Name);
    std::replace(name.begin(), name.end(), '_', ' ');
    if (name == "SCRIPT NAME") name = "EXECUTABLE PATH";
    std::string value;
    if (FindServerKey(name, value)) return value;
    const char* name13a = Interface13aName(Trim(name));
    if (name13a && FindServerKey(name13a, value)) return value;
    return std::string();
}

std::string TCGIWinEngine::GetHttpCookie() {
    const TCGIIniFile* reader = CurrentWinCgiContext().ProfileReader.get();
    return reader ? reader->ReadValue("EXTRA HEADERS", "COOKIE", NotAvailable) : std::string(NotAvailable);
}

int32_t TCGIWinEngine::GetContentLength() { return StrToIntDef(ServerVar("Content Length"), 0); }

// ---- form fields ---------------------------------------------------------------

// A "Form Huge" entry, "<offset> <length>", locates the raw value in the
// content file; URL-encoded bodies are decoded like the server decodes the
// smaller fields.
std::string TCGIWinEngine::ReadFormHuge(const std::string& Entry) {
    std::string offsetText;
    int32_t length = 0;
    int32_t offset = 0;
    if (!SplitAtLastBlank(Entry, offsetText, length) || !TryStrToInt(Trim(offsetText), offset) || offset < 0)
        return NotAvailable;
    const std::string contentFile = ServerVar("Content File");
    if (contentFile.empty()) return NotAvailable;
    std::string raw;
    try {
        TFileStream file(AddSystemDrive(contentFile), fmOpenRead | fmShareDenyNone);
        if (file.Seek(offset, soBeginning) != offset) return NotAvailable;
        raw = ReadUpTo(file, length);
    } catch (const std::exception&) {
        return NotAvailable;
    }
    const std::string type = Trim(AnsiUpperCase(GetContentType()));
    return type.compare(0, 33, "APPLICATION/X-WWW-FORM-URLENCODED") == 0 ? URLDecode(raw) : raw;
}

void ResetFormLookups(WinCgiRequestContext& Context) {
    Context.QueryText.clear();
    Context.QueryTextRead = false;
    Context.FormLookup.Reset();
}

// The profile does not change during a request, so its query string is
// read once and the lookups over it can be indexed.
const std::string& TCGIWinEngine::RequestQuery() {
    WinCgiRequestContext& ctx = CurrentWinCgiContext();
    if (!ctx.QueryTextRead) {
        ctx.QueryText = GetQueryString();
        ctx.QueryTextRead = true;
    }
    return ctx.QueryText;
}

// URLParseString over Data, answered by the request's form lookup.
std::string TCGIWinEngine::LookupFormData(const std::string& Name, const std::string& Data,
                                          const std::string& Default) {
    return CurrentWinCgiContext().FormLookup.Values(Name, Data, Default);
}

std::string TCGIWinEngine::ReadVariable(const std::string& Name) {
    if (GetRequestMethod() == "GET") return LookupFormData(Name, RequestQuery(), NotAvailable);
    const TCGIIniFile* reader = CurrentWinCgiContext().ProfileReader.get();
    if (!reader) return NotAvailable;
    for (const char* section : {"Form Literal", "Form File"}) {
        const std::string value = reader->ReadValue(section, Name, NotAvailable);
        if (value != NotAvailable) return value;
    }
    const std::string external = reader->ReadValue("Form External", Name, NotAvailable);
    if (external != NotAvailable) return ReadFormExternal(external);
    const std::string huge = reader->ReadValue("Form Huge", Name, NotAvailable);
    if (huge != NotAvailable) return ReadFormHuge(huge);
    return NotAvailable;
}

std::string TCGIWinEngine::FormVar(const std::string& Name, const std::string& Default) {
    const std::string& formData = CurrentWinCgiContext().FormData;
    if (!formData.empty()) return LookupFormData(Name, formData, Default);
    if (GetRequestMethod() == "GET") return LookupFormData(Name, RequestQuery(), Default);
    std::string result = ReadVariable(Name);
    if (result == NotAvailable) return Default;
    // Further values are in NAME_1, NAME_2, ...; the first gap ends them.
    for (int i = 1;; ++i) {
        const std::string more = ReadVariable(Name + "_" + std::to_string(i));
        if (more == NotAvailable) break;
        result += "\r\n" + more;
    }
    return result;
}

std::unique_ptr<TStringList> TCGIWinEngine::FormVarNames() {
    WinCgiRequestContext& ctx = CurrentWinCgiContext();
    if (!ctx.FormData.empty()) return ctx.FormLookup.Names(ctx.FormData);
    if (GetRequestMethod() == "POST")
        return ctx.ProfileReader ? ctx.ProfileReader->FormFieldNames() : std::make_unique<TStringList>();
    // The same text that FormVar looks values up in, so both share the index.
    return ctx.FormLookup.Names(RequestQuery());
}

}  // namespace calvane
