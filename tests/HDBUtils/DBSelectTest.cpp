// The data-bound list's exact lines against the in-memory dataset.
#include <string>

#include <gtest/gtest.h>

#include <calvane/HDBUtils/HDBUtils.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

// kStart and kEnd are the opening and closing tag lines that every Put of a list named List1
// writes, each ended by CR LF; the tests join them with Option lines to spell out the exact
// expected output.
const std::string kStart = "<SELECT NAME=\"List1\">\r\n";
const std::string kEnd = "</SELECT>\r\n";
// Option builds one option line whose value and shown text are both V, with Marks put before the
// closing bracket, e.g. Option("C", " SELECTED") gives <OPTION VALUE="C" SELECTED>C</OPTION> and
// CR LF; it only fits values that need no escaping.
std::string Option(const std::string& V, const std::string& Marks = "") {
    return "<OPTION VALUE=\"" + V + "\"" + Marks + ">" + V + "</OPTION>\r\n";
}

// Fixture opens the dataset before it binds the source and the list. Records get IDs in append
// order, so {"A", "B"} yields (1, "A") and (2, "B"). DataField is given as "code" while the field
// is "CODE", and the tests still expect the values, so the name matches in any case.
struct Fixture {
    TMemDataSet ds{nullptr};
    TDataSource source{nullptr};
    THttpDBSelect list{nullptr};
    explicit Fixture(std::vector<TFieldValue> Codes) {
        ds.SetName("Codes");
        ds.AddFieldDef("ID", ftInteger);
        ds.AddFieldDef("CODE", ftString, 10);
        int id = 0;
        for (auto& c : Codes) ds.AppendRecord({++id, c});
        ds.Open();
        source.SetName("DataSource1");
        source.SetDataSet(&ds);
        list.SetName("List1");
        list.SetDataSource(&source);
        list.SetDataField("code");
    }
};

TEST(DBSelect, StaticOptionsThenOnePerRecord) {
    testing::TMemoryEngine engine;
    Fixture f({"A", "B"});
    TStringList items;
    items.Add("(none)");
    f.list.SetItems(items);
    // Moving to the last record before Put still writes both records, and RecNo is 2 afterwards,
    // so Put leaves the dataset's position as it found it.
    f.ds.Last();
    f.list.Put();
    EXPECT_EQ(engine.Out, kStart + Option("(none)") + Option("A") + Option("B") + kEnd);
    EXPECT_EQ(f.ds.RecNo(), 2);
}

TEST(DBSelect, NullGivesAnEmptyOptionAndDuplicatesStay) {
    testing::TMemoryEngine engine;
    // The nullptr entry gives a null CODE, which is written as an empty option; the two "A"
    // records each keep their own option.
    Fixture f({"A", nullptr, "A"});
    f.list.Put();
    // The empty value equals the empty Selection, so it is marked.
    EXPECT_EQ(engine.Out, kStart + Option("A") + Option("", " SELECTED") + Option("A") + kEnd);
}

TEST(DBSelect, EmptyDataSetAndUnknownFieldWriteOnlyStaticOptions) {
    testing::TMemoryEngine engine;
    Fixture f({});
    TStringList items;
    items.Add("x");
    f.list.SetItems(items);
    f.list.Put();
    // Both lists write to the same engine, so the expected text is the two lists one after the
    // other; g has no static items.
    Fixture g({"A"});
    // An unknown field name raises nothing and simply adds no record options.
    g.list.SetDataField("nosuch");
    g.list.Put();
    EXPECT_EQ(engine.Out, kStart + Option("x") + kEnd + kStart + kEnd);
}

TEST(DBSelect, SelectionAndRememberedValuesCompareTheRawValue) {
    // The submitted form data is URL-encoded, so List1 arrives as A&B; with AutoRemember on, that
    // value marks the option whose raw value is A&B, although the output writes it as &#38;.
    testing::TMemoryEngine engine("List1=A%26B");
    Fixture f({"A&B", "C"});
    f.list.SetAutoRemember(true);
    f.list.Put();
    // The value is written as text, and still recognised as the one submitted.
    EXPECT_EQ(engine.Out, kStart + "<OPTION VALUE=\"A&#38;B\" SELECTED>A&#38;B</OPTION>\r\n" + Option("C") + kEnd);
    // Clearing FormData drops the remembered value, so only Selection decides the mark; the
    // lower-case "c" still marks "C".
    engine.Out.clear();
    engine.FormData.clear();
    f.list.SetSelection("c");
    f.list.Put();
    EXPECT_EQ(engine.Out, kStart + "<OPTION VALUE=\"A&#38;B\">A&#38;B</OPTION>\r\n" + Option("C", " SELECTED") + kEnd);
}

TEST(DBSelect, MarkupInDataIsTextButTheEventsTextIsItsOwn) {
    testing::TMemoryEngine engine;
    Fixture f({"<b>", "z"});
    // The handler gets the shown text by reference, with two flags and a string it leaves alone;
    // only the text for "z" is replaced. The data text "<b>" is escaped, but the replaced text is
    // written as it stands, and the value stays "z".
    f.list.SetOnCustomiseOption([](std::string& Shown, bool&, bool&, std::string&) {
        if (Shown == "z") Shown = "<I>z</I>";
    });
    f.list.Put();
    EXPECT_EQ(engine.Out, kStart + "<OPTION VALUE=\"&#60;b&#62;\">&#60;b&#62;</OPTION>\r\n" +
                              "<OPTION VALUE=\"z\"><I>z</I></OPTION>\r\n" + kEnd);
}

TEST(DBSelect, FieldTextFollowsTheDisplayFormat) {
    testing::TMemoryEngine engine;
    Fixture f({"A"});
    f.list.SetDataField("id");
    // The display format "000" turns ID 1 into "001", used both as the value and as the shown
    // text.
    f.ds.FieldByName("ID")->SetDisplayFormat("000");
    // PutAs writes under "Other" for this call only; VariableName stays "List1".
    f.list.PutAs("Other");
    EXPECT_EQ(engine.Out, "<SELECT NAME=\"Other\">\r\n" + Option("001") + kEnd);
    EXPECT_EQ(f.list.VariableName(), "List1");
}

TEST(DBSelect, TheHighestIndexWinsAmongFieldsOfOneName) {
    testing::TMemoryEngine engine;
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("code", ftString, 5);
    ds.AddFieldDef("CODE", ftString, 5);
    ds.AppendRecord({"first", "second"});
    ds.Open();
    // Field 1 is hidden and is still chosen: among fields matching "Code" in any case, the one
    // with the highest index wins.
    ds.Fields(1)->SetVisible(false);
    TDataSource source(nullptr);
    source.SetDataSet(&ds);
    THttpDBSelect list(nullptr);
    list.SetName("List1");
    list.SetDataSource(&source);
    list.SetDataField("Code");
    list.Put();
    EXPECT_EQ(engine.Out, kStart + Option("second") + kEnd);
}

TEST(DBSelect, FailuresNameTheRightComponent) {
    THttpDBSelect list(nullptr);
    list.SetName("List1");
    // message runs Put and returns the exception text, or "no exception" if nothing is thrown.
    auto message = [&] {
        try {
            list.Put();
        } catch (const Exception& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // The checks come in order: engine, then data source, then dataset. Each message is prefixed
    // with the name of the component that lacks the link, and nothing is written before the
    // failure.
    EXPECT_EQ(message(), "List1: No CurrentHttpEngine Assigned");
    testing::TMemoryEngine engine;
    EXPECT_EQ(message(), "List1: No datasource Assigned");
    TDataSource source(nullptr);
    source.SetName("DataSource1");
    list.SetDataSource(&source);
    EXPECT_EQ(message(), "DataSource1: No dataset Assigned");
    EXPECT_EQ(engine.Out, "");
}

TEST(DBSelect, ForgetsSourcesAndDataSetsOwnedElsewhere) {
    TComponent owner(nullptr);
    auto* source = new TDataSource(&owner);
    auto* ds = new TMemDataSet(&owner);
    source->SetDataSet(ds);
    THttpDBSelect list(nullptr);
    list.SetDataSource(source);
    // Deleting the dataset clears the source's link to it, and deleting the source clears the
    // list's, so neither keeps a pointer to a deleted object.
    delete ds;
    EXPECT_EQ(source->DataSet(), nullptr);
    delete source;
    EXPECT_EQ(list.GetDataSource(), nullptr);
}

TEST(DBSelect, PublishedPropertiesFollowTheSelectionLists) {
    std::vector<std::string> names;
    // The list publishes THttpSelect's properties in that class's order, then adds DataField and
    // DataSource.
    for (const TPropInfo* p : THttpDBSelect::StaticClassInfo().Props()) names.emplace_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"AutoRemember", "Items", "MultipleChoice", "VariableName", "Selection",
                                               "NumberShown", "Width", "Height", "Units", "OnCustomiseOption",
                                               "DataField", "DataSource"}));
}

// A form file places the grid, the list, their data source and dataset,
// and binds them by name, whatever order the file lists them in.
TEST(DBFormFile, ReferencesResolveByNameAndWriteBack) {
    // Initialization must run before the read so the reader can create these classes by name.
    HDBUtilsUnit::Initialization();
    TForm form(nullptr);
    // Grid and List refer to Source and Rows before those are listed, and Source names "rows" in
    // lower case, yet all of them resolve.
    ReadFormText(form, R"({"class": "TForm", "name": "Shop", "components": [
        {"class": "THttpDBGrid", "name": "Grid", "properties": {"DataSet": "Rows",
            "Content": {"MaxRows": 5, "RecordNumber": true}, "Header": {"Size": "fsSize2"}}},
        {"class": "THttpDBSelect", "name": "List", "properties": {"DataSource": "Source", "DataField": "CODE"}},
        {"class": "TDataSource", "name": "Source", "properties": {"DataSet": "rows"}},
        {"class": "TMemDataSet", "name": "Rows"}]})",
                 "shop.json");
    auto* grid = static_cast<THttpDBGrid*>(form.FindComponent("Grid"));
    auto* list = static_cast<THttpDBSelect*>(form.FindComponent("List"));
    auto* rows = form.FindComponent("Rows");
    EXPECT_EQ(grid->DataSet(), rows);
    EXPECT_EQ(list->GetDataSource(), form.FindComponent("Source"));
    EXPECT_EQ(list->GetDataSource()->DataSet(), rows);
    EXPECT_EQ(grid->Content().MaxRows(), 5);
    // The written text uses the dataset's own name "Rows", not the "rows" spelling that was read.
    const std::string text = WriteFormText(form);
    EXPECT_NE(text.find("\"DataSet\": \"Rows\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"DataSource\": \"Source\""), std::string::npos) << text;

    TForm wrong(nullptr);
    // A reference to a name that no component has makes the read throw.
    EXPECT_THROW(ReadFormText(wrong, R"({"components": [{"class": "THttpDBGrid", "name": "G",
        "properties": {"DataSet": "Nobody"}}]})", "bad.json"),
                 Exception);
    TForm notADataSet(nullptr);
    try {
        ReadFormText(notADataSet, R"({"components": [{"class": "TDataSource", "name": "S"},
            {"class": "THttpDBGrid", "name": "G", "properties": {"DataSet": "S"}}]})",
                     "bad.json");
        FAIL();
    } catch (const Exception& e) {
        // The message gives the file, the component, the property and the actual class of the
        // named component.
        EXPECT_STREQ(e.what(), "bad.json: component G: property DataSet: S is a TDataSource, not a TDataSet");
    }
}

}  // namespace
}  // namespace calvane
