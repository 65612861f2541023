// The UTF-8 switch: sequence validation, the Windows-1252 <-> UTF-8
// conversions, and upper-casing, comparison and trimming of UTF-8 text.
#include <gtest/gtest.h>

#include <calvane/Framework/SysUtils.h>
#include <calvane/Framework/TextEncoding.h>

#include "ExpectedUpper.h"
#include "Utf8Scope.h"

using namespace calvane;
using calvane_test::ExpectedUpper;
using calvane_test::TUtf8Scope;

namespace {

TEST(TextEncoding, SwitchIsOffByDefault) { EXPECT_FALSE(Utf8Text()); }

TEST(TextEncoding, SequenceLengths) {
    struct Case {
        std::string Text;
        size_t Length;   // Utf8SequenceLength at 0
        size_t Invalid;  // Utf8InvalidLength at 0, where Length is 0
    };
    const Case cases[] = {
        {"a", 1, 0},
        {"\xC3\xA9", 2, 0},              // U+00E9
        {"\xE4\xB8\xAD", 3, 0},          // U+4E2D
        {"\xF0\x9F\x98\x80", 4, 0},      // U+1F600
        {"\xF4\x8F\xBF\xBF", 4, 0},      // U+10FFFF, the last code point
        {"\xC3", 0, 1},                  // cut off at the end
        {"\xC3" "a", 0, 1},              // cut off by an ASCII byte
        {"\xE4\xB8", 0, 2},              // two of three bytes: one invalid part
        {"\xE4\xB8" "a", 0, 2},
        {"\xA9", 0, 1},                  // a continuation byte alone
        {"\xC0\xAF", 0, 1},              // overlong "/"
        {"\xE0\x80\xAF", 0, 1},          // overlong, three bytes
        {"\xED\xA0\x80", 0, 1},          // a surrogate
        {"\xF4\x90\x80\x80", 0, 1},      // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, 1},
        {"\xFF", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8SequenceLength(c.Text, 0), c.Length) << testing::PrintToString(c.Text);
        if (c.Length == 0) {
            EXPECT_EQ(Utf8InvalidLength(c.Text, 0), c.Invalid) << testing::PrintToString(c.Text);
        }
        EXPECT_EQ(IsValidUtf8(c.Text), c.Length == c.Text.size()) << testing::PrintToString(c.Text);
    }
}

TEST(TextEncoding, CodePointsAsUtf8) {
    const std::pair<char32_t, std::string> cases[] = {
        {0x41, "A"}, {0x7F, "\x7f"}, {0x80, "\xc2\x80"}, {0xE9, "\xc3\xa9"}, {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"}, {0x20AC, "\xe2\x82\xac"}, {0xFFFD, "\xef\xbf\xbd"},
        {0x10000, "\xf0\x90\x80\x80"}, {0x1F600, "\xf0\x9f\x98\x80"}, {0x10FFFF, "\xf4\x8f\xbf\xbf"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        AppendUtf8(out, c.first);
        EXPECT_EQ(out, "x" + c.second) << std::hex << static_cast<uint32_t>(c.first);
    }
}

TEST(TextEncoding, EveryWindows1252ByteConvertsToUtf8AndBack) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = Windows1252ToUtf8(one);
        EXPECT_TRUE(IsValidUtf8(utf8)) << b;
        std::string back;
        ASSERT_TRUE(Utf8ToWindows1252(utf8, back)) << b;
        EXPECT_EQ(back, one) << b;
    }
}

TEST(TextEncoding, Conversions) {
    const std::pair<std::string, std::string> cases[] = {
        // Windows-1252, UTF-8
        {"Zo\xEB", "Zo\xC3\xAB"},
        {"\x80 \x9F \xFF", "\xE2\x82\xAC \xC5\xB8 \xC3\xBF"},  // euro sign, U+0178, U+00FF
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined: same code point
        {"", ""},
    };
    for (const auto& [ansi, utf8] : cases) {
        EXPECT_EQ(Windows1252ToUtf8(ansi), utf8);
        std::string back;
        EXPECT_TRUE(Utf8ToWindows1252(utf8, back));
        EXPECT_EQ(back, ansi);
    }
    for (const std::string bad : {"\xE4\xB8\xAD", "\xC2\x80", "\xE9", "ok\xC3"}) {  // U+4E2D, U+0080, invalid
        std::string out;
        EXPECT_FALSE(Utf8ToWindows1252(bad, out)) << testing::PrintToString(bad);
    }
}

TEST(TextEncoding, Utf8UpperCasingMapsTheWindows1252LettersInTheirUtf8Form) {
    TUtf8Scope utf8;
    for (int b = 0; b < 256; ++b) {
        const std::string letter = Windows1252ToUtf8(std::string(1, static_cast<char>(b)));
        const std::string upper = Windows1252ToUtf8(std::string(1, static_cast<char>(ExpectedUpper(b))));
        EXPECT_EQ(AnsiUpperCase(letter), upper) << b;
        EXPECT_EQ(AnsiUpperCase("x" + letter + letter + "y"), "X" + upper + upper + "Y") << b;
        EXPECT_TRUE(AnsiSameText(letter, upper)) << b;
    }
}

TEST(TextEncoding, Utf8UpperCasingLeavesOtherBytesAlone) {
    TUtf8Scope utf8;
    const std::pair<std::string, std::string> cases[] = {
        {"\xE4\xB8\xAD\xE6\x96\x87 ok", "\xE4\xB8\xAD\xE6\x96\x87 OK"},     // lead bytes 0xE0.. are no letters here
        {"\xCF\x89\xC3\x9F", "\xCF\x89\xC3\x9F"},                           // U+03C9, U+00DF: not in the table
        {"\xC3", "\xC3"},                                                   // cut off
        {"\xA9\xC3\xC3\xA9", "\xA9\xC3\xC3\x89"},                           // stray bytes, then U+00E9
        {"\xC3\xBF\xC3\xBF", "\xC5\xB8\xC5\xB8"},                           // U+00FF twice
        {"\xF0\x9F\x98\x80 \xC5\xA1", "\xF0\x9F\x98\x80 \xC5\xA0"},         // U+1F600, U+0161
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(AnsiUpperCase(in), out) << testing::PrintToString(in);
        std::string s = in;
        AnsiUpperCaseInPlace(s);
        EXPECT_EQ(s, out) << testing::PrintToString(in);
    }
    // Without the switch the same bytes follow the Windows-1252 table.
    SetUtf8Text(false);
    EXPECT_EQ(AnsiUpperCase("\xE4\xB8\xAD"), "\xC4\xB8\xAD");
}

TEST(TextEncoding, Utf8ComparisonOrdersByUpperCasedBytes) {
    TUtf8Scope utf8;
    EXPECT_TRUE(AnsiSameText("Zo\xC3\xAB", "ZO\xC3\x8B"));
    EXPECT_TRUE(AnsiSameText("\xC3\xBF", "\xC5\xB8"));
    EXPECT_FALSE(AnsiSameText("\xE4\xB8\xAD", "\xC4\xB8\xAD"));
    EXPECT_LT(AnsiCompareText("a", "\xC3\xA9"), 0);
    EXPECT_GT(AnsiCompareText("\xC3\xA9z", "\xC3\x89" "A"), 0);
    EXPECT_EQ(AnsiCompareText("\xC3\xA9", "\xC3\x89"), 0);
    EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
    // Single bytes from 0x80 up are no characters under UTF-8.
    EXPECT_EQ(AnsiUpperChar(0xE9), 0xE9);
    EXPECT_EQ(AnsiUpperChar('q'), 'Q');
}

TEST(TextEncoding, TrimmingKeepsUtf8SequencesWhole) {
    TUtf8Scope utf8;
    const std::pair<std::string, std::string> cases[] = {
        {" \t\xE4\xB8\xAD\r\n", "\xE4\xB8\xAD"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // U+00A0 is no blank to trim
        {std::string("\0\x1F\xC3\xA0", 4), "\xC3\xA0"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Trim(in), out) << testing::PrintToString(in);
}

}  // namespace
