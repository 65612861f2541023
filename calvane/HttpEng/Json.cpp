#include "Json.h"

#include <cstdint>

#include "../Framework/TextEncoding.h"

namespace calvane {

namespace {

void AppendEscape(std::string& Out, uint32_t Code) {
    static const char kHex[] = "0123456789abcdef";
    Out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) Out += kHex[(Code >> shift) & 15];
}

// Appends the character at S[I] (a byte from 0x80 up) and returns the number
// of bytes it took: in a UTF-8 program a valid sequence as it stands and an
// invalid part as U+FFFD, otherwise the Windows-1252 character as an escape.
size_t AppendHighCharacter(std::string& Out, const std::string& S, size_t I, bool Utf8) {
    if (!Utf8) {
        AppendEscape(Out, Windows1252CodePoint(static_cast<unsigned char>(S[I])));
        return 1;
    }
    const size_t n = Utf8SequenceLength(S, I);
    if (n > 0) {
        Out.append(S, I, n);
        return n;
    }
    AppendEscape(Out, 0xFFFD);
    return Utf8InvalidLength(S, I);
}

}  // namespace

std::string JsonString(const std::string& S) {
    const bool utf8 = Utf8Text();
    std::string out;
    out.reserve(S.size() + 2);
    out += '"';
    for (size_t i = 0; i < S.size();) {
        const unsigned char c = static_cast<unsigned char>(S[i]);
        if (c >= 0x80) {
            i += AppendHighCharacter(out, S, i, utf8);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace calvane
