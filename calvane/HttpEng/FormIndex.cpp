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

TFormIndex::TFormIndex(const std::string& Data) : FSlots(kFirstSlots, TSlot{0, -1}) {
    std::string name;
    formdata::ForEachPair(Data.data(), Data.data() + Data.size(),
                          [&](const char* KeyB, const char* KeyE, const char* ValB, const char* ValE) {
                              formdata::DecodeInto(KeyB, KeyE, name);
                              formdata::UpperTrimInPlace(name);
                              Add(name, ValB, ValE);
                              return true;
                          });
}

TFormIndex::TSlot& TFormIndex::Find(const char* Name, size_t Length, size_t Hash) const {
    const size_t mask = FSlots.size() - 1;
    const auto tag = static_cast<uint32_t>(Hash);
    for (size_t i = Hash & mask;; i = (i + 1) & mask) {
        TSlot& s = FSlots[i];
        if (s.Name < 0) return s;
        if (s.Hash != tag) continue;
        const TName& n = FNames[static_cast<size_t>(s.Name)];
        // An empty name may have no storage at all.
        if (n.Length == Length && (Length == 0 || std::memcmp(n.Text, Name, Length) == 0)) return s;
    }
}

void TFormIndex::Add(const std::string& Name, const char* ValueBegin, const char* ValueEnd) {
    const auto value = static_cast<int32_t>(FValues.size());
    FValues.push_back({ValueBegin, ValueEnd, -1});
    const size_t hash = HashName(Name.data(), Name.size());
    TSlot& slot = Find(Name.data(), Name.size(), hash);
    if (slot.Name >= 0) {  // a further value of a known name
        TName& n = FNames[static_cast<size_t>(slot.Name)];
        FValues[static_cast<size_t>(n.Last)].Next = value;
        n.Last = value;
        return;
    }
    slot = TSlot{static_cast<uint32_t>(hash), static_cast<int32_t>(FNames.size())};
    FNames.push_back({StoreName(Name), Name.size(), value, value});
    if (FNames.size() * 2 > FSlots.size()) Grow();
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
    FSlots.assign(FSlots.size() * 2, TSlot{0, -1});
    for (size_t i = 0; i < FNames.size(); ++i) {
        const TName& n = FNames[i];
        const size_t hash = HashName(n.Text, n.Length);
        Find(n.Text, n.Length, hash) = TSlot{static_cast<uint32_t>(hash), static_cast<int32_t>(i)};
    }
}

std::string TFormIndex::Values(const std::string& Name, const std::string& Default) const {
    const std::string wanted = formdata::LookupName(Name);
    const TSlot& slot = Find(wanted.data(), wanted.size(), HashName(wanted.data(), wanted.size()));
    if (slot.Name < 0) return Default;
    formdata::TValueJoiner values;
    for (int32_t i = FNames[static_cast<size_t>(slot.Name)].First; i >= 0; i = FValues[static_cast<size_t>(i)].Next)
        values.Add(FValues[static_cast<size_t>(i)].Begin, FValues[static_cast<size_t>(i)].End);
    return values.Result(Default);
}

std::string TFormLookup::Values(const std::string& Name, const std::string& Data, const std::string& Default) {
    if (Data.data() != FData || Data.size() != FSize) {
        Reset();
        FData = Data.data();
        FSize = Data.size();
    }
    if (!FIndex && Data.size() >= kIndexFrom && ++FLookups >= 2) FIndex = std::make_unique<TFormIndex>(Data);
    return FIndex ? FIndex->Values(Name, Default) : URLParseString(Name, Data, Default);
}

void TFormLookup::Reset() {
    FData = nullptr;
    FSize = 0;
    FLookups = 0;
    FIndex.reset();
}

}  // namespace calvane
