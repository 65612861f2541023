// The single-byte text rules, integer conversion and the exception classes.
#include <gtest/gtest.h>

#include <calvane/Framework/SysUtils.h>
#include <calvane/Framework/TextEncoding.h>

#include "ExpectedUpper.h"

using namespace calvane;

namespace {

using calvane_test::ExpectedUpper;

// The single-byte AnsiUpperChar and the whole-string AnsiUpperCase are both checked against the
// same expected mapping for each of the 256 byte values.
TEST(SysUtilsTest, UpperCaseTableFollowsWindows1252ForAll256Bytes) {
    std::string all;
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(AnsiUpperChar(static_cast<unsigned char>(c)), ExpectedUpper(c)) << "byte " << c;
        all += static_cast<char>(c);
    }
    const std::string upper = AnsiUpperCase(all);
    ASSERT_EQ(upper.size(), 256u);  // NUL bytes included
    for (int c = 0; c < 256; ++c) EXPECT_EQ(static_cast<unsigned char>(upper[c]), ExpectedUpper(c)) << "byte " << c;
}

// Upper-cased while the program's static objects are being built: this file
// is linked before the library, so its initializer runs first.
const std::string kUpperedAtStartUp = AnsiUpperCase("location \xE9");

TEST(SysUtilsTest, UpperCaseWorksDuringStaticInitialization) { EXPECT_EQ(kUpperedAtStartUp, "LOCATION \xC9"); }

TEST(SysUtilsTest, CaseInsensitiveComparison) {
    EXPECT_EQ(AnsiCompareText("caf\xE9", "CAF\xC9"), 0);
    // Both sides are upper-cased before comparing, so byte pairs whose table entries agree count
    // as equal.
    EXPECT_TRUE(AnsiSameText("\xFF\x9A", "\x9F\x8A"));
    EXPECT_FALSE(AnsiSameText("\xF7", "\xD7"));  // division sign has no upper case
    EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
    EXPECT_GT(AnsiCompareText("b", "A"), 0);
    // When one text is a prefix of the other, the shorter one sorts first.
    EXPECT_LT(AnsiCompareText("ab", "ABC"), 0);
    EXPECT_GT(AnsiCompareText("\xE0", "z"), 0);  // bytes compare unsigned
    // The embedded NUL is a real byte: the second text is longer, so the two differ.
    EXPECT_FALSE(AnsiSameText("a", std::string("a\0", 2)));
}

// AnsiUpperFind must return the same position as upper-casing the text and then searching it, npos
// included, in both encoding modes, over empty input, partial matches, bytes from 0x80 up and an
// embedded NUL.
TEST(SysUtilsTest, UpperFindFindsWhatUpperCasingAndFindWould) {
    const std::string texts[] = {
        "", "apache", "Apache/2.4", "x netscape y", "NETSCAPE", "netscap", "text/html", " text/html",
        "Text/Plain;Charset=x", "caf\xE9 apache", "\xE1pache", "\xC3\xA1pache", "apach\xC3\xA9", "\xFF\x9A" "apache",
        std::string("ap\0ache apache", 14),
    };
    const char* const patterns[] = {"APACHE", "NETSCAPE", "TEXT/", "CHARSET", "A", "PACHE"};
    for (const bool utf8 : {false, true}) {
        SetUtf8Text(utf8);
        for (const std::string& t : texts)
            for (const char* p : patterns)
                EXPECT_EQ(AnsiUpperFind(t, p), AnsiUpperCase(t).find(p)) << utf8 << " " << t << " " << p;
    }
    // The switch is global, so it is turned back off for the tests that follow.
    SetUtf8Text(false);
}

TEST(SysUtilsTest, TrimRemovesBytesZeroToThirtyTwo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {" \t\r\n", ""},
        {std::string("\0 a b \x1F", 7), "a b"},
        {"\x21x\x21", "\x21x\x21"},
        {"\xA0x\xA0", "\xA0x\xA0"},  // a no-break space is not trimmed
        {"  lead", "lead"},
        {"trail\r\n", "trail"},
    };
    // Only bytes 0 through 32 at either end are stripped; inner blanks stay, as "a b" shows.
    for (const auto& c : cases) EXPECT_EQ(Trim(c.first), c.second) << c.first;
    EXPECT_EQ(TrimLeft(" a "), "a ");
    EXPECT_EQ(TrimRight(" a "), " a");
    // CutAtNul keeps only what comes before the first NUL byte.
    EXPECT_EQ(CutAtNul(std::string("ab\0cd", 5)), "ab");
}

TEST(SysUtilsTest, StrToIntAcceptsDecimalAndHexadecimal) {
    // A '$' or "0x" prefix marks hexadecimal and a sign may precede the '$'; the last two cases
    // reach both ends of int32_t.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"0", 0},           {"42", 42},         {"-17", -17},           {"+8", 8},
        {"007", 7},         {"$1F", 31},        {"0x10", 16},           {"-$10", -16},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.first), c.second) << c.first;
        int32_t v = 0;
        EXPECT_TRUE(TryStrToInt(c.first, v));
        EXPECT_EQ(v, c.second);
    }
}

TEST(SysUtilsTest, StrToIntRaisesEConvertErrorOnAnythingElse) {
    // Empty input, bare signs or prefixes, stray characters, blanks, values one past either end of
    // int32_t and a doubled sign all fail.
    for (const std::string s : {"", "-", "+", "$", "0x", "12a", "1.5", " 5", "5 ", "2147483648", "-2147483649",
                                "99999999999999999999", "$G", "--1"}) {
        try {
            StrToInt(s);
            ADD_FAILURE() << "accepted \"" << s << "\"";
        } catch (const EConvertError& e) {
            // The message quotes the input exactly as given.
            EXPECT_EQ(e.Message(), "\"" + s + "\" is not a valid integer value");
        }
        // On failure TryStrToInt leaves v untouched, and StrToIntDef returns the default instead
        // of raising.
        int32_t v = 99;
        EXPECT_FALSE(TryStrToInt(s, v));
        EXPECT_EQ(v, 99);
        EXPECT_EQ(StrToIntDef(s, -3), -3);
    }
}

TEST(SysUtilsTest, ExceptionClassesShareOneRoot) {
    try {
        throw EConvertError("bad");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "bad");
        EXPECT_STREQ(e.what(), "bad");
    }
    // Catching EConvertError as Exception and reading what() show one chain of classes up to
    // std::runtime_error.
    EXPECT_TRUE((std::is_base_of<std::runtime_error, Exception>::value));
    EXPECT_TRUE((std::is_base_of<Exception, EFOpenError>::value));
    // IntToStr takes a 64-bit argument: -9000000000 lies outside int32_t and still prints in full.
    EXPECT_EQ(IntToStr(-9000000000LL), "-9000000000");
}

}  // namespace
