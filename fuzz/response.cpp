// The response helpers over arbitrary bytes: the Cookie header reader, the
// Set-Cookie writer and the JSON string writer. The first byte gives the
// length (0-15) of a cookie name that follows it; the rest is the header
// text, the cookie value and the JSON text at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <calvane/Framework/TextEncoding.h>
#include <calvane/HttpEng/HttpEng.h>

#include "FuzzCheck.h"

using namespace calvane;

namespace {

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

void CheckJson(const std::string& Data) {
    // In either mode: a well-formed literal in valid UTF-8, whatever the input.
    for (const bool utf8 : {false, true}) {
        SetUtf8Text(utf8);
        const std::string json = JsonString(Data);
        FUZZ_REQUIRE(IsValidUtf8(json));
        std::string back;
        FUZZ_REQUIRE(ReadJsonString(json, back));
        FUZZ_REQUIRE(IsValidUtf8(back));
        // A Windows-1252 program's text comes back as its characters; a
        // UTF-8 program's valid text comes back exactly.
        if (!utf8) FUZZ_REQUIRE(back == Windows1252ToUtf8(Data));
        else if (IsValidUtf8(Data)) FUZZ_REQUIRE(back == Data);
    }
    SetUtf8Text(false);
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
