#include "SysUtils.h"

#include "TextEncoding.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace calvane {

namespace {

bool ParseInt(const std::string& S, int32_t& Value) {
    size_t i = 0;
    bool negative = false;
    if (i < S.size() && (S[i] == '-' || S[i] == '+')) {
        negative = S[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < S.size() && S[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= S.size()) return false;
    int64_t acc = 0;
    for (; i < S.size(); ++i) {
        const char c = S[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        acc = acc * base + digit;
        if (acc > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) acc = -acc;
    if (acc > std::numeric_limits<int32_t>::max() || acc < std::numeric_limits<int32_t>::min())
        return false;
    Value = static_cast<int32_t>(acc);
    return true;
}

// Built at compile time, so that upper-casing works from the first static
// initializer of a program on (a table filled at start-up would still be
// zero for initializers that happen to run before this file's).
constexpr std::array<unsigned char, 256> MakeUpperTable() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 0x20);
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 0x20);
    t[0x9A] = 0x8A;
    t[0x9C] = 0x8C;
    t[0x9E] = 0x8E;
    t[0xFF] = 0x9F;
    return t;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

// UTF-8 upper-casing of byte C between the bytes Prev and Next (0 at the
// ends): the Windows-1252 table's letters in their UTF-8 form. Each is a
// two-byte sequence led by 0xC3 or 0xC5 whose upper case is again two bytes,
// so a byte's upper case depends only on its neighbours and no sequence
// changes length. Every other byte, ASCII aside, stays as it is.
unsigned char Utf8Upper(unsigned char Prev, unsigned char C, unsigned char Next) {
    if (C < 0x80) return kUpper[C];
    if (C == 0xC3 && Next == 0xBF) return 0xC5;  // U+00FF -> U+0178
    if (Prev == 0xC3) {
        if (C >= 0xA0 && C <= 0xBE && C != 0xB7) return static_cast<unsigned char>(C - 0x20);
        if (C == 0xBF) return 0xB8;
    } else if (Prev == 0xC5) {
        if (C == 0x93 || C == 0xA1 || C == 0xBE) return static_cast<unsigned char>(C - 1);  // U+0153, U+0161, U+017E
    }
    return C;
}

unsigned char ByteAt(std::string_view S, size_t I) {
    return I < S.size() ? static_cast<unsigned char>(S[I]) : 0;
}

unsigned char Utf8UpperAt(std::string_view S, size_t I) {
    return Utf8Upper(I > 0 ? ByteAt(S, I - 1) : 0, ByteAt(S, I), ByteAt(S, I + 1));
}

}  // namespace

int32_t StrToInt(const std::string& S) {
    int32_t v = 0;
    if (!ParseInt(S, v)) throw EConvertError("\"" + S + "\" is not a valid integer value");
    return v;
}

bool TryStrToInt(const std::string& S, int32_t& Value) { return ParseInt(S, Value); }

int32_t StrToIntDef(const std::string& S, int32_t Default) {
    int32_t v = Default;
    return ParseInt(S, v) ? v : Default;
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

unsigned char AnsiUpperChar(unsigned char C) { return C >= 0x80 && Utf8Text() ? C : kUpper[C]; }

std::string AnsiUpperCase(const std::string& S) {
    std::string r(S);
    AnsiUpperCaseInPlace(r);
    return r;
}

void AnsiUpperCaseInPlace(std::string& S) {
    if (Utf8Text()) {
        unsigned char prev = 0;  // the byte before S[i] as it was
        for (size_t i = 0; i < S.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(S[i]);
            // ASCII, nearly every byte of names and keys, needs no neighbours.
            S[i] = static_cast<char>(c < 0x80 ? kUpper[c] : Utf8Upper(prev, c, ByteAt(S, i + 1)));
            prev = c;
        }
        return;
    }
    for (char& c : S) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
}

size_t AnsiUpperFind(const std::string& S, const char* Upper) {
    const size_t n = std::strlen(Upper);
    for (size_t at = 0; at + n <= S.size(); ++at) {
        size_t i = 0;
        while (i < n && kUpper[static_cast<unsigned char>(S[at + i])] == static_cast<unsigned char>(Upper[i])) ++i;
        if (i == n) return at;
    }
    return std::string::npos;
}

int AnsiCompareText(std::string_view A, std::string_view B) {
    const size_t n = std::min(A.size(), B.size());
    if (Utf8Text()) {
        for (size_t i = 0; i < n; ++i) {
            const int a = Utf8UpperAt(A, i), b = Utf8UpperAt(B, i);
            if (a != b) return a - b;
        }
        return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
    }
    for (size_t i = 0; i < n; ++i) {
        const int a = kUpper[static_cast<unsigned char>(A[i])];
        const int b = kUpper[static_cast<unsigned char>(B[i])];
        if (a != b) return a - b;
    }
    if (A.size() == B.size()) return 0;
    return A.size() < B.size() ? -1 : 1;
}

std::string TrimLeft(const std::string& S) {
    size_t b = 0;
    while (b < S.size() && IsTrimmed(S[b])) ++b;
    return S.substr(b);
}

std::string TrimRight(const std::string& S) {
    size_t e = S.size();
    while (e > 0 && IsTrimmed(S[e - 1])) --e;
    return S.substr(0, e);
}

void TrimInPlace(std::string& S) {
    size_t b = 0, e = S.size();
    while (b < e && IsTrimmed(S[b])) ++b;
    while (e > b && IsTrimmed(S[e - 1])) --e;
    S.erase(e);
    S.erase(0, b);
}

std::string Trim(const std::string& S) {
    std::string r(S);
    TrimInPlace(r);
    return r;
}

std::string CutAtNul(const std::string& S) {
    const size_t p = S.find('\0');
    return p == std::string::npos ? S : S.substr(0, p);
}

}  // namespace calvane
