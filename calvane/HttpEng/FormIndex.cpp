#include "FormIndex.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

#include "Engine.h"
#include "FormPairs.h"
#include "UrlCodec.h"

namespace calvane {

namespace {
constexpr size_t kFirstSlots = 64;
constexpr size_t kBlockSize = 16384;
constexpr size_t kBytesPerName = 64;

// A random value of this process that every hash starts from: a client
// cannot prepare one set of names that collides in every program and so
// turns the table into a list.
uint64_t ProcessSeed() {
    uint64_t s = 0;
    if (getrandom(&s, sizeof s, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof s))
        s = static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(time(nullptr));
    return s;
}

// Names are short: eight bytes are mixed at a time, then the rest.
// The low 32 bits both place a name and tag its slot, so they must mix all
// of it.
size_t HashName(const char* Name, size_t Length) {
    static const uint64_t seed = ProcessSeed();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ seed ^ Length;
    for (; Length >= 8; Name += 8, Length -= 8) {
        uint64_t word;
        std::memcpy(&word, Name, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // The last one to seven bytes in at most two loads (they may overlap;
    // the length is mixed in already).
    uint64_t tail = 0;
    if (Length >= 4) {
        uint32_t first, last;
        std::memcpy(&first, Name, 4);
        std::memcpy(&last, Name + Length - 4, 4);
        tail = first | uint64_t(last) << 32;
    } else if (Length > 0) {
        const auto byte = [Name](size_t i) { return uint64_t(static_cast<unsigned char>(Name[i])); };
        tail = byte(0) | byte(Length / 2) << 8 | byte(Length - 1) << 16;
    }
    // A full avalanche: every input bit reaches the low bits that place it.
    h ^= tail;
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<size_t>(h ^ (h >> 33));
}
}  // namespace

TFormIndex::TFormIndex(const std::string& Data)
    // Not zero-filled: every byte is written before it is read.
    : FDataEnd(Data.data() + Data.size()), FMirror(new char[Data.size()]), FMirrorNext(FMirror.get()) {
    // The lists are reserved for about one pair per 256 bytes of data, so
    // that they grow a few times at most for typical forms; the reservation
    // stays a small fraction of the data, whatever it holds. The table,
    // smaller per entry, is sized once for a name per 64 bytes of data, so
    // that it grows only for forms of many short fields (its slots take at
    // most half the data's size).
    const size_t expected = Data.size() / 256;
    FPairs.reserve(expected);
    FNames.reserve(expected);
    size_t slots = kFirstSlots;
    while (slots < 2 * (Data.size() / kBytesPerName)) slots *= 2;
    FSlots.assign(slots, TSlot{0, -1});
    std::string key;
    formdata::ForEachPair(Data.data(), Data.data() + Data.size(),
                          [&](const char* KeyB, const char* KeyE, const char* ValB, const char* ValE) {
                              AddPair(KeyB, KeyE, ValB, ValE, key);
                              return true;
                          });
    // The walk starts at the first name listed.
    while (FWalk < FPairs.size() && FPairs[FWalk].Repeat) ++FWalk;
}

// Records one pair: its listed name and decoded value, and under its lookup
// name (built in Key, kept to save allocations) the pair as the variable's
// latest value.
void TFormIndex::AddPair(const char* KeyB, const char* KeyE, const char* ValB, const char* ValE, std::string& Key) {
    const unsigned classes = formdata::ByteClasses(KeyB, KeyE);
    const std::string_view listed = ListedName(KeyB, KeyE, classes);
    // The listing drops direct repeats; its "name before" starts empty, so
    // leading empty names are dropped too.
    const bool repeat = listed == (FPairs.empty() ? std::string_view() : FPairs.back().Listed);
    FPairs.push_back({listed, DecodeValue(ValB, ValE), -1, -1, !(classes & formdata::kAmpersand), repeat});
    // Without an "&" the listed name is the whole key decoded.
    if (classes & formdata::kAmpersand) {
        formdata::DecodeInto(KeyB, KeyE, Key);
        formdata::UpperTrimInPlace(Key);
    } else {
        formdata::AssignLookupName(listed.data(), listed.data() + listed.size(), Key);
    }
    Link(Key, static_cast<int32_t>(FPairs.size() - 1));
}

// The listing takes a key with "&" from after its last "&": what comes
// before is a segment without "=", which it skips. A name that decoding
// leaves as it is stays where it is in the data.
std::string_view TFormIndex::ListedName(const char* KeyB, const char* KeyE, unsigned Classes) {
    if (Classes & formdata::kAmpersand)
        KeyB = static_cast<const char*>(memrchr(KeyB, '&', static_cast<size_t>(KeyE - KeyB))) + 1;
    if (!(Classes & formdata::kDecodes)) return {KeyB, static_cast<size_t>(KeyE - KeyB)};
    char* const out = FMirrorNext;
    FMirrorNext += formdata::DecodeWithin(KeyB, KeyE, FDataEnd, out);
    return {out, static_cast<size_t>(FMirrorNext - out)};
}

// Decodes a value into the mirror and trims it there.
std::string_view TFormIndex::DecodeValue(const char* B, const char* E) {
    char* first = FMirrorNext;
    FMirrorNext += formdata::DecodeWithin(B, E, FDataEnd, first);
    char* last = FMirrorNext;
    while (first < last && static_cast<unsigned char>(*first) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(last[-1]) <= 32) --last;
    return {first, static_cast<size_t>(last - first)};
}

// Appends the pair to the values of the variable Key, which it adds when new.
void TFormIndex::Link(const std::string& Key, int32_t Pair) {
    const size_t hash = HashName(Key.data(), Key.size());
    TSlot& slot = Find(Key.data(), Key.size(), hash);
    if (slot.Name >= 0) {  // a further value of a known name
        FPairs[static_cast<size_t>(Pair)].Name = slot.Name;
        TName& n = FNames[static_cast<size_t>(slot.Name)];
        FPairs[static_cast<size_t>(n.Last)].Next = Pair;
        n.Last = Pair;
        return;
    }
    slot = TSlot{static_cast<uint32_t>(hash), static_cast<int32_t>(FNames.size())};
    FPairs[static_cast<size_t>(Pair)].Name = slot.Name;
    FNames.push_back({StoreKey(Key), Pair, Pair});
    if (FNames.size() * 2 > FSlots.size()) Grow();
}

TFormIndex::TSlot& TFormIndex::Find(const char* Name, size_t Length, size_t Hash) const {
    const size_t mask = FSlots.size() - 1;
    const auto tag = static_cast<uint32_t>(Hash);
    for (size_t i = Hash & mask;; i = (i + 1) & mask) {
        TSlot& s = FSlots[i];
        if (s.Name < 0) return s;
        if (s.Hash != tag) continue;
        const std::string_view n = FNames[static_cast<size_t>(s.Name)].Key;
        // An empty name may have no storage at all.
        if (n.size() == Length && (Length == 0 || std::memcmp(n.data(), Name, Length) == 0)) return s;
    }
}

// Copies a lookup name into the blocks; the copy never moves.
std::string_view TFormIndex::StoreKey(const std::string& Key) {
    if (Key.size() > FBlockLeft) {
        const size_t size = std::max(kBlockSize, Key.size());
        FBlocks.push_back(std::make_unique<char[]>(size));
        FBlockNext = FBlocks.back().get();
        FBlockLeft = size;
    }
    char* stored = FBlockNext;
    if (!Key.empty()) std::memcpy(stored, Key.data(), Key.size());
    FBlockNext += Key.size();
    FBlockLeft -= Key.size();
    return {stored, Key.size()};
}

// The names are distinct and their slots keep the hash bits that place
// them (tables stay far below 2^32 slots), so each moves to the first free
// slot from its place without hashing or comparing names again.
void TFormIndex::Grow() {
    std::vector<TSlot> old(FSlots.size() * 2, TSlot{0, -1});
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (const TSlot& s : old) {
        if (s.Name < 0) continue;
        size_t i = s.Hash & mask;
        while (FSlots[i].Name >= 0) i = (i + 1) & mask;
        FSlots[i] = s;
    }
}

std::string TFormIndex::Values(const std::string& Name, const std::string& Default) const {
    int32_t name = Walk(Name);
    if (name < 0) name = Hashed(Name);
    return name < 0 ? Default : Joined(FNames[static_cast<size_t>(name)].First);
}

// Programs mostly read every value in the order of the names list, by the
// names as listed. The walk keeps the pair such a reader asks for next: a
// name spelled exactly as that pair lists it is that pair's variable (its
// lookup name is the listed one upper-cased and trimmed), found without
// hashing. Returns the variable's index, or -1 to look the name up.
int32_t TFormIndex::Walk(const std::string& Name) const {
    if (FWalk >= FPairs.size()) return -1;
    const TPair& next = FPairs[FWalk];
    if (next.Listed != Name) return -1;
    WalkPast(FWalk);
    // A key with "&" is listed by its end only, which is not its lookup name.
    return next.WholeKey ? next.Name : -1;
}

int32_t TFormIndex::Hashed(const std::string& Name) const {
    const std::string wanted = formdata::LookupName(Name);
    const TSlot& slot = Find(wanted.data(), wanted.size(), HashName(wanted.data(), wanted.size()));
    if (slot.Name < 0) return -1;
    // A reader that skipped names in the list walks on from this one.
    const auto first = static_cast<size_t>(FNames[static_cast<size_t>(slot.Name)].First);
    if (first >= FWalk) WalkPast(first);
    return slot.Name;
}

// Moves the walk past the pair and its direct repeats, which the listing
// drops. The walk only moves forward, so all its moves together cost one
// pass over the pairs.
void TFormIndex::WalkPast(size_t Pair) const {
    FWalk = Pair + 1;
    while (FWalk < FPairs.size() && FPairs[FWalk].Repeat) ++FWalk;
}

// The values from pair First on, joined the way URLParseString joins them:
// separated by CR LF, with sentinel values at the tail dropped (a later
// value equal to the sentinel cannot be told from "no further value"; the
// first is always kept).
std::string TFormIndex::Joined(int32_t First) const {
    const auto pair = [this](int32_t I) -> const TPair& { return FPairs[static_cast<size_t>(I)]; };
    // Most variables have one value: copied as it is.
    if (pair(First).Next < 0) return std::string(pair(First).Value);
    int32_t last = First;
    size_t length = pair(First).Value.size();
    size_t total = length;
    for (int32_t i = pair(First).Next; i >= 0; i = pair(i).Next) {
        total += 2 + pair(i).Value.size();
        if (pair(i).Value != NotAvailable) {
            last = i;
            length = total;
        }
    }
    std::string result;
    result.reserve(length);
    for (int32_t i = First;; i = pair(i).Next) {
        result.append(pair(i).Value);
        if (i == last) return result;
        result += "\r\n";
    }
}

std::unique_ptr<TStringList> TFormIndex::Names() const {
    auto list = std::make_unique<TStringList>();
    list->SetCapacity(static_cast<int>(FPairs.size()));
    for (const TPair& p : FPairs)
        if (!p.Repeat) list->Add(std::string(p.Listed));
    return list;
}

void TFormLookup::Follow(const std::string& Data) {
    if (Data.data() == FData && Data.size() == FSize) return;
    Reset();
    FData = Data.data();
    FSize = Data.size();
}

std::string TFormLookup::Values(const std::string& Name, const std::string& Data, const std::string& Default) {
    Follow(Data);
    if (!FIndex && Data.size() >= kIndexFrom && ++FLookups >= 2) FIndex = std::make_unique<TFormIndex>(Data);
    return FIndex ? FIndex->Values(Name, Default) : URLParseString(Name, Data, Default);
}

std::unique_ptr<TStringList> TFormLookup::Names(const std::string& Data) {
    Follow(Data);
    if (!FIndex && Data.size() >= kIndexFrom) FIndex = std::make_unique<TFormIndex>(Data);
    return FIndex ? FIndex->Names() : GetFormVarNames(Data);
}

void TFormLookup::Reset() {
    FData = nullptr;
    FSize = 0;
    FLookups = 0;
    FIndex.reset();
}

}  // namespace calvane
