#include "UrlCodec.h"

#include <cstring>

#include "Engine.h"

// Form data comes straight from the network, so every function here works in
// one forward pass over its input (no recursion, no rescanning) and accepts
// any byte sequence, NUL and bytes 128-255 included.

namespace calvane {

namespace {

int HexValue(unsigned char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

// The bytes that decoding treats specially: "+", "%" and NUL.
inline bool IsSpecial(char C) { return C == '+' || C == '%' || C == '\0'; }

// Decodes [B, E) into Out (replacing its content). The decoded text ends at
// its first NUL byte, whether the NUL was literal or came from "%00".
// Decoding never lengthens text, so the output is written in place into a
// buffer of the input's size.
void DecodeInto(const char* B, const char* E, std::string& Out) {
    Out.resize(static_cast<size_t>(E - B));
    char* const first = &Out[0];
    char* o = first;
    const char* p = B;
    while (p < E) {
        // Runs of ordinary bytes are copied without further tests.
        while (p < E && !IsSpecial(*p)) *o++ = *p++;
        if (p == E) break;
        char c = *p++;
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && E - p > 1) {
            const int hi = HexValue(static_cast<unsigned char>(p[0]));
            const int lo = HexValue(static_cast<unsigned char>(p[1]));
            if (hi >= 0 && lo >= 0) {
                c = static_cast<char>(hi * 16 + lo);
                p += 2;
            }
        }
        if (c == '\0') break;
        *o++ = c;
    }
    Out.resize(static_cast<size_t>(o - first));
}

// Upper-cases Text in place and trims it, without reallocating.
void UpperTrimInPlace(std::string& Text) {
    TrimInPlace(Text);
    for (char& c : Text) c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
}

// Walks the name=value pairs of form data the way the parsers see them: the
// key runs from the cursor to the next "=", the value from there to the next
// "&" (the data is treated as if one "&" were appended). A segment without
// "=" therefore becomes part of the following key. For each pair whose
// decoded, upper-cased, trimmed key equals the upper-cased, trimmed Name,
// OnMatch receives the raw value bytes and returns whether to go on.
template <class F>
void ForEachMatch(const std::string& Name, const std::string& Data, F&& OnMatch) {
    const std::string wanted = Trim(AnsiUpperCase(Name));
    const char* p = Data.data();
    const char* const end = p + Data.size();
    std::string key;
    while (p < end) {
        const char* eq = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(end - p)));
        if (!eq) return;
        const char* amp = static_cast<const char*>(std::memchr(eq + 1, '&', static_cast<size_t>(end - eq - 1)));
        if (!amp) amp = end;  // the appended "&"
        // Decoding and trimming never lengthen a key, so a raw key shorter
        // than the wanted name cannot match and is not decoded.
        if (static_cast<size_t>(eq - p) >= wanted.size()) {
            DecodeInto(p, eq, key);
            UpperTrimInPlace(key);
            if (key == wanted && !OnMatch(eq + 1, amp)) return;
        }
        if (amp == end) return;
        p = amp + 1;
    }
}

std::string DecodeTrim(const char* B, const char* E) {
    std::string v;
    DecodeInto(B, E, v);
    return Trim(v);
}

}  // namespace

std::string URLDecode(const std::string& S) {
    std::string out;
    DecodeInto(S.data(), S.data() + S.size(), out);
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
    // All values in order, joined by CR LF. A later value equal to the
    // missing-value sentinel is indistinguishable from "no further value",
    // so sentinel values at the tail of the list are dropped (the first
    // value is always kept); sentinels between real values stay.
    std::string result;
    bool found = false;
    size_t keep = 0;  // length of result up to its last value that counts
    ForEachMatch(Name, Data, [&](const char* B, const char* E) {
        const std::string v = DecodeTrim(B, E);
        if (found) result += "\r\n";
        result += v;
        if (!found || v != NotAvailable) keep = result.size();
        found = true;
        return true;
    });
    if (!found) return Default;
    result.resize(keep);
    return result;
}

std::string URLParseQueryString(const std::string& Name, const std::string& Data) {
    std::string result = NotAvailable;
    ForEachMatch(Name, Data, [&](const char* B, const char* E) {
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
            DecodeInto(p, eq, name);
            // Only direct repeats are dropped; the previous name starts
            // empty, so leading empty names are dropped too.
            if (name != previous) {
                list->Add(name);
                previous.swap(name);
            }
        }
        if (amp == end) break;
        p = amp + 1;
    }
    return list;
}

}  // namespace calvane
