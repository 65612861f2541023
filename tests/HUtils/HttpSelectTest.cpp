/*
 * Checks the exact SELECT list THttpSelect writes and what it reads back from submitted data. Each
 * case sets up a select named Select1 and compares its output with the shared OPTION strings
 * below. With AutoRemember on and the field submitted non-empty, the submitted values choose the
 * SELECTED options and must match exactly; otherwise Selection decides, ignoring case.
 * OnCustomiseOption sees those marks and has the last word. Other tests run one select across two
 * requests, call StartSelect, PutOption and EndSelect directly, and check PutAs and the Get
 * readers.
 */
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <calvane/HUtils/HUtils.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

// One case: Name labels the test, Setup configures the select, FormData is the submitted data, and
// Expected is the whole output.
struct SelectCase {
    const char* Name;
    std::function<void(THttpSelect&)> Setup;
    std::string FormData;
    std::string Expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.Name; }

// Gives the select two items, red then green, which are written in that order.
void RedGreen(THttpSelect& s) {
    TStringList items;
    items.Add("red");
    items.Add("green");
    s.SetItems(items);
}

// An option line uses the item as both VALUE and shown text, puts SELECTED after VALUE and ends in
// CRLF.
const std::string kRed = "<OPTION VALUE=\"red\">red</OPTION>\r\n";
const std::string kRedSel = "<OPTION VALUE=\"red\" SELECTED>red</OPTION>\r\n";
const std::string kGreen = "<OPTION VALUE=\"green\">green</OPTION>\r\n";
const std::string kGreenSel = "<OPTION VALUE=\"green\" SELECTED>green</OPTION>\r\n";
// The opening tag when no size attribute is set.
const std::string kStart = "<SELECT NAME=\"Select1\">\r\n";
const std::string kEnd = "</SELECT>\r\n";

class HttpSelectPut : public ::testing::TestWithParam<SelectCase> {};

TEST_P(HttpSelectPut, WritesExactList) {
    const SelectCase& c = GetParam();
    testing::TMemoryEngine engine(c.FormData);
    THttpSelect select(nullptr);
    select.SetName("Select1");
    // Setup is called without a check, so every case supplies one; NoItems passes an empty lambda.
    c.Setup(select);
    select.Put();
    EXPECT_EQ(engine.Out, c.Expected);
}

// Test names come from each case's Name, so they must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpSelectPut,
    ::testing::Values(
        SelectCase{"SelectionIgnoresCase",
                   [](THttpSelect& s) {
                       // GREEN matches the item green ignoring case, and the item's own spelling
                       // is what is written.
                       RedGreen(s);
                       s.SetSelection("GREEN");
                   },
                   "", kStart + kRed + kGreenSel + kEnd},
        SelectCase{"NoItems", [](THttpSelect&) {}, "", kStart + kEnd},
        SelectCase{"MultipleSizeWidth",
                   [](THttpSelect& s) {
                       // NumberShown becomes SIZE; setting a width adds UNITS, PIXEL by default.
                       s.SetMultipleChoice(true);
                       s.SetNumberShown(5);
                       s.SetWidth(200);
                   },
                   "", "<SELECT NAME=\"Select1\" MULTIPLE SIZE=5 WIDTH=200 UNITS=PIXEL>\r\n" + kEnd},
        SelectCase{"UnitsInCharacters",
                   [](THttpSelect& s) {
                       // Character units are written as EN, after WIDTH and HEIGHT.
                       s.SetWidth(20);
                       s.SetHeight(3);
                       s.SetUnits(uChar);
                   },
                   "", "<SELECT NAME=\"Select1\" WIDTH=20 HEIGHT=3 UNITS=EN>\r\n" + kEnd},
        SelectCase{"HeightAloneGivesUnits", [](THttpSelect& s) { s.SetHeight(7); }, "",
                   "<SELECT NAME=\"Select1\" HEIGHT=7 UNITS=PIXEL>\r\n" + kEnd},
        SelectCase{"NoSizesNoUnits",
                   [](THttpSelect& s) {
                       // A width of -1 and zero shown write no attribute, and with no width or
                       // height UNITS is left out even though it was set.
                       s.SetUnits(uChar);
                       s.SetWidth(-1);
                       s.SetNumberShown(0);
                   },
                   "", kStart + kEnd},
        SelectCase{"RememberedBeatSelection",
                   [](THttpSelect& s) {
                       // Both submitted values match items and are marked; the Selection blue is
                       // not used.
                       RedGreen(s);
                       s.SetAutoRemember(true);
                       s.SetSelection("blue");
                   },
                   "Select1=red&Select1=green", kStart + kRedSel + kGreenSel + kEnd},
        SelectCase{"RememberedCompareExactly",
                   [](THttpSelect& s) {
                       // Red does not match red exactly, and Selection is not consulted once the
                       // field was submitted, so nothing is marked.
                       RedGreen(s);
                       s.SetAutoRemember(true);
                       s.SetSelection("green");
                   },
                   "Select1=Red", kStart + kRed + kGreen + kEnd},
        SelectCase{"NothingSubmittedSelectionDecides",
                   [](THttpSelect& s) {
                       // The field itself was not submitted, so Selection picks red.
                       RedGreen(s);
                       s.SetAutoRemember(true);
                       s.SetSelection("red");
                   },
                   "other=green", kStart + kRedSel + kGreen + kEnd},
        SelectCase{"EmptySubmissionSelectionDecides",
                   [](THttpSelect& s) {
                       // An empty submission counts as none, and Selection decides.
                       RedGreen(s);
                       s.SetAutoRemember(true);
                       s.SetSelection("red");
                   },
                   "Select1=", kStart + kRedSel + kGreen + kEnd},
        // Submitted values are only compared; a value that is no item never shows.
        SelectCase{"SubmittedMarkupNotWritten",
                   [](THttpSelect& s) {
                       // The markup value matches no item, so only green is marked and the
                       // submitted text never appears.
                       RedGreen(s);
                       s.SetAutoRemember(true);
                   },
                   "Select1=%3Cscript%3E&Select1=green", kStart + kRed + kGreenSel + kEnd},
        // Items are the application's texts and are written as they stand.
        SelectCase{"ItemsNotEscaped",
                   [](THttpSelect& s) {
                       // Both the item text and the variable name go out raw.
                       TStringList items;
                       items.Add("a<b");
                       s.SetItems(items);
                       s.SetVariableName("v&w");
                   },
                   "", "<SELECT NAME=\"v&w\">\r\n<OPTION VALUE=\"a<b\">a<b</OPTION>\r\n" + kEnd},
        SelectCase{"CustomisedOption",
                   [](THttpSelect& s) {
                       RedGreen(s);
                       // The handler runs once for each option; DISABLED and then ERROR are added,
                       // and a changed Shown alters only the displayed text, never VALUE.
                       s.SetOnCustomiseOption([](std::string& Shown, bool& Selected, bool& Disabled,
                                                 std::string& Error) {
                           if (Shown == "red") {
                               Disabled = true;
                               Error = "Out of stock";
                           } else {
                               Shown = "Green!";
                               Selected = true;
                           }
                       });
                   },
                   "",
                   kStart + "<OPTION VALUE=\"red\" DISABLED ERROR=\"Out of stock\">red</OPTION>\r\n" +
                       "<OPTION VALUE=\"green\" SELECTED>Green!</OPTION>\r\n" + kEnd}),
    [](const ::testing::TestParamInfo<SelectCase>& i) { return std::string(i.param.Name); });

TEST(HttpSelect, CustomiseSeesTheMarksComputedSoFar) {
    testing::TMemoryEngine engine("Select1=green");
    THttpSelect select(nullptr);
    select.SetName("Select1");
    RedGreen(select);
    select.SetAutoRemember(true);
    std::string seen;
    // The handler sees Selected already worked out from the request, red unmarked and green
    // marked, and its flip is what is written.
    select.SetOnCustomiseOption([&](std::string& Shown, bool& Selected, bool& Disabled, std::string& Error) {
        seen += Shown + (Selected ? "+" : "-") + (Disabled ? "d" : "") + Error + ";";
        Selected = !Selected;  // the handler has the last word
    });
    select.Put();
    EXPECT_EQ(seen, "red-;green+;");
    EXPECT_EQ(engine.Out, kStart + kRedSel + kGreen + kEnd);
}

// Each request's own data decides the marks; nothing from the first Put carries over.
TEST(HttpSelect, RemembersAnewForEachRequest) {
    THttpSelect select(nullptr);
    select.SetName("Select1");
    RedGreen(select);
    select.SetAutoRemember(true);
    {
        testing::TMemoryEngine first("Select1=red");
        select.Put();
        EXPECT_EQ(first.Out, kStart + kRedSel + kGreen + kEnd);
    }
    {
        testing::TMemoryEngine second("Select1=green");
        select.Put();
        EXPECT_EQ(second.Out, kStart + kRed + kGreenSel + kEnd);
    }
}

// A descendant adds its own options between the steps, as the data-bound list does.
TEST(HttpSelect, StepsAddOptionsBetweenStartAndEnd) {
    testing::TMemoryEngine engine("Select1=blue");
    THttpSelect select(nullptr);
    select.SetName("Select1");
    RedGreen(select);
    select.SetAutoRemember(true);
    // PutOption marks any value that was submitted, even one not among the Items, so blue comes
    // out SELECTED.
    select.StartSelect();
    for (int i = 0; i < select.Items().Count(); ++i) select.PutOption(select.Items()[i]);
    select.PutOption("blue");
    select.EndSelect();
    EXPECT_EQ(engine.Out, kStart + kRed + kGreen + "<OPTION VALUE=\"blue\" SELECTED>blue</OPTION>\r\n" + kEnd);
}

TEST(HttpSelect, PutAsAndReadingBack) {
    testing::TMemoryEngine engine("Select1=red&Select1=green&size=L");
    THttpSelect select(nullptr);
    select.SetName("Select1");
    TStringList items;
    items.Add("L");
    select.SetItems(items);
    select.SetAutoRemember(true);
    // PutAs marks options from the size field and writes that name, then VariableName returns to
    // Select1.
    select.PutAs("size");
    EXPECT_EQ(engine.Out, "<SELECT NAME=\"size\">\r\n<OPTION VALUE=\"L\" SELECTED>L</OPTION>\r\n" + kEnd);
    EXPECT_EQ(select.VariableName(), "Select1");
    // Repeated submissions of one name are joined with CRLF by Get and kept as separate entries by
    // GetStringList.
    EXPECT_EQ(select.Get(), "red\r\ngreen");
    EXPECT_EQ(select.GetAs("size"), "L");
    EXPECT_EQ(select.GetAs("absent"), "");
    EXPECT_EQ(select.GetStringList()->ToVector(), (std::vector<std::string>{"red", "green"}));
    // An absent name gives a one-entry list holding a marker string rather than an empty list.
    EXPECT_EQ(select.GetStringListAs("absent")->ToVector(), (std::vector<std::string>{"#1NOT_AVAILABLE#1"}));
    EXPECT_EQ(select.VariableName(), "Select1");
}

}  // namespace
}  // namespace calvane
