#include "FormIndex.h"

#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

#include "FormPairs.h"
#include "UrlCodec.h"

namespace calvane {

namespace {
constexpr size_t kFirstSlots = 64;
constexpr size_t kBlockSize = 16384;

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

TFormIndex::TFormIndex(const std::string& Data) {
    // Sized up front for about one pair per 256 bytes of data, so that for
    // typical forms the lists and the table grow a few times at most; the
    // reservation stays a small fraction of the data, whatever it holds.
    const size_t expected = Data.size() / 256;
    FValues.reserve(expected);
    FNames.reserve(expected);
    size_t slots = kFirstSlots;
    while (slots < 2 * expected) slots *= 2;
    FSlots.assign(slots, TSlot{0, -1});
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
