// URL codec and form-data parsers: tables of exact results, and inputs a
// hostile client could send.
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include <calvane/HttpEng/FormPairs.h>

#include "TestSupport.h"
#include "Utf8Scope.h"

namespace calvane_test {
namespace {

const std::string NA = "#1NOT_AVAILABLE#1";
using Strings = std::vector<std::string>;

TEST(URLDecode, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"%41%4a%4A+b%", "AJJ b%"},
        {"%4", "%4"},
        {"%G1", "%G1"},
        {"100%", "100%"},
        {"a%00b", "a"},
        {std::string("a\0b", 3), "a"},
        {"", ""},
        {"+", " "},
        {"%2B", "+"},
        {"%%41", "%A"},     // the first "%" is invalid and kept; decoding goes on after it
        {"%4%41", "%4A"},
        {"x%41", "xA"},     // an escape that ends the text
        {"x%4", "x%4"},
        {"%e9%FF", "\xE9\xFF"},
        {"\xE9\x80+", "\xE9\x80 "},
        {"%0D%0A", "\r\n"},
        {"%+1", "% 1"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(URLDecode(in), out) << in;
}

// The decoder as the rules state it, one byte at a time: the reference for
// the fast decoder over random text.
std::string ReferenceDecode(const std::string& S) {
    auto hex = [](char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; };
    std::string out;
    for (size_t i = 0; i < S.size();) {
        char c = S[i];
        if (c == '%' && i + 2 < S.size() && hex(S[i + 1]) && hex(S[i + 2])) {
            c = static_cast<char>(std::stoi(S.substr(i + 1, 2), nullptr, 16));
            i += 3;
        } else {
            if (c == '+') c = ' ';
            ++i;
        }
        if (c == '\0') break;
        out += c;
    }
    return out;
}

TEST(URLDecode, MatchesTheByteByByteRulesOverRandomText) {
    const std::string alphabet = std::string("%%%++aF09gG \xE9/") + std::string(1, '\0');
    std::mt19937 rng(3);
    for (int round = 0; round < 20000; ++round) {
        std::string s(rng() % 40, ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        ASSERT_EQ(URLDecode(s), ReferenceDecode(s)) << s;
    }
    // Long runs of plain bytes with the odd escape, blank or NUL, at every
    // position relative to the blocks the decoder copies at once.
    const std::string rare = std::string("%%+4e") + std::string(1, '\0');
    for (int round = 0; round < 20000; ++round) {
        std::string s(rng() % 120, ' ');
        for (char& c : s) c = rng() % 16 ? static_cast<char>('a' + rng() % 26) : rare[rng() % rare.size()];
        ASSERT_EQ(URLDecode(s), ReferenceDecode(s)) << s;
    }
}

TEST(URLDecode, TextInsideALongerBufferDecodesAsOnItsOwn) {
    // DecodeWithin may read past the text's end and write past its decoded
    // length: what follows (here escapes, digits and plain bytes, which
    // must neither complete an escape nor be decoded) changes nothing.
    const std::string alphabet = std::string("%%+4eF") + std::string(1, '\0');
    std::mt19937 rng(9);
    for (int round = 0; round < 20000; ++round) {
        std::string s(rng() % 80, ' ');
        for (char& c : s) c = rng() % 6 ? static_cast<char>('a' + rng() % 26) : alphabet[rng() % alphabet.size()];
        const size_t length = rng() % (s.size() + 1);
        std::string out(s.size(), '\x7F');
        const size_t n = formdata::DecodeWithin(s.data(), s.data() + length, s.data() + s.size(), &out[0]);
        ASSERT_EQ(out.substr(0, n), ReferenceDecode(s.substr(0, length))) << s << " up to " << length;
    }
}

TEST(URLEncode, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"a b.c-d", "a+b.c%2Dd"},
        {"", ""},
        {"\xE9", "%E9"},
        {"/", "%2F"},
        {"\n", "%0A"},
        {"_*~%+", "%5F%2A%7E%25%2B"},
        {std::string("\0", 1), "%00"},
        {"AZaz09.", "AZaz09."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(URLEncode(in), out) << in;
}

TEST(URLEncode, DecodeInvertsEncodeForEveryByteButNul) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string encoded = URLEncode(all);
    EXPECT_LE(encoded.size(), 3 * all.size());
    EXPECT_EQ(URLDecode(encoded), all);
}

struct ParseCase {
    std::string Name, Data, Expected;
};

TEST(URLParseString, AllValuesJoinedOrTheDefault) {
    const ParseCase cases[] = {
        {"city", "CITY=Rome&x=1&city=+Paris+", "Rome\r\nParis"},
        {"zip", "CITY=Rome&x=1&city=+Paris+", "dflt"},
        {" CiTy ", "city=Rome", "Rome"},
        {"b", "a&b=1", "dflt"},  // a segment without "=" belongs to the next key
        {"a&b", "a&b=1", "1"},
        {"a", "a=1&a=2&a=3", "1\r\n2\r\n3"},
        {"a", "a=", ""},
        {"a", "a", "dflt"},
        {"a", "", "dflt"},
        {"a", "a=x=y", "x=y"},
        {"a b", "a+b=1", "1"},
        {"a", "%41=1", "1"},
        {"a", "+a%20=1", "1"},
        {"a", "a=%0D%0A x %09", "x"},
        {"a", "x=1&&a=2&", "dflt"},  // the empty segment makes the key "&a"
        {"&a", "x=1&&a=2&", "2"},
        {"\xE9", "%C9=1", "1"},  // names compare under ANSI upper-casing
        {"a", "a=1%00zzz", "1"},
        {"", "=v", "v"},
        {"", "%00a=v", "v"},  // a NUL ends the decoded key
        // A later value equal to the sentinel reads as "no further value".
        {"a", "a=1&a=%231NOT_AVAILABLE%231", "1"},
        {"a", "a=1&a=%231NOT_AVAILABLE%231&a=%231NOT_AVAILABLE%231", "1"},
        {"a", "a=1&a=%231NOT_AVAILABLE%231&a=3", "1\r\n" + NA + "\r\n3"},
        {"a", "a=%231NOT_AVAILABLE%231&a=2", NA + "\r\n2"},
        {"a", "a=%231NOT_AVAILABLE%231", NA},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(URLParseString(c.Name, c.Data, "dflt"), c.Expected) << c.Data;
}

// Under Windows-1252 upper-casing, U+4E2D (E4 B8 AD) and U+0138 (C4 B8) plus
// a stray AD upper-case to the same bytes; UTF-8 names compare as characters.
TEST(URLParseString, Utf8NamesCompareWithoutSplittingSequences) {
    const std::string data = "%C4%B8%AD=wrong&%E4%B8%AD=right&%C3%A9T%C3%A9=summer";
    EXPECT_EQ(URLParseString("\xE4\xB8\xAD", data, "dflt"), "wrong\r\nright");
    TUtf8Scope utf8;
    const ParseCase cases[] = {
        {"\xE4\xB8\xAD", data, "right"},
        {" \xC3\x89t\xC3\x89 ", data, "summer"},  // U+00C9 matches U+00E9
        {"\xC4\xB8", data, "dflt"},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(URLParseString(c.Name, c.Data, "dflt"), c.Expected) << c.Name;
    TMemoryEngine engine;
    engine.FormData = data;
    std::string seen;
    engine.Run([&] { seen = FormVariable("\xC3\x89T\xC3\x89") + "|" + FormVariable("\xE4\xB8\xAD"); });
    EXPECT_EQ(seen, "summer|right");
}

TEST(URLParseQueryString, FirstValueOrTheSentinel) {
    const ParseCase cases[] = {
        {"a", "b=1", NA}, {"a", "a=", ""}, {"a", "a=1&a=2", "1"}, {"A", "x=0&a=+1+&a=2", "1"}, {"a", "a", NA},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(URLParseQueryString(c.Name, c.Data), c.Expected) << c.Data;
    EXPECT_EQ(Lines(*URLParseQueryStringMultiLine("a", "a=x%0D%0Ay%0Dz&a=w")), (Strings{"x", "y", "z"}));
    EXPECT_EQ(Lines(*URLParseQueryStringMultiLine("a", "b=1")), (Strings{NA}));
    EXPECT_EQ(Lines(*URLParseQueryStringMultiLine("a", "a=")), Strings{});
}

TEST(SplitString, Table) {
    const std::pair<std::string, Strings> cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"", {}},
        {"x\ry", {"x", "y"}},
        {"x\ny", {"x\ny"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r", {""}},
        {"\r\n\r", {"", ""}},
        {"a\r\r\n", {"a", ""}},
        {"\n", {"\n"}},
        {std::string("a\0b\r", 4), {std::string("a\0b", 3)}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Lines(*SplitString(in)), out) << in;
}

TEST(GetFormVarNames, NamesWithDirectRepeatsDropped) {
    const std::pair<std::string, Strings> cases[] = {
        {"a=1&a=2&b=3&a=4", {"a", "b", "a"}},
        {"a=1&b&c=2", {"a", "c"}},
        {"%41=1", {"A"}},
        {"=1&a=2&=3", {"a", ""}},
        {"", {}},
        {"a=1&A=2", {"a", "A"}},
        {"a%3D=1", {"a="}},
        {"+x+=1", {" x "}},
        {"a=1&&&a=2", {"a"}},
        {"x&y", {}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Lines(*GetFormVarNames(in)), out) << in;
}

// ---- hostile input: every parser finishes, with the right answer ----------

std::string Repeat(const std::string& Piece, size_t Times) {
    std::string s;
    s.reserve(Piece.size() * Times);
    for (size_t i = 0; i < Times; ++i) s += Piece;
    return s;
}

TEST(HostileInput, HundredThousandRepeatsOfOneName) {
    const std::string data = Repeat("a=1&", 100000);
    const std::string all = URLParseString("a", data, "d");
    EXPECT_EQ(all.size(), 100000 * 3 - 2);
    EXPECT_EQ(SplitString(all)->Count(), 100000);
    EXPECT_EQ(URLParseQueryString("A", data), "1");
    EXPECT_EQ(URLParseString("b", data, "d"), "d");
    EXPECT_EQ(Lines(*GetFormVarNames(data)), (Strings{"a"}));
    // Alternating names defeat the repeat filter: every segment is listed.
    EXPECT_EQ(GetFormVarNames(Repeat("a=1&b=2&", 50000))->Count(), 100000);
}

TEST(HostileInput, ManyDistinctNamesAndLongKeys) {
    std::string data;
    for (int i = 0; i < 100000; ++i) data += "k" + std::to_string(i) + "=v" + std::to_string(i) + "&";
    EXPECT_EQ(URLParseString("K99999", data, "d"), "v99999");
    EXPECT_EQ(GetFormVarNames(data)->Count(), 100000);
    // One key of a megabyte of blanks matches the empty name once trimmed.
    EXPECT_EQ(URLParseString("", Repeat("+", 1 << 20) + "=x", "d"), "x");
}

TEST(HostileInput, MegabyteWithoutSeparators) {
    const std::string plain = Repeat("abcdefgh", 1 << 17);
    EXPECT_EQ(URLParseString("a", plain, "d"), "d");
    EXPECT_EQ(URLParseQueryString("a", plain), NA);
    EXPECT_EQ(GetFormVarNames(plain)->Count(), 0);
    EXPECT_EQ(URLDecode(plain), plain);
    const std::string amps = Repeat("&", 1 << 20);
    EXPECT_EQ(URLParseString("", amps, "d"), "d");
    EXPECT_EQ(GetFormVarNames(amps)->Count(), 0);
    const std::string equals = Repeat("=", 1 << 20);
    EXPECT_EQ(URLParseString("", equals, "d"), equals.substr(1));
    EXPECT_EQ(GetFormVarNames(equals)->Count(), 0);
    const std::string crs = Repeat("\r", 1 << 20);
    EXPECT_EQ(SplitString(crs)->Count(), 1 << 20);
}

TEST(HostileInput, InvalidEscapesNulAndHighBytes) {
    const std::string percents = Repeat("%", 1 << 20);
    EXPECT_EQ(URLDecode(percents), percents);
    EXPECT_EQ(URLDecode(Repeat("%G%4", 1000)), Repeat("%G%4", 1000));
    EXPECT_EQ(URLDecode(Repeat("%00", 1000)), "");
    const std::string nuls(1 << 20, '\0');
    EXPECT_EQ(URLParseString("a", nuls, "d"), "d");
    EXPECT_EQ(URLParseString("", nuls + "=v", "d"), "v");
    EXPECT_EQ(GetFormVarNames(nuls + "=1&" + nuls + "=2")->Count(), 0);  // both names are empty
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 50; ++round) {
        std::string noise(20000, '\0');
        for (char& c : noise) c = static_cast<char>(byte(rng));
        const std::string names = "\xE9t\xE9=\xFF\x80&" + noise + "&\xC9T\xC9=ok";
        EXPECT_EQ(URLParseQueryString("\xC9t\xE9", names), "\xFF\x80");
        EXPECT_EQ(URLParseString("", noise, "d").find('\0'), std::string::npos);
        EXPECT_LE(URLDecode(noise).size(), noise.size());
        EXPECT_GE(GetFormVarNames(names)->Count(), 2);
    }
}

}  // namespace
}  // namespace calvane_test
