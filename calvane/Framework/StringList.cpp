/*
 * Implements an ordered list of strings, each paired with an optional TObject pointer that the
 * list deletes when FOwnsObjects is set. While FSorted is on, AddObject inserts at the position
 * the binary search Find reports, using case-insensitive AnsiCompareText, whereas Insert places
 * lines wherever it is told. Name=value access splits lines at the first '=', and Text and SetText
 * convert to and from CRLF-separated text. Copies take the strings and the sorted flag, and moves
 * transfer the items together with object ownership.
 */
#include "StringList.h"

#include <algorithm>
#include <stdexcept>

#include "Component.h"
#include "SysUtils.h"

namespace calvane {

// FSorted is copied before Assign, so Assign sorts only when the source was unsorted; FOwnsObjects
// is not copied, so an owning copy gets null objects rather than becoming a second owner.
TStringList::TStringList(const TStringList& Other) : FSorted(Other.FSorted) { Assign(Other); }

TStringList& TStringList::operator=(const TStringList& Other) {
    if (this != &Other) {
        FSorted = Other.FSorted;
        Assign(Other);
    }
    return *this;
}

TStringList::TStringList(TStringList&& Other) noexcept
    : FItems(std::move(Other.FItems)), FSorted(Other.FSorted), FOwnsObjects(Other.FOwnsObjects) {
    // Emptying the source ensures its destructor frees none of the objects that now belong here.
    Other.FItems.clear();
}

TStringList& TStringList::operator=(TStringList&& Other) noexcept {
    if (this != &Other) {
        // Frees the objects this list already owns before taking over the other list's items.
        Clear();
        FItems = std::move(Other.FItems);
        Other.FItems.clear();
        FSorted = Other.FSorted;
        FOwnsObjects = Other.FOwnsObjects;
    }
    return *this;
}

TStringList::~TStringList() { Clear(); }

void TStringList::FreeObject(TObject* Obj) {
    if (FOwnsObjects) delete Obj;
}

void TStringList::SetStrings(int Index, const std::string& S) { FItems.at(Index).Text = S; }

void TStringList::SetObjects(int Index, TObject* Obj) {
    Item& it = FItems.at(Index);
    // Setting the same pointer again must not delete it, because it stays in the list.
    if (it.Object != Obj) FreeObject(it.Object);
    it.Object = Obj;
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::Add(std::string&& S) {
    // A sorted list needs Find to choose the position, so the move shortcut applies only to
    // unsorted lists.
    if (FSorted) return AddObject(S, nullptr);
    FItems.push_back(Item{std::move(S), nullptr});
    return Count() - 1;
}

int TStringList::AddObject(const std::string& S, TObject* Obj) {
    int index = Count();
    // Find leaves index at the first line comparing equal or greater, so a duplicate goes before
    // existing equal lines; e.g. adding "b" to a, B, c returns 1, ahead of "B".
    if (FSorted) Find(S, index);
    // Lists are mostly filled in order: appending builds the item in place.
    if (index == Count()) FItems.push_back(Item{S, Obj});
    else FItems.insert(FItems.begin() + index, Item{S, Obj});
    return index;
}

void TStringList::Insert(int Index, const std::string& S) {
    if (Index < 0 || Index > Count()) throw Exception("List index out of bounds (" + IntToStr(Index) + ")");
    FItems.insert(FItems.begin() + Index, Item{S, nullptr});
}

void TStringList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw Exception("List index out of bounds (" + IntToStr(Index) + ")");
    // The pointer is taken before erase and freed afterwards, so the list no longer holds it while
    // it is deleted.
    TObject* obj = FItems[Index].Object;
    FItems.erase(FItems.begin() + Index);
    FreeObject(obj);
}

void TStringList::Clear() {
    std::vector<Item> old;
    // Items are swapped out first, so the list is already empty while its objects are deleted.
    old.swap(FItems);
    for (Item& it : old) FreeObject(it.Object);
}

void TStringList::Assign(const TStringList& Source) {
    if (this == &Source) return;
    Clear();
    FItems.reserve(Source.FItems.size());
    // An owning list copies only the strings and leaves the objects with the source, so no object
    // ends up with two owners.
    for (const Item& it : Source.FItems) FItems.push_back(Item{it.Text, FOwnsObjects ? nullptr : it.Object});
    // A sorted source is already in order; stable_sort keeps the source order of lines that
    // compare equal.
    if (FSorted && !Source.FSorted) {
        std::stable_sort(FItems.begin(), FItems.end(),
                         [](const Item& a, const Item& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
    }
}

// Compares exactly and linearly, unlike Find, so letter case matters here even in a sorted list.
int TStringList::IndexOf(const std::string& S) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Text == S) return static_cast<int>(i);
    return -1;
}

void TStringList::SetSorted(bool Value) {
    // Turning sorting off keeps the current order; turning it on sorts once, so later Find calls
    // see an ordered list.
    if (Value && !FSorted) {
        std::stable_sort(FItems.begin(), FItems.end(),
                         [](const Item& a, const Item& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
    }
    FSorted = Value;
}

bool TStringList::Find(const std::string& S, int& Index) const {
    // The binary search relies on the list being ordered by AnsiCompareText.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = AnsiCompareText(FItems[mid].Text, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) found = true;  // keep going left: first of equal lines
        }
    }
    // lo ends at the first line not less than S: the match when found, otherwise the insertion
    // point; e.g. "b" in a, c gives 1 and false.
    Index = lo;
    return found;
}

std::string TStringList::Names(int Index) const {
    const std::string& s = Strings(Index);
    const size_t p = s.find('=');
    // A line without '=' has an empty name, not the whole line as its name.
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int Index) const {
    const std::string& s = Strings(Index);
    const size_t p = s.find('=');
    // Everything after the first '=' is the value, so "a=b=c" yields "b=c".
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(const std::string& Name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = FItems[i].Text;
        const size_t p = s.find('=');
        // The length check runs before substr and the case-insensitive compare, so only names of
        // matching length are compared.
        if (p != std::string::npos && p == Name.size() && AnsiCompareText(s.substr(0, p), Name) == 0) return i;
    }
    return -1;
}

std::string TStringList::Values(const std::string& Name) const {
    const int i = IndexOfName(Name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(const std::string& Name, const std::string& Value) {
    const int i = IndexOfName(Name);
    if (i >= 0) {
        // An empty value removes the entry, so Values then returns empty, just as it does for a
        // missing name.
        if (Value.empty()) Delete(i);
        else SetStrings(i, Name + "=" + Value);
    } else if (!Value.empty()) {
        Add(Name + "=" + Value);
    }
}

std::string TStringList::Text() const {
    std::string r;
    for (const Item& it : FItems) {
        r += it.Text;
        // Every line, the last included, is followed by CRLF, so SetText(Text()) gives back the
        // same lines.
        r += "\r\n";
    }
    return r;
}

void TStringList::SetText(const std::string& S) {
    Clear();
    size_t start = 0;
    while (start < S.size()) {
        const size_t e = S.find_first_of("\r\n", start);
        if (e == std::string::npos) {
            Add(S.substr(start));
            break;
        }
        Add(S.substr(start, e - start));
        // CR followed by LF counts as one break, while a lone CR or LF each end a line; e.g.
        // "a\r\n\r\nb" gives a, an empty line, and b, and a trailing break adds no empty line.
        start = (S[e] == '\r' && e + 1 < S.size() && S[e + 1] == '\n') ? e + 2 : e + 1;
    }
}

// Only the strings are compared; attached objects and the sorted flag are ignored.
bool TStringList::operator==(const TStringList& Other) const {
    if (Count() != Other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].Text != Other.FItems[i].Text) return false;
    return true;
}

std::vector<std::string> TStringList::ToVector() const {
    std::vector<std::string> v;
    v.reserve(FItems.size());
    for (const Item& it : FItems) v.push_back(it.Text);
    return v;
}

}  // namespace calvane
