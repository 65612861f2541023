#include "UrlCodec.h"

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
// digit (or 16 for any other byte), and what a byte stands for outside an
// escape ("+" a blank, every other byte itself).
struct TDecodeTables {
    unsigned char Hex[256];
    unsigned char Plain[256];
    constexpr TDecodeTables() : Hex(), Plain() {
        for (int c = 0; c < 256; ++c) {
            Hex[c] = static_cast<unsigned char>(c >= '0' && c <= '9'   ? c - '0'
                                                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                       : 16);
            Plain[c] = static_cast<unsigned char>(c == '+' ? ' ' : c);
        }
    }
};
constexpr TDecodeTables kDecode;

// True when decoding and trimming leave the non-empty key [B, E) as long as
// it is: no "+", "%" or NUL inside, no blank or control byte at either end.
bool IsPlainKey(const char* B, const char* E) {
    if (static_cast<unsigned char>(*B) <= 32 || static_cast<unsigned char>(E[-1]) <= 32) return false;
    for (const char* p = B; p < E; ++p)
        if (*p == '+' || *p == '%' || *p == '\0') return false;
    return true;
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

// After a block copy stopped at a special byte: moves past the Plain bytes
// copied before it and decodes it. False when decoding stops there: at a
// NUL (Ended set), or too near the end for an escape (the bytes left go to
// the byte-by-byte loop).
inline bool PassSpecial(const unsigned char*& P, char*& O, const unsigned char* End, size_t Plain, bool& Ended) {
    O += Plain;
    P += Plain;
    if (End - P <= 2) return false;
    const unsigned char c = DecodeOne(P);
    if (c == 0) {
        Ended = true;
        return false;
    }
    *O++ = static_cast<char>(c);
    return true;
}

// Decoding never lengthens text, so the output is written in place into a
// buffer of the input's size, from the given offset of Out on. Runs of
// plain bytes are found and copied sixteen (with SSE2) or eight at a time;
// the output never runs ahead of the input, so these stores stay inside
// the buffer.
size_t DecodeAt(const char* B, const char* E, std::string& Out, size_t At) {
    Out.resize(At + static_cast<size_t>(E - B));
    char* const first = &Out[At];
    char* o = first;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(B);
    const unsigned char* const end = reinterpret_cast<const unsigned char*>(E);
    bool ended = false;  // a NUL (literal or "%00") ends the text
#if defined(__SSE2__)
    // Sixteen bytes at a time: "+" becomes a blank in the register, and only
    // "%" and NUL stop the copy.
    const __m128i percent = _mm_set1_epi8('%'), plus = _mm_set1_epi8('+'), nul = _mm_setzero_si128();
    const __m128i plusToBlank = _mm_set1_epi8('+' ^ ' ');
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        bytes = _mm_xor_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(bytes, plus), plusToBlank));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
        const auto special = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, percent), _mm_cmpeq_epi8(bytes, nul))));
        if (!special) {
            o += 16;
            p += 16;
            continue;
        }
        if (!PassSpecial(p, o, end, static_cast<size_t>(__builtin_ctz(special)), ended)) break;
    }
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (!ended && end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t special = SpecialBytes(word);
        std::memcpy(o, &word, 8);
        if (!special) {
            o += 8;
            p += 8;
            continue;
        }
        if (!PassSpecial(p, o, end, static_cast<size_t>(__builtin_ctzll(special) / 8), ended)) break;
    }
#endif
    // The rest (short names, the ends of values) byte by byte: here plain
    // bytes dominate, and a branch costs less than the branch-free escape.
    while (!ended && p < end) {
        const unsigned char c = *p;
        if (c != '%' && c != 0) {
            *o++ = static_cast<char>(kDecode.Plain[c]);
            ++p;
            continue;
        }
        if (c == 0 || end - p <= 2) {  // the last two bytes cannot start an escape
            ended = c == 0;
            if (!ended) *o++ = static_cast<char>(*p++);
            continue;
        }
        const unsigned char d = DecodeOne(p);
        ended = d == 0;
        if (!ended) *o++ = static_cast<char>(d);
    }
    const size_t length = static_cast<size_t>(o - first);
    Out.resize(At + length);
    return length;
}

void DecodeInto(const char* B, const char* E, std::string& Out) {
    // Names are mostly short and plain: those are copied as they are.
    const char* p = B;
    while (p < E && *p != '%' && *p != '+' && *p != '\0') ++p;
    if (p == E) Out.assign(B, E);
    else DecodeAt(B, E, Out, 0);
}

void UpperTrimInPlace(std::string& Text) {
    TrimInPlace(Text);
    AnsiUpperCaseInPlace(Text);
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
