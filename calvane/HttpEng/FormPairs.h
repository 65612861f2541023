// The pieces that every reader of URL-encoded form data shares, so that the
// scanning parsers and the form index split, decode and compare names in
// exactly the same way. Internal to the library.
#pragma once

#include <cstring>
#include <string>

#include <calvane/Framework/Framework.h>

namespace calvane {
namespace formdata {

// Decodes [B, E) into Out (replacing its content): "+" is a blank, "%"
// with two hexadecimal digits is that byte, anything else stays. The text
// ends at its first NUL byte, whether literal or from "%00".
void DecodeInto(const char* B, const char* E, std::string& Out);
// Decodes [B, E) into Out, which has room for E - B bytes (decoding never
// lengthens text), and returns the decoded length. Up to sixteen bytes at
// a time are stored, never past Out + (E - B).
size_t DecodeTo(const char* B, const char* E, char* Out);
// DecodeTo for text inside a longer buffer: the bytes from E up to Limit
// may be read (never decoded), and Out has room for Limit - B bytes, which
// lets the block copies run to the end of the text instead of stopping
// short of it.
size_t DecodeWithin(const char* B, const char* E, const char* Limit, char* Out);
// DecodeInto, but keeps Out's first At bytes and appends the decoded text
// after them; returns the decoded length.
size_t DecodeAt(const char* B, const char* E, std::string& Out, size_t At);

// The classes of bytes that readers of form data look for.
constexpr unsigned kDecodes = 1;    // "%", "+" or NUL: decoding may change the text
constexpr unsigned kAmpersand = 2;  // "&": a key holds the end of a segment without "="
// The classes of all the bytes of [B, E), or-ed together.
unsigned ByteClasses(const char* B, const char* E);

// Upper-cases Text in place and trims it, without reallocating.
void UpperTrimInPlace(std::string& Text);

// Sets Out to [B, E) trimmed and upper-cased: the form of a name that
// lookups compare. Upper-casing neither makes nor unmakes a byte that
// trimming drops, so the order does not matter; trimming first copies and
// upper-cases only what is kept.
void AssignLookupName(const char* B, const char* E, std::string& Out);

// The form of a name that lookups compare (AssignLookupName).
inline std::string LookupName(const std::string& Name) {
    std::string n;
    AssignLookupName(Name.data(), Name.data() + Name.size(), n);
    return n;
}

// Walks the name=value pairs of form data the way the parsers see them: the
// key runs from the cursor to the next "=", the value from there to the next
// "&" (the data is treated as if one "&" were appended). A segment without
// "=" therefore becomes part of the following key. OnPair receives the raw
// key and value ranges and returns whether to go on.
template <class F>
void ForEachPair(const char* P, const char* End, F&& OnPair) {
    while (P < End) {
        const char* eq = static_cast<const char*>(std::memchr(P, '=', static_cast<size_t>(End - P)));
        if (!eq) return;
        const char* amp = static_cast<const char*>(std::memchr(eq + 1, '&', static_cast<size_t>(End - eq - 1)));
        if (!amp) amp = End;  // the appended "&"
        if (!OnPair(P, eq, eq + 1, amp)) return;
        if (amp == End) return;
        P = amp + 1;
    }
}

// Joins the values of one variable the way URLParseString reports them:
// each decoded and trimmed, in order, separated by CR LF. A later value
// equal to the missing-value sentinel cannot be told from "no further
// value", so sentinel values at the tail are dropped (the first value is
// always kept); sentinels between real values stay.
class TValueJoiner {
public:
    void Add(const char* B, const char* E);
    // The joined values, or Default when none was added.
    std::string Result(const std::string& Default);

private:
    std::string FResult;
    bool FFound = false;
    size_t FKeep = 0;  // length of FResult up to its last value that counts
};

}  // namespace formdata
}  // namespace calvane
