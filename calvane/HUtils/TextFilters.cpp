#include "TextFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include <calvane/HttpEng/Engine.h>
#include <calvane/HttpEng/HtmlHelpers.h>
#include <calvane/HttpEng/ProcessHelpers.h>
#include <calvane/HttpEng/RequestApi.h>

#include "PageText.h"

namespace calvane {

const TClassInfo& THttpTextFilterComponent::StaticClassInfo() {
    using C = THttpTextFilterComponent;
    static constexpr auto info =
        TClassBuilder<C>("THttpTextFilterComponent", &TComponent::StaticClassInfo)
            .Event<THttpEntryEvent, &C::OnHttpEntry, &C::SetOnHttpEntry>("OnHttpEntry", "THttpEntryEvent")
            .Build();
    return info;
}

const TClassInfo& THttpMemoFilter::StaticClassInfo() {
    using C = THttpMemoFilter;
    using TextGetter = const TStringList& (C::*)() const;
    static constexpr auto info = TClassBuilder<C>("THttpMemoFilter", &THttpTextFilterComponent::StaticClassInfo)
                                     .Strings<static_cast<TextGetter>(&C::Text), &C::SetText>("Text")
                                     .Creatable()
                                     .Build();
    return info;
}

const TClassInfo& THttpFileFilter::StaticClassInfo() {
    using C = THttpFileFilter;
    static constexpr auto info = TClassBuilder<C>("THttpFileFilter", &THttpTextFilterComponent::StaticClassInfo)
                                     .String<&C::FileName, &C::SetFileName>("FileName")
                                     .Creatable()
                                     .Build();
    return info;
}

// ---- the tag scanner ---------------------------------------------------------

namespace {

// The sentinel as a string, made once: the default of lookups, and compared
// with results by length first.
const std::string& NotAvailableText() {
    static const std::string text = NotAvailable;
    return text;
}

// [First, Last) without the bytes Trim removes at either end.
std::string_view TrimmedView(const char* First, const char* Last) {
    while (First < Last && static_cast<unsigned char>(*First) <= 32) ++First;
    while (Last > First && static_cast<unsigned char>(Last[-1]) <= 32) --Last;
    return std::string_view(First, static_cast<size_t>(Last - First));
}

}  // namespace

void THttpTextFilterComponent::PutString(const std::string& S) {
    if (!FOnHttpEntry) {
        calvane::Put(S);
        return;
    }
    TPageText page(S.size());
    PutText(S, page);
    page.Flush();
}

void THttpTextFilterComponent::PutText(std::string_view Text, TPageText& Page) {
    if (!FOnHttpEntry) {
        Page.Put({Text});
        return;
    }
    size_t pos = 0;
    for (;;) {
        const size_t open = Text.find('%', pos);
        if (open == std::string_view::npos) break;
        if (open > pos) Page.Put({Text.substr(pos, open - pos)});
        const size_t close = Text.find('%', open + 1);
        // The blank is looked for only up to the closing sign: searching the
        // whole rest would make a long text of tags quadratic.
        if (close == std::string_view::npos || Text.substr(open, close - open).find(' ') != std::string_view::npos) {
            // Not a tag; the sign that would have closed it may open the next.
            Page.Put({"%"});
            pos = open + 1;
            continue;
        }
        PutEntry(TrimmedView(Text.data() + open + 1, Text.data() + close), Page);
        pos = close + 1;
    }
    if (pos < Text.size()) Page.Put({Text.substr(pos)});
}

namespace {

// The hidden field that makes every generated page differ from the one
// before: the whole seconds since local midnight, truncated (23:59:59.9996
// is 86399, never the next day's 0). A microsecond is added before
// truncating: a date-time holds a time of day only to about 1e-6 s, so an
// exact second may be stored a hair below itself.
void PutRandomHiddenInput(TPageText& Page) {
    const TDateTime now = Now();
    const double secondsOfDay = (now - std::floor(now)) * 86400.0 + 1e-6;
    const int seconds = std::min(static_cast<int>(secondsOfDay), 86399);
    Page.Put({"<INPUT TYPE=\"HIDDEN\" NAME=\"RANDOM_HIDDEN_INPUT\" VALUE=\"", TDecimal(seconds), "\">"});
}

// Text from the client, escaped; most of it needs no escaping and is
// written without a copy.
void PutEscaped(TPageText& Page, const std::string& Text) {
    if (EncodeSpecCharKeeps(Text)) Page.Put({Text});
    else Page.Put({EncodeSpecChar(Text)});
}

}  // namespace

// The first source that has a value wins: the application's handler, a
// server variable, the hidden-input entry, a form variable, TIME and DATE.
// Server and form variables come from the client and are escaped; the
// handler's output and the built-in entries are written as they are. The
// gathered text goes out before the handler runs, which writes itself.
void THttpTextFilterComponent::PutEntry(std::string_view EntryName, TPageText& Page) {
    Page.Flush();
    bool handled = true;
    // The handler takes its own copy of the name; most entries end there.
    FOnHttpEntry(std::string(EntryName), handled);
    if (handled) return;
    const std::string name(EntryName);
    const std::string server = ServerVar(name);
    if (!server.empty() && server != NotAvailableText()) {
        PutEscaped(Page, server);
        return;
    }
    if (EntryName == "RANDOM_HIDDEN_INPUT") {
        PutRandomHiddenInput(Page);
        return;
    }
    // Only TIME and DATE must tell an absent form variable from an empty
    // one; every other entry writes nothing for either, and is spared the
    // sentinel as a default. A value that is the sentinel itself (a client
    // can send it) counts as absent.
    const bool clock = EntryName == "TIME" || EntryName == "DATE";
    const std::string form = FormVar(name, clock ? NotAvailableText() : std::string());
    if (form != NotAvailableText()) PutEscaped(Page, form);
    else if (clock) Page.Put({EntryName == "TIME" ? TimeToStr(Now()) : DateToStr(Now())});
}

// ---- memo filter -------------------------------------------------------------

void THttpMemoFilter::Put() {
    TPageText page;
    for (int i = 0; i < FText.Count(); ++i) {
        // The line break holds no sign, so scanning it apart from its line
        // finds the same tags.
        PutText(FText[i], page);
        page.Append({"\r\n"});
    }
    page.Flush();
}

// ---- file filter -------------------------------------------------------------

namespace {

constexpr int32_t ChunkSize = 255;
// A percent sign this close to a chunk's end may open a tag that the next
// chunk closes, so that chunk joins the same piece.
constexpr int32_t TagWindow = 65;

// Past the last "/" or "\\" (a plain loop: find_last_of with a set of
// two looks each byte up in the set).
size_t FileNameStart(const std::string& Path) {
    size_t at = Path.size();
    while (at > 0 && Path[at - 1] != '/' && Path[at - 1] != '\\') --at;
    return at;
}

// Reads up to ChunkSize bytes, fewer only at the end of the file or on a
// read error (which ends the reading like the end of the file does).
int32_t ReadChunk(TStream& Stream, char* Buffer) {
    int32_t got = 0;
    while (got < ChunkSize) {
        const int32_t n = Stream.Read(Buffer + got, ChunkSize - got);
        if (n <= 0) break;
        got += n;
    }
    return got;
}

// The text of one piece: held in place while it is a few chunks long, as
// pieces of a page usually are, in a string beyond that.
class TPiece {
public:
    void Clear() {
        FSize = 0;
        FSpilled = false;
    }
    void Append(std::string_view Text) {
        if (!FSpilled && FSize + Text.size() <= sizeof FInline) {
            std::memcpy(FInline + FSize, Text.data(), Text.size());
            FSize += Text.size();
            return;
        }
        if (!FSpilled) FLong.assign(FInline, FSize);
        FSpilled = true;
        FLong.append(Text.data(), Text.size());
    }
    std::string_view Text() const { return FSpilled ? std::string_view(FLong) : std::string_view(FInline, FSize); }

private:
    char FInline[4 * ChunkSize];
    size_t FSize = 0;
    bool FSpilled = false;
    std::string FLong;
};

}  // namespace

std::string DefaultTemplateFileName(const std::string& ModulePath) {
    const size_t dot = ModulePath.find('.', FileNameStart(ModulePath));
    if (dot == std::string::npos) return ModulePath + ".htm";
    return ModulePath.substr(0, dot + 1) + "htm";
}

std::string TemplateFilePath(const std::string& FileName, const std::string& ModulePath) {
    const bool absolute = (!FileName.empty() && FileName[0] == '/') || FileName.find(":\\") == 1;
    if (absolute) return FileName;
    // Built in place: a program's path is longer than a string holds inline.
    const size_t dir = FileNameStart(ModulePath);
    std::string path;
    path.reserve(dir + FileName.size());
    path.append(ModulePath, 0, dir).append(FileName);
    return path;
}

std::string THttpFileFilter::FileName() const {
    std::lock_guard<std::mutex> g(FFileNameLock);
    return FFileName;
}

void THttpFileFilter::SetFileName(const std::string& Value) {
    std::lock_guard<std::mutex> g(FFileNameLock);
    FFileName = Value;
}

void THttpFileFilter::Put() {
    const std::string module = ExeOrDllPath();
    std::string fileName;
    {
        std::lock_guard<std::mutex> g(FFileNameLock);
        if (FFileName.empty()) FFileName = DefaultTemplateFileName(module);
        fileName = FFileName;
    }
    const std::string path = TemplateFilePath(fileName, module);
    if (!FileExists(path)) throw Exception(Name() + " : Can not find file named " + path);
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyNone);
    } catch (const std::exception&) {
        throw Exception(Name() + " : open error " + path);
    }
    // The page is gathered across pieces.
    char chunk[ChunkSize];
    TPiece piece;
    TPageText page(4 * ChunkSize);
    bool full = true;
    while (full) {
        piece.Clear();
        bool more = true;
        while (more) {
            const int32_t n = ReadChunk(*file, chunk);
            piece.Append(std::string_view(chunk, strnlen(chunk, static_cast<size_t>(n))));
            full = n == ChunkSize;
            more = full && std::memchr(chunk + ChunkSize - TagWindow, '%', TagWindow) != nullptr;
        }
        PutText(piece.Text(), page);
    }
    page.Flush();
}

}  // namespace calvane
