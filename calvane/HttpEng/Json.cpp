#include "Json.h"

#include <cstdint>

namespace calvane {

namespace {

// The length of the valid UTF-8 sequence at P (lead byte 0x80 or above), or
// 0 when the bytes there are no valid sequence (overlong forms, surrogates
// and values above U+10FFFF included).
size_t Utf8SequenceLength(const unsigned char* P, size_t Left) {
    const unsigned char c = P[0];
    size_t n;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (Left < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((P[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (P[i] & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Windows-1252 bytes 0x80..0x9F as Unicode; the rest of the range is Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendEscape(std::string& Out, uint32_t Code) {
    static const char kHex[] = "0123456789abcdef";
    Out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) Out += kHex[(Code >> shift) & 15];
}

}  // namespace

std::string JsonString(const std::string& S) {
    std::string out;
    out.reserve(S.size() + 2);
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    const size_t size = S.size();
    for (size_t i = 0; i < size;) {
        const unsigned char c = p[i];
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
        } else if (c >= 0x80) {
            const size_t n = Utf8SequenceLength(p + i, size - i);
            if (n > 0) {
                out.append(S, i, n);
                i += n;
                continue;
            }
            AppendEscape(out, c < 0xA0 ? kCp1252High[c - 0x80] : c);
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace calvane
