// Template filters: copy a prepared HTML text to the response and replace
// the entry tags in it ('%NAME%') on the way. THttpMemoFilter holds its
// template as lines; THttpFileFilter reads it from a file next to the module.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <calvane/Framework/Framework.h>

namespace calvane {

class TPageText;

// Asked for every entry tag. The handler writes the replacement itself and
// leaves Handled true; setting it false lets the filter fill in a server or
// form variable or a built-in entry.
using THttpEntryEvent = std::function<void(std::string EntryName, bool& Handled)>;

// The base of the filters: the tag scanner and the entry event. Not placed on
// the palette; a descendant with another template source passes its text
// through PutString piece by piece.
class THttpTextFilterComponent : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit THttpTextFilterComponent(TComponent* AOwner) : TComponent(AOwner) {}

    const THttpEntryEvent& OnHttpEntry() const { return FOnHttpEntry; }
    void SetOnHttpEntry(THttpEntryEvent Value) { FOnHttpEntry = std::move(Value); }

    // Writes S with every entry tag replaced. Without an OnHttpEntry handler
    // S is written unchanged. A percent sign without a closing one, or with a
    // blank before the closing one, is written as it stands; '%%' is a tag
    // with an empty name.
    void PutString(const std::string& S);

protected:
    // PutString's scan, gathering into Page (a file filter gathers its
    // pieces into one page).
    void PutText(std::string_view Text, TPageText& Page);

private:
    void PutEntry(std::string_view EntryName, TPageText& Page);
    THttpEntryEvent FOnHttpEntry;
};

class THttpMemoFilter : public THttpTextFilterComponent {
    CALVANE_CLASS_INFO()
public:
    explicit THttpMemoFilter(TComponent* AOwner) : THttpTextFilterComponent(AOwner) {}

    const TStringList& Text() const { return FText; }
    TStringList& Text() { return FText; }
    void SetText(const TStringList& Value) { FText.Assign(Value); }

    // Scans each line, followed by CR LF, on its own: a tag never spans two
    // lines, and every line written ends with a line break.
    void Put();

private:
    TStringList FText;
};

class THttpFileFilter : public THttpTextFilterComponent {
    CALVANE_CLASS_INFO()
public:
    // Freeing it only gives memory back (see TComponent).
    bool MustFreeAtProcessEnd() const override { return !OnlyItsOwnClass(*this); }
    explicit THttpFileFilter(TComponent* AOwner) : THttpTextFilterComponent(AOwner) {}

    // FileName is read and written under a lock: request threads that run
    // Put at once on one filter may all store the default name.
    std::string FileName() const;
    void SetFileName(const std::string& Value);

    // Reads the template file and writes it through PutString. An empty
    // FileName is first set to the default name derived from the module
    // (DefaultTemplateFileName). Raises Exception '<Name> : Can not find file
    // named <path>' or '<Name> : open error <path>' before writing anything.
    void Put();

private:
    mutable std::mutex FFileNameLock;
    std::string FFileName;
};

// The default template of a module: its path up to and including the first
// "." of its file name, then "htm" ('C:\WEB\SHOP.EXE' gives
// 'C:\WEB\SHOP.htm'). A file name without a dot, usual for programs here,
// gets ".htm" appended ('/srv/cgi/shop' gives '/srv/cgi/shop.htm').
std::string DefaultTemplateFileName(const std::string& ModulePath);
// The path a file filter opens: FileName itself when it is absolute (a
// leading "/" or a drive letter followed by ":\"), else the module's
// directory followed by FileName.
std::string TemplateFilePath(const std::string& FileName, const std::string& ModulePath);

}  // namespace calvane
