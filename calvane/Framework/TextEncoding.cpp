#include "TextEncoding.h"

#include <atomic>
#include <cstdint>

namespace calvane {

namespace {

std::atomic<bool> gUtf8{false};

// The characters of 0x80..0x9F in Windows-1252; the undefined bytes keep
// their own value as code point.
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

unsigned char At(const std::string& S, size_t I) { return static_cast<unsigned char>(S[I]); }

bool IsContinuation(unsigned char C) { return (C & 0xC0) == 0x80; }

// The range that the second byte of a sequence with this lead byte must lie
// in (it excludes overlong forms, surrogates and code points over U+10FFFF);
// the further bytes are plain continuation bytes.
void SecondByteRange(unsigned char Lead, unsigned char& Lo, unsigned char& Hi) {
    Lo = 0x80;
    Hi = 0xBF;
    if (Lead == 0xE0) Lo = 0xA0;
    else if (Lead == 0xED) Hi = 0x9F;
    else if (Lead == 0xF0) Lo = 0x90;
    else if (Lead == 0xF4) Hi = 0x8F;
}

// The sequence length a lead byte announces; 0 for a byte that cannot lead.
size_t AnnouncedLength(unsigned char Lead) {
    if (Lead < 0x80) return 1;
    if (Lead >= 0xC2 && Lead <= 0xDF) return 2;
    if (Lead >= 0xE0 && Lead <= 0xEF) return 3;
    if (Lead >= 0xF0 && Lead <= 0xF4) return 4;
    return 0;
}

// How many bytes from S[I] on form a correct (possibly cut-off) prefix of
// the sequence that S[I] announces.
size_t ValidPrefix(const std::string& S, size_t I, size_t Length) {
    if (Length == 0) return 0;
    size_t n = 1;
    unsigned char lo, hi;
    SecondByteRange(At(S, I), lo, hi);
    while (n < Length && I + n < S.size()) {
        const unsigned char c = At(S, I + n);
        const bool ok = n == 1 ? (c >= lo && c <= hi) : IsContinuation(c);
        if (!ok) break;
        ++n;
    }
    return n;
}

char32_t Decode(const std::string& S, size_t I, size_t Length) {
    static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = At(S, I) & kLeadMask[Length];
    for (size_t k = 1; k < Length; ++k) cp = (cp << 6) | (At(S, I + k) & 0x3F);
    return cp;
}


// The Windows-1252 byte of a code point; false when it has none.
bool To1252(char32_t Cp, unsigned char& Byte) {
    if (Cp < 0x80 || (Cp >= 0xA0 && Cp <= 0xFF)) {
        Byte = static_cast<unsigned char>(Cp);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i)
        if (kHigh1252[i] == Cp) {
            Byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}

}  // namespace

void SetUtf8Text(bool On) { gUtf8.store(On, std::memory_order_relaxed); }

bool Utf8Text() { return gUtf8.load(std::memory_order_relaxed); }

size_t Utf8SequenceLength(const std::string& S, size_t I) {
    const size_t length = AnnouncedLength(At(S, I));
    return ValidPrefix(S, I, length) == length ? length : 0;
}

size_t Utf8InvalidLength(const std::string& S, size_t I) {
    const size_t n = ValidPrefix(S, I, AnnouncedLength(At(S, I)));
    return n == 0 ? 1 : n;
}

bool IsValidUtf8(const std::string& S) {
    for (size_t i = 0; i < S.size();) {
        const size_t n = Utf8SequenceLength(S, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void AppendUtf8(std::string& Out, char32_t Cp) {
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
        return;
    }
    const int continuations = Cp < 0x800 ? 1 : Cp < 0x10000 ? 2 : 3;
    static constexpr unsigned char kLead[4] = {0, 0xC0, 0xE0, 0xF0};
    Out += static_cast<char>(kLead[continuations] | (Cp >> (6 * continuations)));
    for (int k = continuations - 1; k >= 0; --k) Out += static_cast<char>(0x80 | ((Cp >> (6 * k)) & 0x3F));
}

char32_t Windows1252CodePoint(unsigned char Byte) {
    return Byte >= 0x80 && Byte < 0xA0 ? kHigh1252[Byte - 0x80] : Byte;
}

std::string Windows1252ToUtf8(const std::string& S) {
    std::string out;
    out.reserve(S.size());
    for (const char c : S) AppendUtf8(out, Windows1252CodePoint(static_cast<unsigned char>(c)));
    return out;
}

bool Utf8ToWindows1252(const std::string& S, std::string& Out) {
    Out.clear();
    Out.reserve(S.size());
    for (size_t i = 0; i < S.size();) {
        const size_t n = Utf8SequenceLength(S, i);
        unsigned char b;
        if (n == 0 || !To1252(Decode(S, i, n), b)) return false;
        Out += static_cast<char>(b);
        i += n;
    }
    return true;
}

}  // namespace calvane
