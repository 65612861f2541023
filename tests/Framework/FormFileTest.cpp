// JSON form files: reading, writing only non-default values, event binding
// by name, the order of name and properties, Loaded, and clear errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <unistd.h>

#include <calvane/Framework/FormImage.h>

#include "TestComponents.h"
#include "Utf8Scope.h"

using namespace calvane;
using namespace calvane_test;

namespace {

const std::string kShop = std::string(CALVANE_TEST_DATA) + "/Framework/shop.json";

// What writing the shop form gives: defaults (Count 0, Face "Arial",
// WindowState, Visible) are gone; Limit has no default and stays.
const char* const kShopWritten = R"({
  "class": "TTestForm",
  "name": "ShopForm",
  "properties": {
    "Caption": "Shop"
  },
  "components": [
    {
      "class": "TTestWidget",
      "name": "Grid",
      "properties": {
        "Active": true,
        "Limit": 100,
        "Caption": "Grid",
        "Align": "alClient",
        "Lines": [
          "a=1",
          "b=2"
        ],
        "Font": {
          "Size": 12,
          "OnChange": "FontChanged"
        },
        "OnClick": "GridClick"
      },
      "components": [
        {
          "class": "TTestWidget",
          "name": "Cell",
          "properties": {
            "Limit": 100,
            "Caption": "Total"
          }
        }
      ]
    },
    {
      "class": "TTestWatcher",
      "name": "Watcher"
    }
  ]
}
)";

class FormFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestClasses();
        Journal().clear();
        RegisterHandler<TNotifyEvent>("GridClick", [this](TObject* Sender) { Clicked = Sender; });
        RegisterHandler<TNotifyEvent>("FontChanged", [this](TObject*) { ++FontChanges; });
        RegisterHandler<std::function<void()>>("WrongType", [] {});
    }
    void TearDown() override { UnregisterAllHandlers(); }

    TObject* Clicked = nullptr;
    int FontChanges = 0;
};

TEST_F(FormFileTest, ReadsComponentsPropertiesAndEvents) {
    TTestForm form(nullptr);
    ReadFormFile(form, kShop);
    EXPECT_EQ(form.Name(), "ShopForm");
    EXPECT_EQ(form.Caption(), "Shop");
    auto* grid = dynamic_cast<TTestWidget*>(form.FindComponent("Grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->Active());
    EXPECT_EQ(grid->Align(), alClient);
    EXPECT_EQ(grid->Lines().Values("b"), "2");
    EXPECT_EQ(grid->Font().Size(), 12);
    ASSERT_EQ(grid->ComponentCount(), 1);
    EXPECT_EQ(grid->Components(0)->Name(), "Cell");
    ASSERT_TRUE(static_cast<bool>(grid->OnClick()));
    grid->OnClick()(grid);
    EXPECT_EQ(Clicked, grid);
    ASSERT_TRUE(static_cast<bool>(grid->Font().OnChange()));
    grid->Font().OnChange()(grid);
    EXPECT_EQ(FontChanges, 1);
}

TEST_F(FormFileTest, RoundTripStoresOnlyNonDefaultValues) {
    TTestForm form(nullptr);
    ReadFormFile(form, kShop);
    const std::string written = WriteFormText(form);
    EXPECT_EQ(written, kShopWritten);

    // What was written reads back to the same form.
    TTestForm again(nullptr);
    ReadFormText(again, written, "written.json");
    EXPECT_EQ(WriteFormText(again), written);
}

}  // namespace

// The shop form file, compiled into this test program by the build
// (calvane_embed_form in tests/CMakeLists.txt).
extern const calvane::TFormImage ShopFormImage;

namespace {

TEST_F(FormFileTest, ImageCompiledByTheBuildReadsAsItsFile) {
    TTestForm fromFile(nullptr);
    ReadFormFile(fromFile, kShop);
    TTestForm fromImage(nullptr);
    ReadFormImage(fromImage, ShopFormImage);
    EXPECT_EQ(WriteFormText(fromImage), WriteFormText(fromFile));
    // The handlers are bound as from the file.
    auto* grid = dynamic_cast<TTestWidget*>(fromImage.FindComponent("Grid"));
    ASSERT_NE(grid, nullptr);
    grid->OnClick()(grid);
    EXPECT_EQ(Clicked, grid);
    grid->Font().OnChange()(grid);
    EXPECT_EQ(FontChanges, 1);
    // And through the application, as a form of its own.
    std::unique_ptr<TForm> form(Application.CreateFormFromImage(ShopFormImage));
    EXPECT_EQ(WriteFormText(*form), WriteFormText(fromFile));
    // Its generated source checked it when it was compiled, so it is read
    // without checking it again.
    EXPECT_TRUE(ShopFormImage.CheckedAtBuild);
    // A damaged image is refused with the file's name.
    const unsigned char junk[] = {0xc1, 0x00};
    TTestForm bad(nullptr);
    EXPECT_THROW(ReadFormImage(bad, {junk, sizeof junk, "shop.json"}), Exception);
}

TEST_F(FormFileTest, WriteFormFileAndReadItBack) {
    char dir[] = "/tmp/calvane-formXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/form.json";
    TTestForm form(nullptr);
    form.SetName("Built");
    auto* w = new TTestWidget(&form);
    w->SetName("W");
    w->SetCount(-5);
    WriteFormFile(form, file);
    TTestForm back(nullptr);
    ReadFormFile(back, file);
    auto* wb = dynamic_cast<TTestWidget*>(back.FindComponent("W"));
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(wb->Count(), -5);
    std::remove(file.c_str());
    rmdir(dir);
}

TEST_F(FormFileTest, NameIsAppliedBeforeStoredProperties) {
    // The widget's caption follows its name when renamed; a stored caption
    // must win over that, and without one the caption is the name.
    TTestForm form(nullptr);
    ReadFormText(form, R"({"class": "TTestForm", "name": "F", "components": [
        {"class": "TTestWidget", "name": "Total", "properties": {"Caption": "Sum"}},
        {"class": "TTestWidget", "name": "Plain"}]})",
                 "names.json");
    EXPECT_EQ(dynamic_cast<TTestWidget&>(*form.FindComponent("Total")).Caption(), "Sum");
    EXPECT_EQ(dynamic_cast<TTestWidget&>(*form.FindComponent("Plain")).Caption(), "Plain");
    // Reading names a new component without searching its siblings again;
    // a later rename is checked as ever.
    EXPECT_THROW(form.FindComponent("Plain")->SetName("TOTAL"), Exception);
}

TEST_F(FormFileTest, LoadedRunsOnceOnEveryComponentAfterAllWasRead) {
    TTestForm form(nullptr);
    ReadFormFile(form, kShop);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"loaded:ShopForm", "loaded:Grid", "loaded:Cell"}));
    auto* cell = dynamic_cast<TTestWidget*>(form.FindComponent("Grid")->FindComponent("Cell"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->LoadedCount(), 1);
    EXPECT_TRUE(cell->LoadingInLoaded());
    EXPECT_FALSE(cell->Loading());
    EXPECT_FALSE(form.FindComponent("Watcher")->Loading());
    EXPECT_FALSE(form.Loading());
}

TEST_F(FormFileTest, ApplicationCreatesTheFormClassTheFileNames) {
    std::unique_ptr<TForm> form(Application.CreateFormFromFile(kShop));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ClassName(), "TTestForm");
    EXPECT_NE(dynamic_cast<TTestForm*>(form.get()), nullptr);
    EXPECT_EQ(form->Owner(), &Application);
    EXPECT_NE(form->FindComponent("Grid"), nullptr);
}

TEST_F(FormFileTest, StoredPropertiesApplyToComponentsBuiltInCode) {
    // A form class that creates its components as typed fields; the file
    // only stores their changed values.
    TFixedForm form(nullptr);
    ReadFormText(form, R"({"class": "TFixedForm", "name": "Fixed", "components": [
        {"class": "TTestWidget", "name": "Widget", "properties": {"Active": true}}]})",
                 "fixed.json");
    ASSERT_EQ(form.ComponentCount(), 1);
    EXPECT_TRUE(form.Widget->Active());
    EXPECT_EQ(form.Widget->Count(), 7);
    EXPECT_EQ(form.Widget->LoadedCount(), 1);
}

// Components of the bad forms: a form F holding one widget W.
std::string WithWidget(const std::string& Props) {
    return R"({"class": "TTestForm", "name": "F", "components": [
        {"class": "TTestWidget", "name": "W", "properties": )" +
           Props + "}]}";
}

TEST_F(FormFileTest, MalformedFormsRaiseExceptionNamingFileComponentAndProperty) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {R"({"class": "TTestForm", "name": "F", "components": [{"class": "TNoSuch", "name": "X"}]})",
         {"component X", "TNoSuch"}},
        {WithWidget(R"({"Colour": 1})"), {"component W", "property Colour"}},
        {WithWidget(R"({"Count": "3"})"), {"component W", "property Count", "integer"}},
        {WithWidget(R"({"Count": 1.5})"), {"component W", "property Count"}},
        {WithWidget(R"({"Count": 5000000000})"), {"component W", "property Count"}},
        {WithWidget(R"({"Active": 1})"), {"component W", "property Active", "Boolean"}},
        {WithWidget(R"({"Align": 2})"), {"component W", "property Align"}},
        {WithWidget(R"({"Align": "alLeft"})"), {"component W", "property Align", "alLeft"}},
        {WithWidget(R"({"Lines": ["a", 1]})"), {"component W", "property Lines"}},
        {WithWidget(R"({"Font": "Arial"})"), {"component W", "property Font"}},
        {WithWidget(R"({"Font": {"Colour": "red"}})"), {"component W", "property Font.Colour"}},
        // Text that a Windows-1252 program cannot hold.
        {WithWidget(R"({"Caption": "\u4e2d"})"), {"component W", "property Caption", "Windows-1252"}},
        {WithWidget(R"({"Lines": ["ok", "\u20ac\u0080"]})"), {"component W", "property Lines", "Windows-1252"}},
        {WithWidget(R"({"Font": {"Face": "\ud83d\ude00"}})"), {"component W", "property Font.Face"}},
        {WithWidget(R"({"OnClick": "Nope"})"), {"component W", "property OnClick", "Nope"}},
        {WithWidget(R"({"OnClick": "WrongType"})"), {"component W", "property OnClick", "WrongType"}},
        {WithWidget(R"({"OnClick": 3})"), {"component W", "property OnClick"}},
        {WithWidget(R"(["Active"])"), {"component W"}},
        {R"({"class": "TTestForm", "name": "F", "properties": {"Colour": 1}})", {"component F", "property Colour"}},
        {R"({"class": "TTestForm", "name": "F", "components": [{"class": "TTestWidget", "name": 5}]})", {}},
        {R"({"class": "TTestForm", "name": "F", "components": [{"class": "TTestWidget", "name": "W", "propertes": {}}]})",
         {"component W", "propertes"}},
        {R"({"class": "TTestForm", "name": "F", "components": [{"class": "TTestWidget", "name": "W"},
            {"class": "TTestWidget", "name": "w"}]})",
         {"component w"}},
        // A new component whose rename passes the inherited one another
        // name than the file gives: that name is checked among its siblings.
        {R"({"class": "TTestForm", "name": "F", "components": [{"class": "TTestWidget", "name": "W"},
            {"class": "TTrimmedName", "name": " W "}]})",
         {"component  W ", "named W already exists"}},
        {R"({"class": "TTestForm", "name": "F", "components": {"class": "TTestWidget"}})", {"components"}},
        {R"({"class": "TTestWidget", "name": "F"})", {"TTestWidget"}},
        {R"({"class": "TTestForm", "name": ["F"]})", {}},
        {R"({"class": "TTestForm", "name": "F")", {}},
        {R"([1, 2])", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        TTestForm form(nullptr);
        std::string msg;
        try {
            ReadFormText(form, c.first, "bad.json");
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            msg = e.what();
            EXPECT_EQ(msg.rfind("bad.json: ", 0), 0u) << msg;
            for (const std::string& part : c.second) EXPECT_NE(msg.find(part), std::string::npos) << msg;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a calvane::Exception: " << e.what();
        }
        // The same file compiled into an image fails the same way: at
        // compile time when it is no form file, else when it is read.
        try {
            const std::string image = CompileFormText(c.first, "bad.json");
            TTestForm again(nullptr);
            ReadFormImage(again, {reinterpret_cast<const unsigned char*>(image.data()), image.size(), "bad.json"});
            ADD_FAILURE() << "no exception from the image";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), msg);
        }
    }
}

// Reads Json both ways: as a form file and as the image compiled from it.
std::pair<std::string, std::string> FileAndImage(const std::string& Json) {
    TTestForm fromFile(nullptr);
    ReadFormText(fromFile, Json, "form.json");
    const std::string image = CompileFormText(Json, "form.json");
    TTestForm fromImage(nullptr);
    ReadFormImage(fromImage, {reinterpret_cast<const unsigned char*>(image.data()), image.size(), "form.json"});
    return {WriteFormText(fromFile), WriteFormText(fromImage)};
}

TEST_F(FormFileTest, ImagesReadAsTheirFilesForEveryKindOfValue) {
    const std::string cases[] = {
        R"({"class": "TTestForm"})",
        R"({"name": "F", "properties": {}, "components": []})",
        WithWidget(R"({"Count": -2147483648, "Limit": 2147483647, "Active": false})"),
        WithWidget(R"({"Caption": "caf\u00e9 \"q\" \\ \n", "Lines": [], "Font": {}})"),
        WithWidget(R"({"Lines": ["", "x=1", "\u00ff"], "Align": "alClient", "Font": {"Size": 0, "Face": ""}})"),
        WithWidget(R"({"Caption": "first", "Caption": "last", "OnClick": "GridClick"})"),
        R"({"class": "TTestForm", "name": "F", "components": [
            {"class": "TTestWidget", "name": "A", "components": [
                {"class": "TTestWidget", "name": "B", "properties": {"Count": 3},
                 "components": [{"class": "TTestWatcher", "name": "C"}]}]},
            {"class": "TTestWidget", "properties": {"Caption": "unnamed"}}]})",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        const auto [file, image] = FileAndImage(c);
        EXPECT_EQ(image, file);
    }
}

// The whole-image check is a constant expression, as the generated sources
// use it: an empty top object passes, the same cut short or a top value of
// another kind does not.
constexpr unsigned char kEmptyTop[] = {'C', 'F', 'I', '1', 'o', 0, 0, 0, 0, 0, 0, 0, 0};
constexpr unsigned char kNullTop[] = {'C', 'F', 'I', '1', 'n'};
static_assert(FormImageIsWhole(kEmptyTop, sizeof kEmptyTop));
static_assert(!FormImageIsWhole(kEmptyTop, sizeof kEmptyTop - 1));
static_assert(!FormImageIsWhole(kNullTop, sizeof kNullTop));

// An image is checked whole before it is read: a damaged one is refused
// with the file's name and never read past its end (the sanitizer runs
// catch a read outside it).
TEST_F(FormFileTest, DamagedImagesAreRefusedBeforeReading) {
    std::ifstream in(kShop, std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string image = CompileFormText(json, "shop.json");
    auto read = [](const std::string& Bytes) {
        TTestForm form(nullptr);
        ReadFormImage(form, {reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(), "shop.json"});
    };
    ASSERT_NO_THROW(read(image));
    auto refused = [&](const std::string& Bytes) {
        try {
            read(Bytes);
        } catch (const Exception& e) {
            return std::string(e.what()) == "shop.json: not a valid form image";
        }
        return false;
    };
    for (size_t n = 0; n < image.size(); ++n) EXPECT_TRUE(refused(image.substr(0, n))) << n << " bytes";
    EXPECT_TRUE(refused(image + 'n'));
    EXPECT_TRUE(refused("CFI2" + image.substr(4)));
    // Every byte of the top object's count and size raised by one.
    for (size_t i = 5; i < 13; ++i) {
        std::string bent = image;
        bent[i] = static_cast<char>(bent[i] + 1);
        EXPECT_TRUE(refused(bent)) << "byte " << i;
    }
    // Containers nest at most as deep as a form file may: a top object
    // whose "components" is an array of arrays, Depth levels in all.
    auto nested = [](int Depth) {
        TFormImageWriter out;
        const size_t top = out.BeginObject();
        out.Key("components");
        std::vector<size_t> open;
        for (int i = 1; i < Depth; ++i) open.push_back(out.BeginArray());
        for (size_t i = open.size(); i-- > 0;) out.End(open[i], i + 1 == open.size() ? 0 : 1);
        out.End(top, 1);
        return out.Image();
    };
    EXPECT_TRUE(refused(nested(101)));
    // A whole image whose top value is not an object.
    auto topValue = [](auto Write) {
        TFormImageWriter out;
        Write(out);
        return out.Image();
    };
    EXPECT_TRUE(refused("CFI1n"));
    EXPECT_TRUE(refused(topValue([](TFormImageWriter& o) { o.Text("x"); })));
    EXPECT_TRUE(refused(topValue([](TFormImageWriter& o) { o.UInt(7); })));
    EXPECT_TRUE(refused(topValue([](TFormImageWriter& o) { o.End(o.BeginArray(), 0); })));
    // Bytes that are not UTF-8 in a value the message shows are replaced,
    // not raised as the JSON library's exception.
    try {
        read(topValue([](TFormImageWriter& o) {
            const size_t top = o.BeginObject();
            o.Key("properties");
            o.Text("\xff");
            o.End(top, 1);
        }));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("properties must be an object"), std::string::npos) << e.what();
    }
    try {
        read(nested(100));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("a component must be an object"), std::string::npos) << e.what();
    }
}

// Form files are UTF-8; a Windows-1252 program's text is converted on the
// way in and out, a UTF-8 program's passes as it is.
TEST_F(FormFileTest, TextIsConvertedBetweenTheProgramAndTheFile) {
    const std::string file = WithWidget(R"({"Caption": "Zo\u00eb \u20ac", "Lines": ["caf\u00e9", "\u0178"],
                                            "Font": {"Face": "\u00c6"}})");
    struct Mode {
        bool Utf8;
        std::string Caption, Line0, Line1, Face;
    };
    const Mode modes[] = {
        {false, "Zo\xEB \x80", "caf\xE9", "\x9F", "\xC6"},
        {true, "Zo\xC3\xAB \xE2\x82\xAC", "caf\xC3\xA9", "\xC5\xB8", "\xC3\x86"},
    };
    struct Reset {
        ~Reset() { SetUtf8Text(false); }
    } reset;
    for (const Mode& m : modes) {
        SetUtf8Text(m.Utf8);
        TTestForm form(nullptr);
        ReadFormText(form, file, "text.json");
        auto* w = dynamic_cast<TTestWidget*>(form.FindComponent("W"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Caption(), m.Caption) << m.Utf8;
        ASSERT_EQ(w->Lines().Count(), 2);
        EXPECT_EQ(w->Lines()[0], m.Line0) << m.Utf8;
        EXPECT_EQ(w->Lines()[1], m.Line1) << m.Utf8;
        EXPECT_EQ(w->Font().Face(), m.Face) << m.Utf8;
        // Written back as the same UTF-8, whichever the program's text.
        const std::string written = WriteFormText(form);
        EXPECT_NE(written.find("\"Zo\xC3\xAB \xE2\x82\xAC\""), std::string::npos) << written;
        EXPECT_NE(written.find("\"\xC3\x86\""), std::string::npos) << written;
        const std::string image = CompileFormText(file, "text.json");
        TTestForm fromImage(nullptr);
        ReadFormImage(fromImage, {reinterpret_cast<const unsigned char*>(image.data()), image.size(), "text.json"});
        EXPECT_EQ(WriteFormText(fromImage), written);
    }
    SetUtf8Text(false);
    // Every Windows-1252 byte is written and reads back.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    TTestForm form(nullptr);
    auto* w = new TTestWidget(&form);
    w->SetName("W");
    w->SetCaption(all);
    TTestForm back(nullptr);
    ReadFormText(back, WriteFormText(form), "all.json");
    EXPECT_EQ(dynamic_cast<TTestWidget*>(back.FindComponent("W"))->Caption(), all);
}

TEST_F(FormFileTest, Utf8ProgramRefusesToWriteTextThatIsNotUtf8) {
    TUtf8Scope utf8;
    char dir[] = "/tmp/calvane-formXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/form.json";
    { std::ofstream(file) << "kept"; }
    TTestForm form(nullptr);
    form.SetName("F");
    auto* w = new TTestWidget(&form);
    w->SetName("W");
    w->Font().SetFace("Caf\xE9");  // Windows-1252 bytes in a UTF-8 program
    try {
        WriteFormFile(form, file);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), file + ": component W: property Font.Face: the text is not valid UTF-8");
    }
    std::ifstream in(file);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "kept");
    EXPECT_THROW(WriteFormText(form), Exception);
    std::remove(file.c_str());
    rmdir(dir);
}

// Reading, writing and freeing components and quoting a wrong value in a
// message all recurse as deep as the file nests; a deep file is refused
// before any of that runs, instead of exhausting the stack.
TEST_F(FormFileTest, DeeplyNestedFilesAreRefusedWithAnException) {
    auto nested = [](const std::string& Open, const std::string& Inner, const std::string& Close, int Depth) {
        std::string s;
        for (int i = 0; i < Depth; ++i) s += Open;
        s += Inner;
        for (int i = 0; i < Depth; ++i) s += Close;
        return s;
    };
    // The caption's arrays start at the fifth level: 96 of them reach the
    // hundredth, the deepest allowed, and the value is refused for its type.
    auto caption = [&](int Depth) { return WithWidget(R"({"Caption": )" + nested("[", "", "]", Depth) + "}"); };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {caption(96), "property Caption"},
        {caption(97), "nested deeper than 100 levels"},
        {caption(200000), "nested deeper than 100 levels"},
        {R"({"class": "TTestForm", "name": "F", "components": )" +
             nested(R"([{"class": "TTestWidget", "components": )", "[]", "}]", 20000) + "}",
         "nested deeper than 100 levels"},
    };
    for (const auto& c : cases) {
        TTestForm form(nullptr);
        try {
            ReadFormText(form, c.first, "deep.json");
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.second), std::string::npos) << e.what();
        }
    }
}

TEST_F(FormFileTest, ReadingAFileNamesItsPathInErrors) {
    char name[] = "/tmp/calvane-badformXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string json = WithWidget(R"({"Count": true})");
    ASSERT_EQ(write(fd, json.data(), json.size()), static_cast<ssize_t>(json.size()));
    close(fd);
    TTestForm form(nullptr);
    try {
        ReadFormFile(form, name);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind(std::string(name) + ": component W: property Count", 0), 0u)
            << e.what();
    }
    std::remove(name);
    EXPECT_THROW(ReadFormFile(form, name), Exception);
}

TEST_F(FormFileTest, ComponentOfAnotherClassUnderACodeBuiltNameIsAnError) {
    TFixedForm form(nullptr);
    try {
        ReadFormText(form, R"({"class": "TFixedForm", "name": "Fixed", "components": [
            {"class": "TTestWatcher", "name": "Widget"}]})",
                     "clash.json");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("clash.json: component Widget"), std::string::npos) << e.what();
    }
}

}  // namespace
