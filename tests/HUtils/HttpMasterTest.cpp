/*
 * Checks the exact HTML frame THttpMaster writes: HTML and HEAD, an optional refresh META, TITLE,
 * the BODY tag with its attributes, and ADDRESS. Each case gets an engine whose EXECUTABLE PATH is
 * /cgi-bin/shop and whose QUERY STRING comes from the case, and the refresh URL is built from
 * these two. A refresh appears only for a positive interval, the query is escaped, while title and
 * option texts are written as set, and colours left at clNone are left out. Two further tests
 * check that SetColors copies and that Put repeats the same frame.
 */
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <calvane/HUtils/HUtils.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

// One case: Name labels the test, Setup may be empty, QueryString becomes the request's QUERY
// STRING, and Expected is the whole frame.
struct MasterCase {
    const char* Name;
    std::function<void(THttpMaster&)> Setup;
    std::string QueryString;
    std::string Expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.Name; }

// The shared tail of every frame whose body tag has no attributes and whose body is empty.
const std::string kFrameEnd = "</HEAD>\r\n<BODY>\r\n</BODY>\r\n</HTML>\r\n";

class HttpMasterPut : public ::testing::TestWithParam<MasterCase> {};

TEST_P(HttpMasterPut, WritesExactFrame) {
    const MasterCase& c = GetParam();
    // With an empty query the refresh URL is the executable path alone; otherwise a question mark
    // and the escaped query are added.
    testing::TMemoryEngine engine("", {{"EXECUTABLE PATH", "/cgi-bin/shop"}, {"QUERY STRING", c.QueryString}});
    THttpMaster master(nullptr);
    if (c.Setup) c.Setup(master);
    master.Put();
    EXPECT_EQ(engine.Out, c.Expected);
}

// Test names come from each case's Name, so they must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpMasterPut,
    ::testing::Values(
        MasterCase{"Defaults", nullptr, "",
                   "<HTML>\r\n<HEAD>\r\n<TITLE></TITLE>\r\n</HEAD>\r\n<BODY>\r\n</BODY>\r\n</HTML>\r\n"},
        MasterCase{"RefreshWithoutQuery", [](THttpMaster& m) { m.SetRefreshInterval(30); }, "",
                   "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Refresh\" CONTENT=\"30; URL=/cgi-bin/shop\">\r\n"
                   "<TITLE></TITLE>\r\n" + kFrameEnd},
        MasterCase{"RefreshRepeatsQuery", [](THttpMaster& m) { m.SetRefreshInterval(5); }, "a=1&b=2",
                   "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Refresh\" CONTENT=\"5; URL=/cgi-bin/shop?a=1&#38;b=2\">\r\n"
                   "<TITLE></TITLE>\r\n" + kFrameEnd},
        // The query string is the client's: markup in it must not leave the attribute.
        MasterCase{"RefreshEscapesQuery", [](THttpMaster& m) { m.SetRefreshInterval(1); },
                   "x=\"><script>alert(1)</script>",
                   "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Refresh\" CONTENT=\"1; URL=/cgi-bin/shop?"
                   "x=&#34;&#62;&#60;script&#62;alert(1)&#60;/script&#62;\">\r\n<TITLE></TITLE>\r\n" + kFrameEnd},
        MasterCase{"ZeroRefreshWritesNone", [](THttpMaster& m) { m.SetRefreshInterval(0); }, "a=1",
                   "<HTML>\r\n<HEAD>\r\n<TITLE></TITLE>\r\n" + kFrameEnd},
        MasterCase{"NegativeRefreshWritesNone", [](THttpMaster& m) { m.SetRefreshInterval(-5); }, "",
                   "<HTML>\r\n<HEAD>\r\n<TITLE></TITLE>\r\n" + kFrameEnd},
        MasterCase{"EverythingSet",
                   [](THttpMaster& m) {
                       // The title and both option strings are written raw, unlike the client's
                       // query string.
                       m.SetTitle("Shop & <more>");
                       m.SetHeadOptions("LANG=\"en\"");
                       m.SetBodyOptions("ONLOAD=\"go()\"");
                       m.SetBackground("/img/bg.gif");
                       // The address block is written after the closing HTML tag.
                       m.SetAddress("webmaster@example.org");
                       // Colours are held as 0x00BBGGRR and written as #RRGGBB: 255 gives #FF0000
                       // and 0x00336699 gives #996633.
                       m.Colors().SetBackGround(0xFFFFFF);
                       m.Colors().SetText(0);
                       m.Colors().SetLink(255);
                       m.Colors().SetVisitedLink(0x00336699);
                       m.Colors().SetActiveLink(0x00FF00);
                       // The head handler's lines follow TITLE, and the body handler's lines go
                       // between the BODY tags.
                       m.SetOnHtmlHead([] { PutLine("<META NAME=\"x\">"); });
                       m.SetOnHtmlBody([] { PutLine("<P>body</P>"); });
                   },
                   "",
                   "<HTML>\r\n<HEAD LANG=\"en\">\r\n<TITLE>Shop & <more></TITLE>\r\n<META NAME=\"x\">\r\n</HEAD>\r\n"
                   "<BODY BACKGROUND=\"/img/bg.gif\" BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#FF0000\" "
                   "VLINK=\"#996633\" ALINK=\"#00FF00\" ONLOAD=\"go()\">\r\n<P>body</P>\r\n</BODY>\r\n</HTML>\r\n"
                   "<ADDRESS>webmaster@example.org</ADDRESS>\r\n"},
        // Only the colours that are set, in their fixed order; black is a colour.
        MasterCase{"SomeColours",
                   [](THttpMaster& m) {
                       // Although ALINK is set first, TEXT is written first, and Text 0 is black,
                       // not unset, so it is still written; BodyOptions follow all colours.
                       m.Colors().SetActiveLink(255);
                       m.Colors().SetText(0);
                       m.SetBodyOptions("X");
                   },
                   "",
                   "<HTML>\r\n<HEAD>\r\n<TITLE></TITLE>\r\n</HEAD>\r\n<BODY TEXT=\"#000000\" ALINK=\"#FF0000\" X>\r\n"
                   "</BODY>\r\n</HTML>\r\n"}),
    [](const ::testing::TestParamInfo<MasterCase>& i) { return std::string(i.param.Name); });

// Later changes to other do not reach the master, and colours other never set stay at clNone.
TEST(HttpMaster, SetColorsCopiesTheValues) {
    THttpMaster master(nullptr);
    TBodyColors other;
    other.SetBackGround(255);
    other.SetLink(0);
    master.SetColors(other);
    other.SetBackGround(0x00FF00);
    other.SetText(0);
    EXPECT_EQ(master.Colors().BackGround(), 255);
    EXPECT_EQ(master.Colors().Link(), 0);
    EXPECT_EQ(master.Colors().Text(), clNone);
    EXPECT_EQ(master.Colors().VisitedLink(), clNone);
    EXPECT_NE(&master.Colors(), &other);
}

// A second Put writes exactly the same frame again, so nothing carried over from the first call
// changes the output.
TEST(HttpMaster, EachPutWritesOneWholeFrame) {
    testing::TMemoryEngine engine;
    THttpMaster master(nullptr);
    master.Put();
    const std::string once = engine.Out;
    master.Put();
    EXPECT_EQ(engine.Out, once + once);
}

}  // namespace
}  // namespace calvane
