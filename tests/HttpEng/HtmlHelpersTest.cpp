// HTML and HTTP text helpers: colours, HTTP dates, character references and
// the form tags with their exact bytes.
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "TestSupport.h"
#include "Utf8Scope.h"

namespace calvane_test {
namespace {

TEST(WWWColor, Table) {
    const std::pair<TColor, const char*> cases[] = {
        {255, "\"#FF0000\""},
        {0x00336699, "\"#996633\""},
        {0, "\"#000000\""},
        {static_cast<TColor>(0x8000000F), "\"#0E8001\""},  // a system colour: flag bits take part
        {clNone, "\"#1001EFF\""},                          // more than six digits when needed
        {-1, "\"#FFFF00\""},
        {static_cast<TColor>(0x80000000), "\"#FFFF8000\""},
        {0x12345678, "\"#786834\""},
    };
    for (const auto& [color, text] : cases) EXPECT_EQ(WWWColor(color), text) << color;
}

// Fixes the local zone for one test; zones without daylight saving time
// keep the offset independent of the day the test runs.
class ZoneTest : public ::testing::Test {
protected:
    void UseZone(const char* Tz) {
        Env.reset();  // restore first, so that the new scope saves the original
        Env = std::make_unique<TScopedEnv>("TZ", Tz);
        tzset();
    }
    void TearDown() override {
        Env.reset();
        tzset();
    }
    std::unique_ptr<TScopedEnv> Env;
};

TEST_F(ZoneTest, HttpDateIsGmtWithTwoBlanksAfterTheComma) {
    struct Case {
        const char* Tz;
        TDateTime Local;
        const char* Expected;
    };
    const Case cases[] = {
        {"UTC0", EncodeDate(2026, 12, 7) + EncodeTime(20, 39, 18, 0), "Mon,  07 Dec 2026 20:39:18 GMT"},
        {"EET-2", EncodeDate(2026, 12, 7) + EncodeTime(22, 39, 18, 0), "Mon,  07 Dec 2026 20:39:18 GMT"},
        {"EET-2", EncodeDate(2026, 7, 5) + EncodeTime(12, 0, 0, 0), "Sun,  05 Jul 2026 10:00:00 GMT"},
        {"EET-2", EncodeDate(2027, 1, 1) + EncodeTime(1, 0, 0, 0), "Thu,  31 Dec 2026 23:00:00 GMT"},
        {"EST5", EncodeDate(2026, 12, 7) + EncodeTime(20, 0, 0, 0), "Tue,  08 Dec 2026 01:00:00 GMT"},
        {"IST-5:30", EncodeDate(2026, 3, 1) + EncodeTime(5, 29, 59, 0), "Sat,  28 Feb 2026 23:59:59 GMT"},
    };
    for (const Case& c : cases) {
        UseZone(c.Tz);
        EXPECT_EQ(HttpDate(c.Local), c.Expected) << c.Tz;
    }
}

TEST(EncodeSpecChar, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"a<b & \"c\"", "a&#60;b &#38; &#34;c&#34;"},
        {"\xE9", "&#233;"},
        {"", ""},
        {"plain text 123", "plain text 123"},
        {"it's", "it's"},
        {"<>", "&#60;&#62;"},
        {"\x80\x9F", "\x80\x9F"},  // 128 to 159 stay as they are
        {"\xA0\xFF", "&#160;&#255;"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EncodeSpecChar(in), out) << in;
}

// The writers skip the escaped copy only for text that both modes leave as
// it is; any byte that either mode changes, or may change, says no.
TEST(EncodeSpecChar, KeepsOnlyAsciiWithoutMarkup) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"127.0.0.1", true},
        {"/cgi-bin/shop?a=1;b=2 it's", true},
        {std::string("a\0b\x7F", 4), true},
        {"a<b", false},
        {"x&y", false},
        {"say \"hi\"", false},
        {"x>", false},
        {"\x80", false},      // left alone by the default mode, not by UTF-8
        {"caf\xC3\xA9", false},  // valid UTF-8, changed by the default mode
        {"\xFF", false},
    };
    for (const auto& [in, keeps] : cases) {
        EXPECT_EQ(EncodeSpecCharKeeps(in), keeps) << in;
        if (!keeps) continue;
        EXPECT_EQ(EncodeSpecChar(in), in) << in;
        TUtf8Scope utf8;
        EXPECT_EQ(EncodeSpecChar(in), in) << in;
    }
}

TEST(EncodeSpecChar, Utf8TextEscapesOnlyMarkupAndReplacesInvalidBytes) {
    TUtf8Scope utf8;
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"a<b & \"c\"", "a&#60;b &#38; &#34;c&#34;"},
        {"Zo\xC3\xAB <\xE4\xB8\xAD\xE6\x96\x87>", "Zo\xC3\xAB &#60;\xE4\xB8\xAD\xE6\x96\x87&#62;"},
        {"\xF0\x9F\x98\x80\xC2\xA0\xC2\x80", "\xF0\x9F\x98\x80\xC2\xA0\xC2\x80"},  // U+1F600, U+00A0, U+0080
        {"", ""},
        {"it's", "it's"},
        {"x\xE9y", "x" + fffd + "y"},                          // a Windows-1252 byte is no UTF-8
        {"\xE4\xB8<", fffd + "&#60;"},                          // cut off: one replacement for the part
        {"\xC3", fffd},                                         // cut off at the end
        {"\xC0\xBC", fffd + fffd},                              // an overlong "<" stays no "<"
        {"\xED\xA0\x80", fffd + fffd + fffd},                   // a surrogate
        {"\xF4\x90\x80\x80!", fffd + fffd + fffd + fffd + "!"}, // above U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EncodeSpecChar(in), out) << testing::PrintToString(in);
}

// Whatever bytes a client sends, the escaped text is valid UTF-8 with no
// markup character left, and valid input comes back once the references are
// undone.
TEST(EncodeSpecChar, Utf8OutputIsValidAndInertForRandomBytes) {
    TUtf8Scope utf8;
    std::mt19937 rng(11);
    // Bytes weighted towards the ones that make or break sequences.
    const std::string pool = "a<>&\"\x80\xBF\xC2\xC3\xDF\xE0\xE4\xED\xEF\xF0\xF4\xF5\xFF\xA9\x9F";
    auto undo = [](std::string s) {
        for (const auto& [ref, c] : {std::pair<std::string, std::string>{"&#34;", "\""}, {"&#60;", "<"}, {"&#62;", ">"},
                                     {"&#38;", "&"}}) {
            for (size_t at; (at = s.find(ref)) != std::string::npos;) s.replace(at, ref.size(), c);
        }
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string in(rng() % 12, ' ');
        for (char& c : in) c = pool[rng() % pool.size()];
        const std::string out = EncodeSpecChar(in);
        ASSERT_TRUE(IsValidUtf8(out)) << testing::PrintToString(in);
        ASSERT_EQ(out.find_first_of("<>\""), std::string::npos) << testing::PrintToString(in);
        if (IsValidUtf8(in)) {
            ASSERT_EQ(undo(out), in) << testing::PrintToString(in);
        }
    }
}

TEST(FormHelpers, ExactTags) {
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { StartForm("/cgi-bin/shop.exe"); }, "<FORM METHOD=\"POST\" ACTION=\"/cgi-bin/shop.exe\">\r\n"},
        {[] { SubmitButton("go", "Send"); }, "<INPUT TYPE=SUBMIT NAME=\"go\" VALUE=\"Send\">"},
        {[] { SubmitButton("go", ""); }, "<INPUT TYPE=SUBMIT NAME=\"go\">"},
        {[] { ResetButton("clear", "Clear"); }, "<INPUT TYPE=RESET NAME=\"clear\" VALUE=\"Clear\">"},
        {[] { ResetButton("clear", ""); }, "<INPUT TYPE=RESET NAME=\"clear\">"},
        {[] { EndForm(); }, "</FORM>\r\n"},
        {[] { RadioButton("size", "L", true); }, "<INPUT TYPE=RADIO NAME=\"size\" VALUE=\"L\" CHECKED>"},
        {[] { RadioButton("size", "", false); }, "<INPUT TYPE=RADIO NAME=\"size\" VALUE=\"\">"},
        {[] { CheckBox("gift", "yes", false); }, "<INPUT TYPE=CHECKBOX NAME=\"gift\" VALUE=\"yes\">"},
        {[] { CheckBox("gift", "yes", true); }, "<INPUT TYPE=CHECKBOX NAME=\"gift\" VALUE=\"yes\" CHECKED>"},
        // Written as given: no escaping.
        {[] { StartForm("a\"b<"); }, "<FORM METHOD=\"POST\" ACTION=\"a\"b<\">\r\n"},
    };
    TMemoryEngine engine;
    engine.SetAutoHttpHeader(false);
    for (const auto& [write, bytes] : cases) EXPECT_EQ(engine.Run(write), bytes);
}

TEST(FormHelpers, FirstHelperOfARequestCompletesTheHeader) {
    TMemoryEngine engine;
    EXPECT_EQ(engine.Run([] {
        StartForm("/x");
        CheckBox("a", "1", false);
        EndForm();
    }),
              kStatus + kContentType + "<FORM METHOD=\"POST\" ACTION=\"/x\">\r\n<INPUT TYPE=CHECKBOX NAME=\"a\" VALUE=\"1\"></FORM>\r\n");
}

}  // namespace
}  // namespace calvane_test
