/*
 * Checks the exact markup THttpInput writes for one form field and what it reads back from a
 * request. Each parameterized case builds a TMemoryEngine from its form data, runs an optional
 * Setup on a fresh input named Input1, calls Put and compares the engine's collected output byte
 * for byte. The cases fix the rules: Rows of two or more turns the single INPUT into a TEXTAREA,
 * the application's default texts are written as they stand, and remembered submitted values are
 * escaped. With AutoRemember on, the default is dropped even when the field was not submitted.
 * Separate tests cover PutAs, the Get readers, writing with no engine and the copying of default
 * lines.
 */
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <calvane/HUtils/HUtils.h>

#include "HUtils/TestEngine.h"
#include "Utf8Scope.h"

namespace calvane {
namespace {

// One case: Name labels the test and its failures, Setup may be empty and configures the input
// before Put, FormData is the request's submitted data, and Expected is the whole output.
struct InputCase {
    const char* Name;
    std::function<void(THttpInput&)> Setup;
    std::string FormData;
    std::string Expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.Name; }

// Builds a TStringList from literals in their order, so cases can give default lines inline.
TStringList Lines(std::vector<std::string> Texts) {
    TStringList l;
    for (const std::string& t : Texts) l.Add(t);
    return l;
}

class HttpInputPut : public ::testing::TestWithParam<InputCase> {};

// The engine is created first, so the input's Put writes into engine.Out; a null Setup leaves
// every property at its default, as in Defaults.
TEST_P(HttpInputPut, WritesExactField) {
    const InputCase& c = GetParam();
    testing::TMemoryEngine engine(c.FormData);
    THttpInput input(nullptr);
    input.SetName("Input1");
    if (c.Setup) c.Setup(input);
    input.Put();
    EXPECT_EQ(engine.Out, c.Expected);
}

// The last argument names each generated test after its Name field, so names must be unique valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpInputPut,
    ::testing::Values(
        InputCase{"Defaults", nullptr, "", "<INPUT NAME=\"Input1\" TYPE=\"TEXT\">"},
        InputCase{"Password",
                  [](THttpInput& i) {
                      // Cols becomes SIZE and MaxLength becomes MAXLENGTH, and both come after
                      // VALUE.
                      i.SetInputType(iPassword);
                      i.SetCols(20);
                      i.SetMaxLength(8);
                      i.SetDefaultText("abc");
                  },
                  "", "<INPUT NAME=\"Input1\" TYPE=\"PASSWORD\" VALUE=\"abc\" SIZE=20 MAXLENGTH=8>"},
        InputCase{"HiddenDisabled",
                  [](THttpInput& i) {
                      // DISABLED is written last, after VALUE.
                      i.SetInputType(iHidden);
                      i.SetDisabled(true);
                      i.SetDefaultText("7");
                  },
                  "", "<INPUT NAME=\"Input1\" TYPE=\"HIDDEN\" VALUE=\"7\" DISABLED>"},
        // The application's own texts are written as they stand.
        InputCase{"DefaultTextNotEscaped", [](THttpInput& i) { i.SetDefaultText("<b>\""); }, "",
                  "<INPUT NAME=\"Input1\" TYPE=\"TEXT\" VALUE=\"<b>\"\">"},
        InputCase{"TextAreaLinesBeatText",
                  [](THttpInput& i) {
                      // Rows stays at its default of one, so this is still an INPUT; the first
                      // default line wins over DefaultText as VALUE.
                      i.SetDefaultTextArea(Lines({"first", "second"}));
                      i.SetDefaultText("ignored");
                  },
                  "", "<INPUT NAME=\"Input1\" TYPE=\"TEXT\" VALUE=\"first\">"},
        InputCase{"TextArea",
                  [](THttpInput& i) {
                      // With four rows the field is a TEXTAREA, which writes neither MaxLength,
                      // the input type nor DefaultText; the two trailing empty lines are dropped
                      // and each kept line ends in CRLF.
                      i.SetRows(4);
                      i.SetDefaultTextArea(Lines({"a", "b", "", ""}));
                      i.SetMaxLength(9);
                      i.SetInputType(iPassword);
                      i.SetDefaultText("zzz");
                  },
                  "", "<TEXTAREA NAME=\"Input1\" ROWS=4>a\r\nb\r\n</TEXTAREA>"},
        InputCase{"EmptyTextAreaDisabled",
                  [](THttpInput& i) {
                      // With no lines the body is empty; COLS follows ROWS and DISABLED comes
                      // last.
                      i.SetRows(3);
                      i.SetCols(30);
                      i.SetDisabled(true);
                  },
                  "", "<TEXTAREA NAME=\"Input1\" ROWS=3 COLS=30 DISABLED></TEXTAREA>"},
        InputCase{"TextAreaFromDefaultText",
                  [](THttpInput& i) {
                      // With no default lines, DefaultText becomes the one line of the area, ended
                      // by CRLF.
                      i.SetRows(2);
                      i.SetDefaultText("one");
                  },
                  "", "<TEXTAREA NAME=\"Input1\" ROWS=2>one\r\n</TEXTAREA>"},
        InputCase{"RememberedFirstLineOnly", [](THttpInput& i) { i.SetAutoRemember(true); },
                  "Input1=x%0D%0Ay", "<INPUT NAME=\"Input1\" TYPE=\"TEXT\" VALUE=\"x\">"},
        InputCase{"RememberedFirstOfRepeats", [](THttpInput& i) { i.SetAutoRemember(true); },
                  "Input1=a&Input1=b", "<INPUT NAME=\"Input1\" TYPE=\"TEXT\" VALUE=\"a\">"},
        InputCase{"NotSubmittedNoDefault",
                  [](THttpInput& i) {
                      // Only another field was submitted, yet with AutoRemember on the default abc
                      // is not written either, so no VALUE appears.
                      i.SetAutoRemember(true);
                      i.SetDefaultText("abc");
                  },
                  "other=1", "<INPUT NAME=\"Input1\" TYPE=\"TEXT\">"},
        InputCase{"SubmittedEmpty",
                  [](THttpInput& i) {
                      // An empty submission writes no VALUE attribute at all, not an empty one.
                      i.SetAutoRemember(true);
                      i.SetDefaultText("abc");
                  },
                  "Input1=", "<INPUT NAME=\"Input1\" TYPE=\"TEXT\">"},
        // Submitted values come from the client: escaped, so they stay inside the attribute.
        InputCase{"RememberedValueEscaped", [](THttpInput& i) { i.SetAutoRemember(true); },
                  "Input1=%3Cscript%3Ewindow.pwned%3D1%3C%2Fscript%3E%22%3E%3Cb%3Ex%E9",
                  "<INPUT NAME=\"Input1\" TYPE=\"TEXT\" "
                  "VALUE=\"&#60;script&#62;window.pwned=1&#60;/script&#62;&#34;&#62;&#60;b&#62;x&#233;\">"},
        InputCase{"RememberedTextAreaEscaped",
                  [](THttpInput& i) {
                      // The plus decodes to a space, and each submitted line is escaped, so the
                      // submitted closing tag cannot end the field; the two trailing empty lines
                      // are dropped.
                      i.SetAutoRemember(true);
                      i.SetRows(5);
                  },
                  "Input1=line+1%0D%0A%3C%2FTEXTAREA%3E%3Cb%3E%0D%0A%0D%0A",
                  "<TEXTAREA NAME=\"Input1\" ROWS=5>line 1\r\n&#60;/TEXTAREA&#62;&#60;b&#62;\r\n</TEXTAREA>"},
        InputCase{"RememberedTextAreaNotSubmitted",
                  [](THttpInput& i) {
                      // Remembering ignores the default lines when the field is absent, leaving
                      // the area empty.
                      i.SetAutoRemember(true);
                      i.SetRows(2);
                      i.SetDefaultTextArea(Lines({"unused"}));
                  },
                  "", "<TEXTAREA NAME=\"Input1\" ROWS=2></TEXTAREA>"},
        // More lines than a field usually shows, with blank and empty ones
        // at the end that are left out.
        InputCase{"RememberedTextAreaOfManyLines",
                  [](THttpInput& i) {
                      // All ten lines are written though only three rows show; the trailing line
                      // of one space counts as blank and is dropped along with the empty one.
                      i.SetAutoRemember(true);
                      i.SetRows(3);
                  },
                  "Input1=l1%0D%0Al2%0D%0Al3%0D%0Al4%0D%0Al5%0D%0Al6%0D%0Al7%0D%0Al8%0D%0Al9%0D%0Al%3C10%0D%0A+%0D%0A",
                  "<TEXTAREA NAME=\"Input1\" ROWS=3>l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9\r\n"
                  "l&#60;10\r\n</TEXTAREA>"},
        InputCase{"TextAreaOfManyLinesWithEmptyTail",
                  [](THttpInput& i) {
                      // Nine lines for two rows, all written; only the empty tail is cut.
                      i.SetRows(2);
                      i.SetDefaultTextArea(Lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "", ""}));
                  },
                  "", "<TEXTAREA NAME=\"Input1\" ROWS=2>1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n</TEXTAREA>"}),
    [](const ::testing::TestParamInfo<InputCase>& i) { return std::string(i.param.Name); });

// Inside TUtf8Scope, the same submitted bytes go through the INPUT path (Rows 0) and the TEXTAREA
// path (Rows 2), and both must carry identical escaped text.
TEST(HttpInput, RemembersUtf8TextAsItWasSent) {
    calvane_test::TUtf8Scope utf8;
    const std::pair<int, std::string> cases[] = {
        {0, "<INPUT NAME=\"Input1\" TYPE=\"TEXT\" VALUE=\"Zo\xC3\xAB \xE4\xB8\xAD&#60;\xEF\xBF\xBD\">"},
        {2, "<TEXTAREA NAME=\"Input1\" ROWS=2>Zo\xC3\xAB \xE4\xB8\xAD&#60;\xEF\xBF\xBD\r\n</TEXTAREA>"},
    };
    for (const auto& [rows, expected] : cases) {
        // A new engine for each case gives each Put fresh form data and empty output.
        testing::TMemoryEngine engine("Input1=Zo%C3%AB+%E4%B8%AD%3C%E9");  // ends in a stray Windows-1252 byte
        THttpInput input(nullptr);
        input.SetName("Input1");
        input.SetAutoRemember(true);
        input.SetRows(rows);
        input.Put();
        EXPECT_EQ(engine.Out, expected);
    }
}

// PutAs writes under another name and takes that name's submitted value, yet VariableName is
// Input1 again afterwards; the readers return unescaped text.
TEST(HttpInput, PutAsAndReadingBack) {
    testing::TMemoryEngine engine("Input1=a%0D%0Ab&other=%3Cx%3E");
    THttpInput input(nullptr);
    input.SetName("Input1");
    input.SetAutoRemember(true);
    input.PutAs("other");
    EXPECT_EQ(engine.Out, "<INPUT NAME=\"other\" TYPE=\"TEXT\" VALUE=\"&#60;x&#62;\">");
    EXPECT_EQ(input.VariableName(), "Input1");
    EXPECT_EQ(input.Get(), "a\r\nb");
    EXPECT_EQ(input.GetAs("other"), "<x>");
    EXPECT_EQ(input.GetAs("absent"), "");
    // The submitted value is split at its CRLF into one entry per line.
    EXPECT_EQ(input.GetStringList()->ToVector(), (std::vector<std::string>{"a", "b"}));
    // An absent name gives a one-entry list holding a marker string, not an empty list.
    EXPECT_EQ(input.GetStringListAs("absent")->ToVector(), (std::vector<std::string>{"#1NOT_AVAILABLE#1"}));
    EXPECT_EQ(input.VariableName(), "Input1");
}

TEST(HttpInput, PutAsRestoresTheNameWhenWritingFails) {
    THttpInput input(nullptr);
    input.SetName("Input1");
    // Put raises when no engine is current, and PutAs must restore the variable name on that path
    // too.
    SetCurrentHttpEngine(nullptr);  // writing raises without an engine
    EXPECT_THROW(input.PutAs("other"), Exception);
    EXPECT_EQ(input.VariableName(), "Input1");
}

// Adding to the caller's list later leaves the input's copy with one line; an input that is only
// created keeps one row and the text type.
TEST(HttpInput, DefaultTextAreaIsCopied) {
    THttpInput input(nullptr);
    TStringList lines = Lines({"a"});
    input.SetDefaultTextArea(lines);
    lines.Add("b");
    EXPECT_EQ(input.DefaultTextArea().Count(), 1);
    EXPECT_EQ(input.Rows(), 1);
    EXPECT_EQ(input.InputType(), iText);
}

}  // namespace
}  // namespace calvane
