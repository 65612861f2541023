// Form-variable lookups over one request's form data in time that does not
// grow with the number of fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace calvane {

// An index of URL-encoded form data: every variable's values, in order,
// under its decoded, upper-cased, trimmed name. Built in one pass; each
// lookup then costs the name and the values it returns, not the data. It
// points into the data it was built from, which must outlive it unchanged.
class TFormIndex {
public:
    explicit TFormIndex(const std::string& Data);
    // Exactly URLParseString(Name, Data, Default).
    std::string Values(const std::string& Name, const std::string& Default) const;

private:
    struct TValue {
        const char* Begin;
        const char* End;
        int32_t Next;  // the variable's next value, or -1
    };
    // A variable: its name and the first and last of its values.
    struct TName {
        const char* Text;
        size_t Length;
        int32_t First;
        int32_t Last;
    };
    // A slot of the open-addressing table: part of the name's hash and the
    // name's index, or -1 when empty. Small, so that the table stays in cache.
    struct TSlot {
        uint32_t Hash;
        int32_t Name;
    };
    // The slot that holds the name, or the empty slot where it belongs.
    TSlot& Find(const char* Name, size_t Length, size_t Hash) const;
    void Add(const std::string& Name, const char* ValueBegin, const char* ValueEnd);
    const char* StoreName(const std::string& Name);
    void Grow();

    mutable std::vector<TSlot> FSlots;  // a power of two, at most half full
    std::vector<TName> FNames;
    std::vector<TValue> FValues;
    // The names, in blocks that never move once written.
    std::vector<std::unique_ptr<char[]>> FBlocks;
    size_t FBlockLeft = 0;
    char* FBlockNext = nullptr;
};

// The form variables of one request, looked up by name with the results of
// URLParseString. The first lookup scans the data, as cheap as it gets for a
// program that reads one field; the second builds an index once (when the
// data is long enough for scanning to cost more), which answers every
// further lookup. Owned by the request's per-thread state; Reset whenever
// the form data is replaced.
class TFormLookup {
public:
    // URLParseString(Name, Data, Default). Data must be the same text as in
    // the calls since the last Reset; a text at another address or of
    // another length starts over by itself.
    std::string Values(const std::string& Name, const std::string& Data, const std::string& Default);
    // Forgets the data and releases the index.
    void Reset();
    // Whether an index answers the lookups now (for tests and benchmarks).
    bool Indexed() const { return FIndex != nullptr; }

private:
    // Below this many bytes a scan costs less than building the index.
    static constexpr size_t kIndexFrom = 256;
    const char* FData = nullptr;
    size_t FSize = 0;
    int FLookups = 0;
    std::unique_ptr<TFormIndex> FIndex;
};

}  // namespace calvane
