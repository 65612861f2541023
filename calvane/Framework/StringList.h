// TStringList: an ordered list of byte-string lines with an optional object
// per line, NAME=VALUE access and a sorted mode with case-insensitive order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace calvane {

class TObject;

class TStringList {
public:
    TStringList() = default;
    // A copy has the lines, the sorted mode and the objects of Other, but
    // not their ownership.
    TStringList(const TStringList& Other);
    TStringList& operator=(const TStringList& Other);
    // A move takes everything, the ownership of the objects included, and
    // leaves Other empty (so that containers of lists can grow safely).
    TStringList(TStringList&& Other) noexcept;
    TStringList& operator=(TStringList&& Other) noexcept;
    ~TStringList();

    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& operator[](int Index) const { return FItems.at(Index).Text; }
    const std::string& Strings(int Index) const { return FItems.at(Index).Text; }
    void SetStrings(int Index, const std::string& S);
    TObject* Objects(int Index) const { return FItems.at(Index).Object; }
    void SetObjects(int Index, TObject* Obj);

    // Appends (or, when Sorted, inserts at the sorted place); returns the index.
    int Add(const std::string& S);
    int Add(std::string&& S);
    int AddObject(const std::string& S, TObject* Obj);
    void Insert(int Index, const std::string& S);
    void Delete(int Index);
    void Clear();
    // Room for Count lines, so that a list whose length is known
    // allocates once.
    void SetCapacity(int Count) { FItems.reserve(static_cast<size_t>(Count)); }
    // Copies the lines (not the objects' ownership) of Source.
    void Assign(const TStringList& Source);
    // Exact, case-sensitive search; -1 when absent. Sorted lists search by
    // their case-insensitive order (Find) instead.
    int IndexOf(const std::string& S) const;

    // Sorted mode keeps the lines in ascending AnsiCompareText order.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    // Binary search of a sorted list: true with the index of the match, or
    // false with the index where S would be inserted.
    bool Find(const std::string& S, int& Index) const;

    // The list frees the objects attached to its lines when they are deleted.
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    // NAME=VALUE lines: the name is the text before the first "=".
    std::string Names(int Index) const;
    std::string ValueFromIndex(int Index) const;
    // The value of the first line whose name equals Name case-insensitively.
    std::string Values(const std::string& Name) const;
    void SetValues(const std::string& Name, const std::string& Value);
    int IndexOfName(const std::string& Name) const;

    // The lines joined with CR LF after each line.
    std::string Text() const;
    // Splits at CR LF, lone CR or lone LF.
    void SetText(const std::string& S);

    bool operator==(const TStringList& Other) const;
    bool operator!=(const TStringList& Other) const { return !(*this == Other); }

    std::vector<std::string> ToVector() const;

private:
    struct Item {
        std::string Text;
        TObject* Object = nullptr;
    };
    void FreeObject(TObject* Obj);
    std::vector<Item> FItems;
    bool FSorted = false;
    bool FOwnsObjects = false;
};

}  // namespace calvane
