// The grid's exact lines against the in-memory dataset.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <calvane/HDBUtils/HDBUtils.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

// Fields A (left-aligned text) and B (right-aligned integer); records
// x/1, y/2, ... for Count records.
void Fill(TMemDataSet& ds, int Count) {
    // Field A holds up to 10 characters and is written left-aligned, B is an integer written
    // right-aligned; record i gets the character 'u'+i+2, so 1 gives x, 2 y, 3 z, 4 '{', 5 '|',
    // and B equals i.
    ds.AddFieldDef("A", ftString, 10);
    ds.AddFieldDef("B", ftInteger);
    for (int i = 1; i <= Count; ++i) ds.AppendRecord({std::string(1, char('u' + i + 2)), i});
    // Opened after appending, so the records are there when the grid reads them.
    ds.Open();
}

// The row of a plain record with default styles, ending in CRLF.
std::string Row(const std::string& A, int B) {
    return "<TR><TD ALIGN=LEFT>" + A + "</TD><TD ALIGN=RIGHT>" + std::to_string(B) + "</TD></TR>\r\n";
}

// The table opening with the default border of 1; kHeader is the row of field names and kEnd the
// closing tag.
const std::string kTable = "<TABLE BORDER=1>\r\n";
const std::string kHeader = "<TR><TH>A</TH><TH>B</TH></TR>\r\n";
const std::string kEnd = "</TABLE>\r\n";

// One case of the parameterized test: records to fill, adjustments applied before Put, the exact
// output expected and the user agent the engine reports.
struct GridCase {
    const char* Name;
    int Records;
    std::function<void(THttpDBGrid&, TMemDataSet&)> Setup;
    std::string Expected;
    // A browser string without MSIE; whether MSIE appears decides where background colours are
    // written.
    std::string UserAgent = "Mozilla/5.0";
};

// Lets gtest print the case name rather than the raw bytes of the struct.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.Name; }

class GridPut : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridPut, WritesExactLines) {
    const GridCase& c = GetParam();
    // The memory engine answers HTTP USER AGENT with the case's value and collects everything
    // written in Out.
    testing::TMemoryEngine engine("", {{"HTTP USER AGENT", c.UserAgent}});
    TMemDataSet ds(nullptr);
    Fill(ds, c.Records);
    THttpDBGrid grid(nullptr);
    grid.SetName("Grid1");
    grid.SetDataSet(&ds);
    c.Setup(grid, ds);
    // Moves off the first record before Put, so the final check proves Put returns to the record
    // it started on rather than to the first one; with no records the position stays as it was.
    ds.MoveBy(1);
    const int64_t before = ds.RecNo();
    grid.Put();
    EXPECT_EQ(engine.Out, c.Expected);
    EXPECT_EQ(ds.RecNo(), before);
}

// Setup that changes nothing, for cases that test defaults.
auto None = [](THttpDBGrid&, TMemDataSet&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, GridPut,
    ::testing::Values(
        GridCase{"Defaults", 2, None, kTable + kHeader + Row("x", 1) + Row("y", 2) + kEnd},
        GridCase{"RecordNumbers", 2, [](THttpDBGrid& g, TMemDataSet&) { g.Content().SetRecordNumber(true); },
                 kTable + "<TR><TH>#</TH><TH>A</TH><TH>B</TH></TR>\r\n" +
                     "<TR><TD ALIGN=RIGHT>1</TD><TD ALIGN=LEFT>x</TD><TD ALIGN=RIGHT>1</TD></TR>\r\n" +
                     "<TR><TD ALIGN=RIGHT>2</TD><TD ALIGN=LEFT>y</TD><TD ALIGN=RIGHT>2</TD></TR>\r\n" + kEnd},
        GridCase{"StartRowNumbersFromIt", 4,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // Record numbers follow dataset positions: starting at row 3 the numbered
                     // column shows 3 and 4, not 1 and 2.
                     g.Content().SetRecordNumber(true);
                     g.Content().SetStartRow(3);
                     g.Header().SetVisible(false);
                 },
                 kTable + "<TR><TD ALIGN=RIGHT>3</TD><TD ALIGN=LEFT>z</TD><TD ALIGN=RIGHT>3</TD></TR>\r\n" +
                     "<TR><TD ALIGN=RIGHT>4</TD><TD ALIGN=LEFT>{</TD><TD ALIGN=RIGHT>4</TD></TR>\r\n" + kEnd},
        GridCase{"MaxRows", 5, [](THttpDBGrid& g, TMemDataSet&) { g.Content().SetMaxRows(2); },
                 kTable + kHeader + Row("x", 1) + Row("y", 2) + kEnd},
        GridCase{"MaxRowsFromStartRow", 5,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // MaxRows counts from StartRow: of 5 records, rows 4 and 5, the '{' and '|'
                     // records.
                     g.Content().SetMaxRows(2);
                     g.Content().SetStartRow(4);
                 },
                 kTable + kHeader + Row("{", 4) + Row("|", 5) + kEnd},
        GridCase{"Reversed", 5,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // Reversed without StartRow begins at the last record and walks back, so of 5
                     // records the output is record 5 then 4, while the numbered column counts 1
                     // and 2 in output order.
                     g.Content().SetMaxRows(2);
                     g.Content().SetReversed(true);
                     g.Content().SetRecordNumber(true);
                     g.Header().SetVisible(false);
                 },
                 kTable + "<TR><TD ALIGN=RIGHT>1</TD><TD ALIGN=LEFT>|</TD><TD ALIGN=RIGHT>5</TD></TR>\r\n" +
                     "<TR><TD ALIGN=RIGHT>2</TD><TD ALIGN=LEFT>{</TD><TD ALIGN=RIGHT>4</TD></TR>\r\n" + kEnd},
        GridCase{"ReversedFromStartRowToTheFirst", 3,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // Reversed from StartRow 2 walks back to the first record and stops there: y
                     // then x.
                     g.Content().SetReversed(true);
                     g.Content().SetStartRow(2);
                 },
                 kTable + kHeader + Row("y", 2) + Row("x", 1) + kEnd},
        GridCase{"StartRowBeyondTheLast", 2, [](THttpDBGrid& g, TMemDataSet&) { g.Content().SetStartRow(5); },
                 kTable + kHeader + kEnd},
        GridCase{"StartRowOnTheLast", 2, [](THttpDBGrid& g, TMemDataSet&) { g.Content().SetStartRow(2); },
                 kTable + kHeader + Row("y", 2) + kEnd},
        GridCase{"EmptyDataSet", 0, None, kTable + kHeader + kEnd},
        GridCase{"BGColorNotMsie", 1, [](THttpDBGrid& g, TMemDataSet&) { g.SetBGColor(0x0000FF); },
                 "<TABLE BORDER=1 BGCOLOR=\"#FF0000\">\r\n" + kHeader + Row("x", 1) + kEnd},
        GridCase{"BGColorMsie", 1, [](THttpDBGrid& g, TMemDataSet&) { g.SetBGColor(0x0000FF); },
                 kTable + "<TR BGCOLOR=\"#FF0000\"><TH>A</TH><TH>B</TH></TR>\r\n" +
                     "<TR BGCOLOR=\"#FF0000\"><TD ALIGN=LEFT>x</TD><TD ALIGN=RIGHT>1</TD></TR>\r\n" + kEnd,
                 "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)"},
        GridCase{"HeaderHidden", 1, [](THttpDBGrid& g, TMemDataSet&) { g.Header().SetVisible(false); },
                 kTable + Row("x", 1) + kEnd},
        GridCase{"HeaderStyles", 1,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // Alignment goes on each TH, the colour on the TR and the size as a FONT tag,
                     // with the bold and underline tags closed in the order they were opened, as
                     // the expected line shows.
                     g.Header().SetUnderline(true);
                     g.Header().SetBold(true);
                     g.Header().SetAlign(haCenter);
                     g.Header().SetSize(fsSize4);
                     g.Header().SetBGColor(0x00FF00);
                 },
                 kTable + "<TR BGCOLOR=\"#00FF00\"><TH ALIGN=CENTER><FONT SIZE=4><B><U>A</B></U></FONT></TH>" +
                     "<TH ALIGN=CENTER><FONT SIZE=4><B><U>B</B></U></FONT></TH></TR>\r\n" + Row("x", 1) + kEnd},
        GridCase{"HeaderColourLikeTheGridsHasNoFont", 1,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // A header colour equal to the grid's text colour adds no FONT to the header,
                     // while the cells still carry the grid's colour; colours are written low byte
                     // first, so 0x112233 appears as #332211.
                     g.SetTextColor(0x112233);
                     g.Header().SetTextColor(0x112233);
                     g.Header().SetItalic(true);
                 },
                 kTable + "<TR><TH><I>A</I></TH><TH><I>B</I></TH></TR>\r\n" +
                     "<TR><TD ALIGN=LEFT><FONT COLOR=\"#332211\">x</FONT></TD>" +
                     "<TD ALIGN=RIGHT><FONT COLOR=\"#332211\">1</FONT></TD></TR>\r\n" + kEnd},
        GridCase{"HeaderOwnColour", 1,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // A header colour of its own is written in every TH: 0xFF0000 appears as
                     // #0000FF.
                     g.Header().SetTextColor(0xFF0000);
                     g.Header().SetAlign(haRight);
                 },
                 kTable + "<TR><TH ALIGN=RIGHT><FONT COLOR=\"#0000FF\">A</FONT></TH>" +
                     "<TH ALIGN=RIGHT><FONT COLOR=\"#0000FF\">B</FONT></TH></TR>\r\n" + Row("x", 1) + kEnd},
        GridCase{"TableAttributesAndCaption", 1,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // Centre alignment wraps the table in CENTER instead of an attribute,
                     // BorderWidth 3 gives BORDER=3, spacing width 2 gives CellSpacing=2, padding
                     // width 0 writes no padding attribute, and a bottom caption gets
                     // ALIGN=BOTTOM.
                     g.SetAlign(haCenter);
                     g.Style().SetBorderWidth(3);
                     g.Style().SetCellSpacing(true);
                     g.Style().SetCellSpacingWidth(2);
                     g.Style().SetCellPadding(true);
                     g.Style().SetCellPaddingWidth(0);
                     g.SetBackGround("bg.gif");
                     g.Title().SetCaption("Stock");
                     g.Title().SetVAlign(vaBottom);
                     g.Title().SetBold(true);
                     g.Title().SetItalic(true);
                     g.Title().SetUnderline(true);
                 },
                 "<CENTER>\r\n<TABLE BORDER=3 CellSpacing=2 BACKGROUND=\"bg.gif\"><CAPTION ALIGN=BOTTOM>"
                 "<B><I><U>Stock</B></I></U></CAPTION>\r\n" +
                     kHeader + Row("x", 1) + kEnd + "</CENTER>\r\n"},
        GridCase{"AlignLeftNoBorderTopCaption", 1,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // Left alignment is an ALIGN attribute of the table, turning the border off
                     // drops BORDER entirely, and a top caption has no ALIGN.
                     g.SetAlign(haLeft);
                     g.Style().SetBorder(false);
                     g.Title().SetCaption("C");
                     g.Title().SetVAlign(vaTop);
                 },
                 "<TABLE ALIGN=LEFT><CAPTION>C</CAPTION>\r\n" + kHeader + Row("x", 1) + kEnd},
        GridCase{"HiddenField", 1, [](THttpDBGrid&, TMemDataSet& ds) { ds.FieldByName("a")->SetVisible(false); },
                 kTable + "<TR><TH>B</TH></TR>\r\n<TR><TD ALIGN=RIGHT>1</TD></TR>\r\n" + kEnd},
        GridCase{"LabelAndCentredField", 1,
                 [](THttpDBGrid&, TMemDataSet& ds) {
                     // The display label replaces the field name in the header, and the field's
                     // centre alignment reaches its cells.
                     ds.FieldByName("A")->SetDisplayLabel("Name");
                     ds.FieldByName("A")->SetAlignment(taCenter);
                 },
                 kTable + "<TR><TH>Name</TH><TH>B</TH></TR>\r\n" +
                     "<TR><TD ALIGN=CENTER>x</TD><TD ALIGN=RIGHT>1</TD></TR>\r\n" + kEnd},
        GridCase{"RowEvent", 2,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // RowNumber is read statically during Put: only the second row gets the light
                     // background, and every cell of both rows gets 0x000080, written as #800000.
                     g.Header().SetVisible(false);
                     g.SetOnCustomiseRow([](TObject*, TColor& Text, TColor& BG) {
                         if (THttpDBGrid::RowNumber() % 2 == 0) BG = 0xEEEEEE;
                         Text = 0x000080;
                     });
                 },
                 kTable + "<TR><TD ALIGN=LEFT><FONT COLOR=\"#800000\">x</FONT></TD>" +
                     "<TD ALIGN=RIGHT><FONT COLOR=\"#800000\">1</FONT></TD></TR>\r\n" +
                     "<TR BGCOLOR=\"#EEEEEE\"><TD ALIGN=LEFT><FONT COLOR=\"#800000\">y</FONT></TD>" +
                     "<TD ALIGN=RIGHT><FONT COLOR=\"#800000\">2</FONT></TD></TR>\r\n" + kEnd},
        GridCase{"FieldEventImageAndLink", 1,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // For A the handler turns the text into an image whose ALT is that text,
                     // inside a link, bold, italic and size 2 with a relative width; for B it sets
                     // colours, a pixel width and the NOFLOW and NOWRAP flags, which appear on the
                     // TD.
                     g.Header().SetVisible(false);
                     g.SetOnCustomiseField([](TObject*, TField* F, std::string& S, std::string& Link,
                                              std::string& Image, TFieldWidthType& W, TColor& Text, TColor& BG,
                                              TFontSize& Size, bool& Bold, bool& Italic, bool& NoFlow,
                                              bool& NoWrap) {
                         if (F->FieldName() == "A") {
                             S = "text";
                             Image = "pic.gif";
                             Link = "item?id=1";
                             Bold = Italic = true;
                             Size = fsSize2;
                             W = fwRelative;
                         } else {
                             Text = 0x0000FF;
                             BG = 0x00FF00;
                             W = fwPixel;
                             NoFlow = NoWrap = true;
                         }
                     });
                 },
                 kTable + "<TR><TD ALIGN=LEFT WIDTH=\"10%\"><FONT SIZE=2><B><I><A HREF=\"item?id=1\">" +
                     "<IMAGE SRC=\"pic.gif\" ALT=\"text\"></B></I></FONT></A></TD>" +
                     "<TD ALIGN=RIGHT WIDTH=11 BGCOLOR=\"#00FF00\" NOFLOW NOWRAP><FONT COLOR=\"#FF0000\">1</FONT>" +
                     "</TD></TR>\r\n" + kEnd},
        GridCase{"CellColourOfTheGridIsLeftOut", 1,
                 [](THttpDBGrid& g, TMemDataSet&) {
                     // For a non-MSIE browser the grid's colour goes on the TABLE, the row's own
                     // colour on the TR, and a field colour equal to the grid's is left off the
                     // TD.
                     g.SetBGColor(0x0000FF);
                     g.Header().SetVisible(false);
                     g.SetOnCustomiseRow([](TObject*, TColor&, TColor& BG) { BG = 0x00FF00; });
                     g.SetOnCustomiseField([](TObject*, TField*, std::string&, std::string&, std::string&,
                                              TFieldWidthType&, TColor&, TColor& BG, TFontSize&, bool&, bool&,
                                              bool&, bool&) { BG = 0x0000FF; });
                 },
                 "<TABLE BORDER=1 BGCOLOR=\"#FF0000\">\r\n<TR BGCOLOR=\"#00FF00\"><TD ALIGN=LEFT>x</TD>"
                 "<TD ALIGN=RIGHT>1</TD></TR>\r\n" +
                     kEnd}));

// Field values are data: markup in them reaches the page as text, in cells
// and ALT texts; what an event handler writes instead stays its own HTML.
TEST(GridEscaping, FieldValuesAreWrittenAsText) {
    testing::TMemoryEngine engine;
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("Name", ftString, 40);
    ds.AddFieldDef("Pic", ftString, 40);
    // The first value holds a script tag, an ampersand and quotes; the second is a bare tag that
    // ends up as an image's ALT text.
    ds.AppendRecord({"<script>x()</script> & \"q\"", "<b>"});
    ds.Open();
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(&ds);
    grid.Style().SetBorder(false);
    grid.Header().SetVisible(false);
    grid.SetOnCustomiseField([](TObject*, TField* F, std::string& S, std::string&, std::string& Image,
                                TFieldWidthType&, TColor&, TColor&, TFontSize&, bool&, bool&, bool&, bool&) {
        // For Pic the value becomes the ALT text and is escaped to &#60;b&#62;; for Name the
        // handler gets the raw value and writes "<I>" plus its first 8 characters, "<script>",
        // which the grid writes unchanged.
        if (F->FieldName() == "Pic") Image = "a.gif";
        else S = "<I>" + S.substr(0, 8);
    });
    grid.Put();
    EXPECT_EQ(engine.Out,
              "<TABLE>\r\n<TR><TD ALIGN=LEFT><I><script></TD><TD ALIGN=LEFT><IMAGE SRC=\"a.gif\" "
              "ALT=\"&#60;b&#62;\"></TD></TR>\r\n</TABLE>\r\n");
}

TEST(GridEscaping, PlainFieldTextWhenTheHandlerKeepsIt) {
    testing::TMemoryEngine engine;
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("Name", ftString, 40);
    ds.AppendRecord({"Tom & Jerry <3"});
    ds.Open();
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(&ds);
    grid.Header().SetVisible(false);
    grid.Put();
    // Without a handler the value is escaped: & becomes &#38; and < becomes &#60;.
    EXPECT_EQ(engine.Out, kTable + "<TR><TD ALIGN=LEFT>Tom &#38; Jerry &#60;3</TD></TR>\r\n" + kEnd);
}

// First the grid has no engine, then no dataset; each failure throws with the grid's name as
// prefix and nothing is written.
TEST(GridFailures, NoEngineOrNoDataSetWriteNothing) {
    THttpDBGrid grid(nullptr);
    grid.SetName("Grid1");
    try {
        grid.Put();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Grid1: No CurrentHttpEngine Assigned");
    }
    // From here the memory engine is current, so the next failure is the missing dataset.
    testing::TMemoryEngine engine;
    try {
        grid.Put();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Grid1: No dataset Assigned");
    }
    EXPECT_EQ(engine.Out, "");
}

// A dataset that counts its bookmarks, to see each one released.
class TCountingDataSet : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;
    // Bookmarks taken minus bookmarks freed; 0 after Put means each one was released.
    int Outstanding = 0;
    TBookmark GetBookmark() override {
        ++Outstanding;
        return TMemDataSet::GetBookmark();
    }
    void FreeBookmark(TBookmark B) override {
        --Outstanding;
        TMemDataSet::FreeBookmark(B);
    }
};

// MoveBy(2) from the first record makes Put start on record 3; the handler throws while the second
// row is being written.
TEST(GridFailures, AnEventExceptionReturnsToTheRecordAndReleasesTheBookmark) {
    testing::TMemoryEngine engine;
    TCountingDataSet ds(nullptr);
    Fill(ds, 3);
    ds.MoveBy(2);
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(&ds);
    grid.SetOnCustomiseRow([](TObject*, TColor&, TColor&) {
        if (THttpDBGrid::RowNumber() == 2) throw Exception("row two");
    });
    EXPECT_THROW(grid.Put(), Exception);
    // Put still returns to the starting record and frees its bookmark although the event threw.
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.Outstanding, 0);
    // The lines written so far stay written; the table is left open.
    EXPECT_EQ(engine.Out, kTable + kHeader + Row("x", 1));
    // With the handler cleared a full Put runs, and the counter must stay balanced afterwards too.
    grid.SetOnCustomiseRow(nullptr);
    grid.Put();
    EXPECT_EQ(ds.Outstanding, 0);
}

// The dataset is owned by another component; deleting it must clear the grid's pointer so the grid
// no longer refers to it.
TEST(GridDataSet, ForgetsADataSetOwnedElsewhereWhenItIsFreed) {
    TComponent owner(nullptr);
    auto* ds = new TMemDataSet(&owner);
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(ds);
    delete ds;
    EXPECT_EQ(grid.DataSet(), nullptr);
}

TEST(GridProperties, PublishedInOrderWithDefaults) {
    THttpDBGrid grid(nullptr);
    std::vector<std::string> names;
    for (const TPropInfo* p : THttpDBGrid::StaticClassInfo().Props()) names.emplace_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Align", "BackGround", "BGColor", "TextColor", "Title", "Header",
                                               "Style", "Content", "DataSet", "OnCustomiseRow",
                                               "OnCustomiseField"}));
    // Lists each property name, followed by "=" when it declares a default value.
    auto propsOf = [](const TClassInfo& c) {
        std::vector<std::string> out;
        for (const TPropInfo* p : c.Props()) out.push_back(std::string(p->Name) + (p->Default ? "=" : ""));
        return out;
    };
    EXPECT_EQ(propsOf(TGridStyle::StaticClassInfo()),
              (std::vector<std::string>{"Border=", "BorderWidth=", "CellPadding", "CellPaddingWidth=", "CellSpacing",
                                        "CellSpacingWidth="}));
    EXPECT_EQ(propsOf(TGridContent::StaticClassInfo()),
              (std::vector<std::string>{"MaxRows=", "StartRow=", "RecordNumber", "Reversed"}));
    EXPECT_EQ(propsOf(TGridTitle::StaticClassInfo()),
              (std::vector<std::string>{"VAlign", "Caption", "Bold", "Italic", "Underline"}));
    EXPECT_EQ(propsOf(TGridHeader::StaticClassInfo()),
              (std::vector<std::string>{"Align", "TextColor", "BGColor", "Size=", "Bold", "Italic", "Underline",
                                        "Visible="}));
    // Every declared default is the value the grid starts with.
    for (TPersistent* o : std::vector<TPersistent*>{&grid, &grid.Style(), &grid.Content(), &grid.Header()}) {
        // Each declared default must be the value a fresh object already holds.
        for (const TPropInfo* p : o->ClassInfo().Props()) {
            if (p->Default) {
                EXPECT_TRUE(p->IsDefault(*o)) << p->Name;
            }
        }
    }
}

// The style flags come from a second base class, not the first: the
// table's accessors reach them at that base's place in the object, so each
// flag written through the table is the one the class reads, and back.
TEST(GridProperties, StyleFlagsOfTheSecondBaseReadAndWriteThroughTheTable) {
    // A property name paired with the TTextStyleFlags reader for the same flag.
    struct Flag {
        const char* Name;
        bool (TTextStyleFlags::*Get)() const;
    };
    const Flag flags[] = {{"Bold", &TTextStyleFlags::Bold},
                          {"Italic", &TTextStyleFlags::Italic},
                          {"Underline", &TTextStyleFlags::Underline}};
    THttpDBGrid grid(nullptr);
    for (TPersistent* o : std::vector<TPersistent*>{&grid.Title(), &grid.Header()}) {
        // Title is converted to its TTextStyleFlags base explicitly and Header implicitly; either
        // way the reference is that base's part of the object.
        TTextStyleFlags& style = o == &grid.Title() ? static_cast<TTextStyleFlags&>(grid.Title()) : grid.Header();
        for (const Flag& f : flags) {
            const TPropInfo* p = o->ClassInfo().FindProp(f.Name);
            ASSERT_NE(p, nullptr) << f.Name;
            // Setting one flag through the property table must make exactly that flag read true
            // through the base and the others false, then read back true and false through the
            // table.
            p->Set(*o, true);
            for (const Flag& g : flags) EXPECT_EQ((style.*g.Get)(), &g == &f) << f.Name << " set, " << g.Name;
            EXPECT_EQ(p->Get(*o), TPropValue(true)) << f.Name;
            p->Set(*o, false);
            EXPECT_EQ(p->Get(*o), TPropValue(false)) << f.Name;
        }
    }
    // Writing the flags left the title's caption and the header's alignment at their defaults.
    EXPECT_TRUE(grid.Title().Caption().empty());
    EXPECT_EQ(grid.Header().Align(), haDefault);
}

// SetContent copies the given object: changing the local one afterwards does not reach the grid.
TEST(GridProperties, SubObjectWritersCopy) {
    THttpDBGrid grid(nullptr);
    TGridContent content;
    content.SetMaxRows(7);
    content.SetReversed(true);
    grid.SetContent(content);
    content.SetMaxRows(9);
    EXPECT_EQ(grid.Content().MaxRows(), 7);
    EXPECT_TRUE(grid.Content().Reversed());
}

}  // namespace
}  // namespace calvane
