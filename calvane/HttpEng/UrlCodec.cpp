#include "UrlCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Engine.h"
#include "FormPairs.h"

// Form data comes straight from the network, so every function here works in
// one forward pass over its input (no recursion, no rescanning) and accepts
// any byte sequence, NUL and bytes 128-255 included.

namespace calvane {

namespace {

// Tables for decoding, one lookup per byte: the value of a hexadecimal
// digit (or 16 for any other byte), what a byte stands for outside an
// escape ("+" a blank, every other byte itself), and its classes
// (formdata::kDecodes, formdata::kAmpersand).
struct TDecodeTables {
    unsigned char Hex[256];
    unsigned char Plain[256];
    unsigned char Class[256];
    constexpr TDecodeTables() : Hex(), Plain(), Class() {
        for (int c = 0; c < 256; ++c) {
            Hex[c] = static_cast<unsigned char>(c >= '0' && c <= '9'   ? c - '0'
                                                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                       : 16);
            Plain[c] = static_cast<unsigned char>(c == '+' ? ' ' : c);
            Class[c] = static_cast<unsigned char>(c == '%' || c == '+' || c == 0 ? formdata::kDecodes
                                                  : c == '&'                     ? formdata::kAmpersand
                                                                                 : 0);
        }
    }
};
constexpr TDecodeTables kDecode;

// Whether a byte of [B, E) has one of the classes; inlined where names are
// checked, as it costs little more than the call.
inline bool HasClass(const char* B, const char* E, unsigned Classes) {
    for (; B < E; ++B)
        if (kDecode.Class[static_cast<unsigned char>(*B)] & Classes) return true;
    return false;
}

// True when decoding and trimming leave the non-empty key [B, E) as long as
// it is: no "+", "%" or NUL inside, no blank or control byte at either end.
bool IsPlainKey(const char* B, const char* E) {
    if (static_cast<unsigned char>(*B) <= 32 || static_cast<unsigned char>(E[-1]) <= 32) return false;
    return !HasClass(B, E, formdata::kDecodes);
}

// Calls OnMatch with the raw value of each pair whose decoded, upper-cased,
// trimmed key equals Wanted (a LookupName), until OnMatch returns false.
template <class F>
void ForEachMatch(const std::string& Wanted, const std::string& Data, F&& OnMatch) {
    std::string key;
    formdata::ForEachPair(Data.data(), Data.data() + Data.size(),
                          [&](const char* KeyB, const char* KeyE, const char* ValB, const char* ValE) {
                              // Keys that cannot match are not decoded: decoding
                              // and trimming never lengthen a key, and leave a
                              // plain key's length as it is.
                              const size_t length = static_cast<size_t>(KeyE - KeyB);
                              if (length < Wanted.size() || (length != Wanted.size() && IsPlainKey(KeyB, KeyE)))
                                  return true;
                              formdata::DecodeInto(KeyB, KeyE, key);
                              formdata::UpperTrimInPlace(key);
                              return key != Wanted || OnMatch(ValB, ValE);
                          });
}

std::string DecodeTrim(const char* B, const char* E) {
    std::string v;
    formdata::DecodeInto(B, E, v);
    TrimInPlace(v);
    return v;
}

}  // namespace

namespace formdata {

// The bytes of a word that are "%", "+" or NUL, as their high bits. Bits
// above the lowest set one may be wrong (borrows); the lowest is exact.
inline uint64_t SpecialBytes(uint64_t X) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto zeroBytes = [](uint64_t Y) { return (Y - kOnes) & ~Y & kHighs; };
    return zeroBytes(X ^ (kOnes * '%')) | zeroBytes(X ^ (kOnes * '+')) | zeroBytes(X);
}

// Decodes the byte at P (at least three bytes before End): an escape when
// "%" and two hexadecimal digits, else the byte itself ("+" a blank).
// Branch-free: form data mixes escapes and plain bytes at random, and a
// mispredicted branch per escape would cost more than the decoding.
inline unsigned char DecodeOne(const unsigned char*& P) {
    const unsigned hi = kDecode.Hex[P[1]], lo = kDecode.Hex[P[2]];
    const bool escape = (P[0] == '%') & (hi < 16) & (lo < 16);
    // Masks rather than conditional expressions, which compilers may turn
    // into branches.
    const unsigned mask = 0u - static_cast<unsigned>(escape);
    const unsigned c = ((hi * 16 + lo) & mask) | (kDecode.Plain[P[0]] & ~mask);
    P += 1 + (2 & mask);
    return static_cast<unsigned char>(c);
}

// An escape is three bytes: the block loops below stop this many bytes
// before the end, so that an escape they meet always has both its digits
// inside the input and they need no check for the end. The byte loop
// decodes the rest.
constexpr ptrdiff_t kEscapeTail = 2;

// After a block copy stopped at a special byte: moves past the Plain bytes
// copied before it and decodes it (at least three bytes before the end).
// Returns false at a NUL, literal or "%00", which ends the text.
inline bool PassSpecial(const unsigned char*& P, char*& O, size_t Plain) {
    O += Plain;
    P += Plain;
    const unsigned char c = DecodeOne(P);
    // Stored whatever it is: the output is never ahead of the input, so
    // there is room, and a NUL is not counted.
    *O = static_cast<char>(c);
    O += c != 0;
    return c != 0;
}

// The same for the sixteen-byte loop, where the byte is "%" or NUL ("+"
// became a blank in the register), so it decodes to itself unless it
// starts an escape. Here a "%" nearly always does, so the branches that
// compilers make of this are well predicted.
inline bool PassPercentOrNul(const unsigned char*& P, char*& O, size_t Plain) {
    O += Plain;
    P += Plain;
    const unsigned hi = kDecode.Hex[P[1]], lo = kDecode.Hex[P[2]];
    const bool escape = (P[0] == '%') & ((hi | lo) < 16);
    const unsigned c = escape ? hi << 4 | lo : P[0];
    *O = static_cast<char>(c);
    O += c != 0;
    P += escape ? 3 : 1;
    return c != 0;
}

// The bytes near the end, one at a time: here plain bytes dominate, and a
// branch costs less than the branch-free escape.
inline void DecodeTail(const unsigned char* P, const unsigned char* End, char*& O) {
    while (P < End) {
        const unsigned char c = *P;
        if (c != '%' && c != 0) {
            *O++ = static_cast<char>(kDecode.Plain[c]);
            ++P;
            continue;
        }
        if (c == 0) return;
        if (End - P <= 2) {  // the last two bytes cannot start an escape
            *O++ = static_cast<char>(*P++);
            continue;
        }
        const unsigned char d = DecodeOne(P);
        if (d == 0) return;
        *O++ = static_cast<char>(d);
    }
}

#if defined(__SSE2__)
// Sixteen bytes at a time: "+" becomes a blank in the register, and only
// "%" and NUL stop the copy. Each block is stored whole at O; returns the
// positions of "%" and NUL in it.
inline unsigned CopyBlock(const unsigned char* P, char* O) {
    const __m128i plus = _mm_set1_epi8('+'), plusToBlank = _mm_set1_epi8('+' ^ ' ');
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    bytes = _mm_xor_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(bytes, plus), plusToBlank));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(O), bytes);
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('%')),
                                         _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// Copies blocks while one may start before BlocksEnd, decoding what stops
// them. False when the text ended at a NUL.
inline bool DecodeBlocks(const unsigned char*& P, char*& O, const unsigned char* BlocksEnd) {
    while (P < BlocksEnd) {
        const unsigned special = CopyBlock(P, O);
        if (!special) {
            O += 16;
            P += 16;
        } else if (!PassPercentOrNul(P, O, static_cast<size_t>(__builtin_ctz(special)))) {
            return false;
        }
    }
    return true;
}

// Near the end of the text, blocks go on where the bytes up to Limit leave
// room for them (one may start before RoomEnd), the end of the text
// stopping them like a special byte; a special byte so near the end that
// an escape there might reach past it is left to the byte loop. False
// when the text ended at a NUL.
inline bool DecodeBlocksNearEnd(const unsigned char*& P, char*& O, const unsigned char* End,
                                const unsigned char* RoomEnd) {
    while (P < End && P < RoomEnd) {
        const auto left = static_cast<unsigned>(End - P);  // below 16 + kEscapeTail here
        const auto plain = static_cast<unsigned>(__builtin_ctz(CopyBlock(P, O) | 1u << left));
        if (plain >= 16) {  // nothing special, and the end is past the block
            O += 16;
            P += 16;
        } else if (plain + static_cast<unsigned>(kEscapeTail) >= left) {
            O += plain;
            P += plain;
            return true;
        } else if (!PassPercentOrNul(P, O, plain)) {
            return false;
        }
    }
    return true;
}
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Eight bytes at a time, while at least 8 + kEscapeTail are left before
// End. False when the text ended at a NUL.
inline bool DecodeWords(const unsigned char*& P, char*& O, const unsigned char* End) {
    while (End - P >= 8 + kEscapeTail) {
        uint64_t word;
        std::memcpy(&word, P, 8);
        const uint64_t special = SpecialBytes(word);
        std::memcpy(O, &word, 8);
        if (!special) {
            O += 8;
            P += 8;
        } else if (!PassSpecial(P, O, static_cast<size_t>(__builtin_ctzll(special) / 8))) {
            return false;
        }
    }
    return true;
}
#endif

// Just past the last place in [B, Limit) where a block of Size bytes may
// start and still leave kEscapeTail bytes after it (B itself when none
// may), found once rather than checked in every round.
inline const unsigned char* BlocksEnd(const unsigned char* B, const char* Limit, ptrdiff_t Size) {
    const ptrdiff_t length = reinterpret_cast<const unsigned char*>(Limit) - B;
    return B + std::max<ptrdiff_t>(0, length - (Size + kEscapeTail) + 1);
}

size_t DecodeTo(const char* B, const char* E, char* Out) { return DecodeWithin(B, E, E, Out); }

// Runs of plain bytes are found and copied sixteen (with SSE2) or eight at
// a time, the rest byte by byte. The output never runs ahead of the input,
// so the block stores stay inside the room for Limit - B bytes.
size_t DecodeWithin(const char* B, const char* E, const char* Limit, char* Out) {
    char* o = Out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(B);
    const unsigned char* const end = reinterpret_cast<const unsigned char*>(E);
    bool going = true;  // false once a NUL ended the text
#if defined(__SSE2__)
    going = DecodeBlocks(p, o, BlocksEnd(p, E, 16)) &&
            DecodeBlocksNearEnd(p, o, end, BlocksEnd(reinterpret_cast<const unsigned char*>(B), Limit, 16));
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    going = going && DecodeWords(p, o, end);
#endif
    if (going) DecodeTail(p, end, o);
    return static_cast<size_t>(o - Out);
}

size_t DecodeAt(const char* B, const char* E, std::string& Out, size_t At) {
    Out.resize(At + static_cast<size_t>(E - B));
    const size_t length = DecodeTo(B, E, &Out[At]);
    Out.resize(At + length);
    return length;
}

unsigned ByteClasses(const char* B, const char* E) {
    // No early exit: names are short, and a branch-free loop is cheaper
    // than one that can stop.
    unsigned classes = 0;
    for (; B < E; ++B) classes |= kDecode.Class[static_cast<unsigned char>(*B)];
    return classes;
}

void DecodeInto(const char* B, const char* E, std::string& Out) {
    // Names are mostly short and plain: those are copied as they are.
    if (HasClass(B, E, kDecodes)) DecodeAt(B, E, Out, 0);
    else Out.assign(B, E);
}

namespace {
// AnsiUpperCaseInPlace, with ASCII text (names mostly are) upper-cased
// here: ASCII letters are upper-cased alike in every encoding, and an ASCII
// byte is never part of a longer UTF-8 sequence, so upper-casing them first
// changes nothing for the full pass that text with other bytes still gets.
inline void UpperCaseInPlace(std::string& Text) {
    unsigned high = 0;
    for (char& c : Text) {
        const auto u = static_cast<unsigned char>(c);
        high |= u;
        if (static_cast<unsigned>(u - 'a') < 26u) c = static_cast<char>(u - ('a' - 'A'));
    }
    if (high >= 0x80) AnsiUpperCaseInPlace(Text);
}
}  // namespace

void AssignLookupName(const char* B, const char* E, std::string& Out) {
    while (B < E && static_cast<unsigned char>(*B) <= 32) ++B;
    while (E > B && static_cast<unsigned char>(E[-1]) <= 32) --E;
    // Appending to a cleared text keeps its buffer and costs less than
    // assigning, which must allow for overlapping text.
    Out.clear();
    Out.append(B, static_cast<size_t>(E - B));
    UpperCaseInPlace(Out);
}

void UpperTrimInPlace(std::string& Text) {
    TrimInPlace(Text);
    UpperCaseInPlace(Text);
}

void TValueJoiner::Add(const char* B, const char* E) {
    // Each value is decoded straight into the result and trimmed there.
    size_t at = FResult.size();
    if (FFound) {
        FResult += "\r\n";
        at += 2;
    }
    DecodeAt(B, E, FResult, at);
    size_t first = at, last = FResult.size();
    while (first < last && static_cast<unsigned char>(FResult[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(FResult[last - 1]) <= 32) --last;
    FResult.resize(last);
    FResult.erase(at, first - at);
    if (!FFound || FResult.compare(at, std::string::npos, NotAvailable) != 0) FKeep = FResult.size();
    FFound = true;
}

std::string TValueJoiner::Result(const std::string& Default) {
    if (!FFound) return Default;
    FResult.resize(FKeep);
    return std::move(FResult);
}

}  // namespace formdata

std::string URLDecode(const std::string& S) {
    std::string out;
    formdata::DecodeInto(S.data(), S.data() + S.size(), out);
    return out;
}

std::string URLEncode(const std::string& S) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(S.size() * 3);
    for (char ch : S) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string URLParseString(const std::string& Name, const std::string& Data, const std::string& Default) {
    // Empty data holds one pair, of an empty name and value, which only a
    // blank name finds: a GET without a query string answers every other
    // lookup without building a lookup name.
    const auto notBlank = [](char c) { return static_cast<unsigned char>(c) > 32; };
    if (Data.empty() && std::any_of(Name.begin(), Name.end(), notBlank)) return Default;
    formdata::TValueJoiner values;
    ForEachMatch(formdata::LookupName(Name), Data, [&](const char* B, const char* E) {
        values.Add(B, E);
        return true;
    });
    return values.Result(Default);
}

std::string URLParseQueryString(const std::string& Name, const std::string& Data) {
    std::string result = NotAvailable;
    ForEachMatch(formdata::LookupName(Name), Data, [&](const char* B, const char* E) {
        result = DecodeTrim(B, E);
        return false;
    });
    return result;
}

std::unique_ptr<TStringList> URLParseQueryStringMultiLine(const std::string& Name, const std::string& Data) {
    return SplitString(URLParseQueryString(Name, Data));
}

std::unique_ptr<TStringList> SplitString(const std::string& S) {
    auto list = std::make_unique<TStringList>();
    size_t cursor = 0;
    for (;;) {
        const size_t cr = S.find('\r', cursor);
        if (cr == std::string::npos) break;
        list->Add(S.substr(cursor, cr - cursor));
        cursor = cr + 1;
        if (cursor < S.size() && S[cursor] == '\n') ++cursor;
    }
    if (cursor < S.size()) list->Add(S.substr(cursor));
    return list;
}

std::unique_ptr<TStringList> GetFormVarNames(const std::string& Data) {
    auto list = std::make_unique<TStringList>();
    std::string previous, name;
    const char* p = Data.data();
    const char* const end = p + Data.size();
    while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
        if (!amp) amp = end;
        const char* eq = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(amp - p)));
        if (eq) {
            formdata::DecodeInto(p, eq, name);
            // Only direct repeats are dropped; the previous name starts
            // empty, so leading empty names are dropped too.
            if (name != previous) {
                list->Add(name);
                previous = name;
            }
        }
        if (amp == end) break;
        p = amp + 1;
    }
    return list;
}

}  // namespace calvane
