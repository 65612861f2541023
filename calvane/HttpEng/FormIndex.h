// Form-variable lookups over one request's form data in time that does not
// grow with the number of fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <calvane/Framework/Framework.h>

namespace calvane {

// An index of URL-encoded form data: every variable's values, in order,
// under its decoded, upper-cased, trimmed name, and the names as the form
// lists them. Built in one pass that decodes every name and value once;
// each lookup then costs the name and the values it returns, not the data.
// A reader that asks for the values in the order of the names list is
// answered without hashing (see Walk); as lookups move that walk, one
// thread at a time may use an index, like the per-thread request state
// that owns it. It points into the data it was built from, which must
// outlive it unchanged.
class TFormIndex {
public:
    explicit TFormIndex(const std::string& Data);
    // Exactly URLParseString(Name, Data, Default).
    std::string Values(const std::string& Name, const std::string& Default) const;
    // Exactly GetFormVarNames(Data).
    std::unique_ptr<TStringList> Names() const;

private:
    // One name=value pair of the data, in order.
    struct TPair {
        std::string_view Listed;  // the name as GetFormVarNames lists it
        std::string_view Value;   // decoded and trimmed
        int32_t Next;             // the variable's next pair, or -1
        int32_t Name;             // the variable's index in FNames
        bool WholeKey;            // Listed is the whole key decoded (no "&")
        bool Repeat;              // the listing drops it: Listed as the pair's before
    };
    // A variable: its lookup name and the first and last of its pairs.
    struct TName {
        std::string_view Key;
        int32_t First;
        int32_t Last;
    };
    // A slot of the open-addressing table: part of the name's hash and the
    // name's index, or -1 when empty. Small, so that the table stays in cache.
    struct TSlot {
        uint32_t Hash;
        int32_t Name;
    };

    void AddPair(const char* KeyB, const char* KeyE, const char* ValB, const char* ValE, std::string& Key);
    std::string_view ListedName(const char* KeyB, const char* KeyE, unsigned Classes);
    std::string_view DecodeValue(const char* B, const char* E);
    void Link(const std::string& Key, int32_t Pair);
    // The slot that holds the name, or the empty slot where it belongs.
    TSlot& Find(const char* Name, size_t Length, size_t Hash) const;
    int32_t Walk(const std::string& Name) const;
    int32_t Hashed(const std::string& Name) const;
    void WalkPast(size_t Pair) const;
    std::string Joined(int32_t First) const;
    std::string_view StoreKey(const std::string& Key);
    void Grow();

    // The decoded names and values, one buffer as long as the data:
    // decoding never lengthens a pair, so everything fits. As the mirror
    // never runs ahead of the data, what follows a name or value in the
    // data has room in the mirror too, so they are decoded "within" it.
    const char* FDataEnd;
    std::unique_ptr<char[]> FMirror;
    char* FMirrorNext = nullptr;
    std::vector<TPair> FPairs;
    mutable size_t FWalk = 0;  // the pair that an in-order reader asks for next
    std::vector<TName> FNames;
    mutable std::vector<TSlot> FSlots;  // a power of two, at most half full
    // The lookup names, in blocks that never move once written.
    std::vector<std::unique_ptr<char[]>> FBlocks;
    size_t FBlockLeft = 0;
    char* FBlockNext = nullptr;
};

// The form variables of one request, looked up by name with the results of
// URLParseString and listed with those of GetFormVarNames. The first lookup
// scans the data, as cheap as it gets for a program that reads one field;
// the second, or a request for the names, builds an index once (when the
// data is long enough for scanning to cost more), which answers everything
// further. Owned by the request's per-thread state; Reset whenever the
// form data is replaced.
class TFormLookup {
public:
    // URLParseString(Name, Data, Default). Data must be the same text as in
    // the calls since the last Reset; a text at another address or of
    // another length starts over by itself.
    std::string Values(const std::string& Name, const std::string& Data, const std::string& Default);
    // GetFormVarNames(Data), with Data as for Values. A program that lists
    // the names nearly always reads their values next, so the index is
    // built at once and the names come from the same pass.
    std::unique_ptr<TStringList> Names(const std::string& Data);
    // Forgets the data and releases the index.
    void Reset();
    // Whether an index answers the lookups now (for tests and benchmarks).
    bool Indexed() const { return FIndex != nullptr; }

private:
    // Below this many bytes a scan costs less than building the index.
    static constexpr size_t kIndexFrom = 256;
    void Follow(const std::string& Data);
    const char* FData = nullptr;
    size_t FSize = 0;
    int FLookups = 0;
    std::unique_ptr<TFormIndex> FIndex;
};

}  // namespace calvane
