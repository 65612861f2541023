#include "FormIndex.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "FormPairs.h"
#include "UrlCodec.h"

namespace calvane {

namespace {
constexpr size_t kFirstSlots = 64;
constexpr size_t kBlockSize = 16384;

size_t HashName(const char* Name, size_t Length) { return std::hash<std::string_view>()({Name, Length}); }
}  // namespace

TFormIndex::TFormIndex(const std::string& Data) : FSlots(kFirstSlots, TSlot{0, nullptr, 0, -1, -1}) {
    std::string name;
    formdata::ForEachPair(Data.data(), Data.data() + Data.size(),
                          [&](const char* KeyB, const char* KeyE, const char* ValB, const char* ValE) {
                              formdata::DecodeInto(KeyB, KeyE, name);
                              formdata::UpperTrimInPlace(name);
                              Add(name, ValB, ValE);
                              return true;
                          });
}

// Linear probing: the slot that holds the name, or the empty slot where it
// belongs.
const TFormIndex::TSlot* TFormIndex::Find(const char* Name, size_t Length, size_t Hash) const {
    const size_t mask = FSlots.size() - 1;
    for (size_t i = Hash & mask;; i = (i + 1) & mask) {
        const TSlot& s = FSlots[i];
        if (s.First < 0 || (s.Hash == Hash && s.Length == Length && std::memcmp(s.Name, Name, Length) == 0))
            return &s;
    }
}

void TFormIndex::Add(const std::string& Name, const char* ValueBegin, const char* ValueEnd) {
    const auto index = static_cast<int32_t>(FValues.size());
    FValues.push_back({ValueBegin, ValueEnd, -1});
    const size_t hash = HashName(Name.data(), Name.size());
    auto* slot = const_cast<TSlot*>(Find(Name.data(), Name.size(), hash));
    if (slot->First >= 0) {  // a further value of a known name
        FValues[static_cast<size_t>(slot->Last)].Next = index;
        slot->Last = index;
        return;
    }
    *slot = TSlot{hash, StoreName(Name), Name.size(), index, index};
    if (++FUsed * 2 > FSlots.size()) Grow();
}

// Copies a name into the blocks; the copy never moves.
const char* TFormIndex::StoreName(const std::string& Name) {
    if (Name.size() > FBlockLeft) {
        const size_t size = std::max(kBlockSize, Name.size());
        FBlocks.push_back(std::make_unique<char[]>(size));
        FBlockNext = FBlocks.back().get();
        FBlockLeft = size;
    }
    char* stored = FBlockNext;
    if (!Name.empty()) std::memcpy(stored, Name.data(), Name.size());
    FBlockNext += Name.size();
    FBlockLeft -= Name.size();
    return stored;
}

void TFormIndex::Grow() {
    std::vector<TSlot> old(FSlots.size() * 2, TSlot{0, nullptr, 0, -1, -1});
    old.swap(FSlots);
    for (const TSlot& s : old)
        if (s.First >= 0) *const_cast<TSlot*>(Find(s.Name, s.Length, s.Hash)) = s;
}

std::string TFormIndex::Values(const std::string& Name, const std::string& Default) const {
    const std::string wanted = formdata::LookupName(Name);
    const TSlot* slot = Find(wanted.data(), wanted.size(), HashName(wanted.data(), wanted.size()));
    if (slot->First < 0) return Default;
    formdata::TValueJoiner values;
    for (int32_t i = slot->First; i >= 0; i = FValues[static_cast<size_t>(i)].Next)
        values.Add(FValues[static_cast<size_t>(i)].Begin, FValues[static_cast<size_t>(i)].End);
    return values.Result(Default);
}

std::string TFormLookup::Values(const std::string& Name, const std::string& Data, const std::string& Default) {
    if (Data.data() != FData || Data.size() != FSize) {
        Reset();
        FData = Data.data();
        FSize = Data.size();
    }
    if (!FIndex && ++FLookups >= 2 && Data.size() >= kIndexFrom) FIndex = std::make_unique<TFormIndex>(Data);
    return FIndex ? FIndex->Values(Name, Default) : URLParseString(Name, Data, Default);
}

void TFormLookup::Reset() {
    FData = nullptr;
    FSize = 0;
    FLookups = 0;
    FIndex.reset();
}

}  // namespace calvane
