#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <calvane/HUtils/HUtils.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

// A handler that writes the value for the names it knows and declines the
// rest, so the filter's own lookup is seen for every other name.
THttpEntryEvent KnownEntries(std::map<std::string, std::string> Known) {
    return [Known](std::string Name, bool& Handled) {
        auto it = Known.find(Name);
        Handled = it != Known.end();
        if (Handled) Put(it->second);
    };
}

struct ScanCase {
    const char* Name;
    std::string Text;
    std::string FormData;
    std::map<std::string, std::string> Server;
    std::string Expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.Name; }

class PutStringScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(PutStringScan, ReplacesEntryTags) {
    const ScanCase& c = GetParam();
    testing::TMemoryEngine engine(c.FormData, c.Server);
    THttpMemoFilter filter(nullptr);
    filter.SetOnHttpEntry(KnownEntries({{"X", "1"}, {"MARKUP", "<B>"}, {"T", "t"}, {"A_NAME_LONGER_THAN_SSO", "L"}}));
    filter.PutString(c.Text);
    EXPECT_EQ(engine.Out, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutStringScan,
    ::testing::Values(
        ScanCase{"HandledTag", "a%X%b", "", {}, "a1b"},
        ScanCase{"AdjacentTags", "%X%%X%", "", {}, "11"},
        ScanCase{"BlankBetweenSigns", "50% of 100%", "", {}, "50% of 100%"},
        ScanCase{"UnknownTagVanishes", "50%-100%", "", {}, "50"},
        ScanCase{"EmptyNameUnknown", "a%%b", "QQ=1", {}, "ab"},
        ScanCase{"NoClosingSign", "%OPEN", "", {}, "%OPEN"},
        ScanCase{"BlankRightAfterOpening", "% X%", "", {}, "% X%"},
        // The sign that failed to close a tag opens the next one.
        ScanCase{"ClosingSignOpensNext", "%a b%X%", "", {}, "%a b1"},
        // Only the blank stops a tag; other white space is trimmed from the name.
        ScanCase{"TabsAreTrimmed", "[%\tX\r%]", "", {}, "[1]"},
        ScanCase{"TagAcrossLineBreak", "x%A\r\nB%y", "", {}, "xy"},
        ScanCase{"HandlerOutputNotEscaped", "%MARKUP%", "", {}, "<B>"},
        ScanCase{"ServerVariable", "[%REMOTE_ADDR%]", "", {{"REMOTE_ADDR", "10.0.0.7"}}, "[10.0.0.7]"},
        ScanCase{"ServerVariableEscaped", "%HTTP_USER_AGENT%", "", {{"HTTP_USER_AGENT", "<i>\"&"}},
                 "&#60;i&#62;&#34;&#38;"},
        ScanCase{"ServerWinsOverForm", "%CITY%", "CITY=Paris", {{"CITY", "Rome"}}, "Rome"},
        ScanCase{"EmptyServerFallsThrough", "%CITY%", "CITY=Paris", {{"CITY", ""}}, "Paris"},
        ScanCase{"SentinelServerFallsThrough", "%CITY%", "CITY=Paris", {{"CITY", "#1NOT_AVAILABLE#1"}}, "Paris"},
        ScanCase{"FormVariableEmpty", "[%E%]", "E=", {}, "[]"},
        ScanCase{"FormVariableEscaped", "%q%", "q=%3Cscript%3Ealert(1)%3C%2Fscript%3E", {},
                 "&#60;script&#62;alert(1)&#60;/script&#62;"},
        ScanCase{"FormVariableAllValues", "%c%", "c=1&c=2", {}, "1\r\n2"},
        ScanCase{"FormWinsOverTime", "%TIME%", "TIME=noon", {}, "noon"},
        ScanCase{"ServerWinsOverHiddenInput", "%RANDOM_HIDDEN_INPUT%", "", {{"RANDOM_HIDDEN_INPUT", "s"}}, "s"},
        ScanCase{"LowerCaseTimeIsUnknown", "[%time%]", "", {}, "[]"},
        // An empty form value is a value: it wins over the clock.
        ScanCase{"EmptyFormWinsOverTime", "[%TIME%]", "TIME=", {}, "[]"},
        ScanCase{"EmptyFormWinsOverDate", "[%DATE%]", "DATE=", {}, "[]"},
        // A form value that is the missing-value sentinel counts as absent:
        // nothing for an ordinary name, the clock for TIME.
        ScanCase{"SentinelFormValueIsAbsent", "[%CITY%]", "CITY=%231NOT_AVAILABLE%231", {}, "[]"},
        ScanCase{"SentinelFormValueOnlyInPart", "[%CITY%]", "CITY=%231NOT_AVAILABLE%231x", {},
                 "[#1NOT_AVAILABLE#1x]"},
        // Long names (the handler gets its own copy; the lookups after it
        // still see the whole name).
        ScanCase{"LongNameHandled", "[%A_NAME_LONGER_THAN_SSO%]", "", {}, "[L]"},
        ScanCase{"LongNameServerVariable", "[%HTTP_X_FORWARDED_PROTO_LONG%]", "",
                 {{"HTTP_X_FORWARDED_PROTO_LONG", "https"}}, "[https]"},
        ScanCase{"LongNameFormVariable", "[%a_long_form_field_name%]", "A_LONG_FORM_FIELD_NAME=v%26w", {},
                 "[v&#38;w]"}),
    [](const ::testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.Name); });

TEST(PutString, WithoutHandlerWritesTextUnchanged) {
    testing::TMemoryEngine engine("TIME=1", {{"TIME", "2"}});
    THttpMemoFilter filter(nullptr);
    filter.PutString("%TIME% %DATE%%RANDOM_HIDDEN_INPUT%");
    EXPECT_EQ(engine.Out, "%TIME% %DATE%%RANDOM_HIDDEN_INPUT%");
}

TEST(PutString, HandledEntryWritesOnlyWhatTheHandlerWrote) {
    testing::TMemoryEngine engine("X=form", {{"X", "server"}});
    THttpMemoFilter filter(nullptr);
    std::string asked;
    filter.SetOnHttpEntry([&](std::string Name, bool& Handled) {
        asked += Name + ";";
        EXPECT_TRUE(Handled);  // the filter offers the entry as handled
    });
    filter.PutString("a%X%b% Y %c% Z %");
    EXPECT_EQ(engine.Out, "ab% Y  Z %");
    EXPECT_EQ(asked, "X;c;");
}

class BuiltInEntries : public ::testing::Test {
protected:
    static TDateTime Fixed() { return EncodeDate(2026, 12, 7) + EncodeTime(20, 39, 18, 0); }
    void SetUp() override { SetClock(&Fixed); }
    void TearDown() override { SetClock(nullptr); }
};

TEST_F(BuiltInEntries, WrittenWhenNothingElseSuppliesTheName) {
    testing::TMemoryEngine engine;
    THttpMemoFilter filter(nullptr);
    filter.SetOnHttpEntry(KnownEntries({}));
    filter.PutString("%RANDOM_HIDDEN_INPUT%|%TIME%|%DATE%");
    EXPECT_EQ(engine.Out, "<INPUT TYPE=\"HIDDEN\" NAME=\"RANDOM_HIDDEN_INPUT\" VALUE=\"74358\">|" +
                              TimeToStr(Fixed()) + "|" + DateToStr(Fixed()));
}

TEST(HiddenInput, CountsWholeSecondsSinceMidnightTruncated) {
    const std::pair<double, int> cases[] = {
        {0.0, 0},
        {0.9996, 0},
        {1.0, 1},
        {74358.0, 74358},     // an exact second stored a hair below itself
        {86399.0, 86399},
        {86399.9996, 86399},  // not rounded into the next day
    };
    for (const auto& c : cases) {
        static TDateTime fixed;
        fixed = EncodeDate(2026, 12, 7) + c.first / 86400.0;
        SetClock([] { return fixed; });
        testing::TMemoryEngine engine;
        THttpMemoFilter filter(nullptr);
        filter.SetOnHttpEntry(KnownEntries({}));
        filter.PutString("%RANDOM_HIDDEN_INPUT%");
        EXPECT_EQ(engine.Out, "<INPUT TYPE=\"HIDDEN\" NAME=\"RANDOM_HIDDEN_INPUT\" VALUE=\"" +
                                  std::to_string(c.second) + "\">")
            << c.first;
    }
    SetClock(nullptr);
}

TEST(MemoFilter, ScansEachLineWithItsLineBreak) {
    testing::TMemoryEngine engine;
    THttpMemoFilter filter(nullptr);
    filter.SetOnHttpEntry(KnownEntries({{"X", "1"}}));
    TStringList lines;
    lines.SetText("A\r\n%X%\r\n%B\r\nC%\r\n");
    filter.SetText(lines);
    lines.Clear();  // the filter keeps its own copy
    filter.Put();
    // '%B' and 'C%' are on different lines and so never form a tag.
    EXPECT_EQ(engine.Out, "A\r\n1\r\n%B\r\nC%\r\n");
}

TEST(MemoFilter, EmptyTextWritesNothing) {
    testing::TMemoryEngine engine;
    THttpMemoFilter filter(nullptr);
    filter.SetOnHttpEntry(KnownEntries({}));
    filter.Put();
    EXPECT_EQ(engine.Out, "");
}

}  // namespace
}  // namespace calvane
