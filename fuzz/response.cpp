// The response helpers over arbitrary bytes: the Cookie header reader, the
// Set-Cookie writer and the JSON string writer. The first byte gives the
// length (0-15) of a cookie name that follows it; the rest is the header
// text, the cookie value and the JSON text at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <calvane/HttpEng/HttpEng.h>

#include "FuzzCheck.h"

using namespace calvane;

namespace {

// Appends code point Cp as UTF-8.
void AppendUtf8(std::string& Out, uint32_t Cp) {
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

// Reads a JSON string literal as JsonString writes it (no surrogate pairs:
// it escapes only code points below U+10000). False when it is no valid
// literal: unquoted, a raw control character, a bad escape.
bool ReadJsonString(const std::string& S, std::string& Out) {
    Out.clear();
    if (S.size() < 2 || S.front() != '"' || S.back() != '"') return false;
    for (size_t i = 1; i + 1 < S.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(S[i]);
        if (c < 0x20 || c == 0x7F || c == '"') return false;
        if (c != '\\') {
            Out += static_cast<char>(c);
            continue;
        }
        if (++i + 1 >= S.size()) return false;
        switch (S[i]) {
            case '"': Out += '"'; break;
            case '\\': Out += '\\'; break;
            case 'n': Out += '\n'; break;
            case 'r': Out += '\r'; break;
            case 't': Out += '\t'; break;
            case 'u': {
                if (i + 5 > S.size() - 1) return false;
                const uint32_t cp = static_cast<uint32_t>(std::stoul(S.substr(i + 1, 4), nullptr, 16));
                AppendUtf8(Out, cp);
                i += 4;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// True when S is valid UTF-8: shortest forms, no surrogates, at most U+10FFFF.
bool IsValidUtf8(const std::string& S) {
    for (size_t i = 0; i < S.size();) {
        const unsigned char c = static_cast<unsigned char>(S[i]);
        const size_t n = c < 0x80                  ? 1
                         : c >= 0xC2 && c <= 0xDF ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
        if (n == 0 || i + n > S.size()) return false;
        uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(S[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

void CheckJson(const std::string& Data) {
    const std::string json = JsonString(Data);
    // A well-formed literal in valid UTF-8, whatever the input.
    FUZZ_REQUIRE(IsValidUtf8(json));
    std::string back;
    FUZZ_REQUIRE(ReadJsonString(json, back));
    FUZZ_REQUIRE(IsValidUtf8(back));
    // UTF-8 text comes back exactly; other bytes each as one character.
    if (IsValidUtf8(Data)) FUZZ_REQUIRE(back == Data);
    else FUZZ_REQUIRE(back.size() > Data.size());
}

void CheckCookies(const std::string& Name, const std::string& Data) {
    const std::string missing = "\x01";
    CookieValue(Data, Name, missing);
    TCookieOptions bare;
    bare.Path = "";
    bare.HttpOnly = false;
    bare.SameSite = "";
    std::string line;
    try {
        line = SetCookieLine(Name, Data, bare);
    } catch (const Exception&) {
        return;  // a name that is no token
    }
    // Nothing in the line can end the header line or the cookie, and the
    // browser's Cookie header gives the value back (cut at its first NUL,
    // as every decoded text is).
    FUZZ_REQUIRE(line.find_first_of("\r\n;, \"\\") == std::string::npos);
    FUZZ_REQUIRE(CookieValue("x=1; " + line + "; y=2", Name, missing) == Data.substr(0, Data.find('\0')) ||
                 Name == "x");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
    if (Size == 0) return 0;
    const FuzzNameAndData input(Bytes, Size);
    const std::string& name = input.Name;
    const std::string& data = input.Data;
    CheckJson(data);
    CheckCookies(name, data);
    return 0;
}
