/*
 * Tests the HUtils form components: how the VariableName of THttpInput and THttpSelect follows
 * component renames, each class's own published properties with their defaults, and class
 * registration. A form file is read into a form, rendered through an in-memory engine with event
 * handlers registered by name, and written back to text that must read back the same. The FormFile
 * suite registers its handlers once before its tests, then unregisters them and finalises the unit
 * after all of them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <calvane/HUtils/HUtils.h>
#include <calvane/HttpReg/HttpReg.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

// Both form components follow their component name by the same rule.
template <class T>
class VariableNameFollowing : public ::testing::Test {};
using FormComponents = ::testing::Types<THttpInput, THttpSelect>;
// Each typed test runs once for each class in FormComponents.
TYPED_TEST_SUITE(VariableNameFollowing, FormComponents);

TYPED_TEST(VariableNameFollowing, FollowsRenamesUntilChanged) {
    TypeParam c(nullptr);
    c.SetName("Edit1");
    EXPECT_EQ(c.VariableName(), "Edit1");
    c.SetName("Customer");
    EXPECT_EQ(c.VariableName(), "Customer");
    // A VariableName that differs from the component name only in letter case keeps following
    // renames.
    c.SetVariableName("CUSTOMER");  // the same name in other letters still follows
    c.SetName("Client");
    EXPECT_EQ(c.VariableName(), "Client");
    // A truly different VariableName stops the following, so the later rename leaves "cust".
    c.SetVariableName("cust");
    c.SetName("Other");
    EXPECT_EQ(c.VariableName(), "cust");
}

TYPED_TEST(VariableNameFollowing, EmptyNameFollowsOnlyInTheDesigner) {
    TypeParam c(nullptr);
    c.SetName("A");
    // An empty VariableName stays empty through renames until designing is turned on, when the
    // next rename fills it.
    c.SetVariableName("");
    c.SetName("B");
    EXPECT_EQ(c.VariableName(), "");
    c.SetDesigning(true);
    c.SetName("C");
    EXPECT_EQ(c.VariableName(), "C");
}

// A published property as the form file sees it: its name, and its declared
// default after "=" when it has one (a property without one is always stored).
std::string Published(const TPropInfo& p) {
    const std::string name(p.Name);
    // A property with no default is given by its name alone. An int64 default is added in decimal,
    // and a string-list default as "=[]". Any other kind shows "=?", so the comparison fails
    // visibly.
    if (!p.Default) return name;
    const TPropValue d = *p.Default;
    if (const auto* i = std::get_if<int64_t>(&d)) return name + "=" + std::to_string(*i);
    if (std::holds_alternative<std::vector<std::string>>(d)) return name + "=[]";
    return name + "=?";
}

TEST(PropertyTables, PublishedOrderAndDefaults) {
    const struct {
        const TClassInfo& Class;
        const TClassInfo& Base;
        std::vector<std::string> Expected;
    } cases[] = {
        {TBodyColors::StaticClassInfo(), TPersistent::StaticClassInfo(),
         {"BackGround=536870911", "Text=536870911", "Link=536870911", "VisitedLink=536870911",
          "ActiveLink=536870911"}},
        {THttpMaster::StaticClassInfo(), TComponent::StaticClassInfo(),
         {"Colors", "Address", "Title", "HeadOptions", "BodyOptions", "OnHtmlHead", "OnHtmlBody", "Background",
          "RefreshInterval"}},
        // Empty string lists are not stored, as if declared empty by default.
        {THttpMemoFilter::StaticClassInfo(), TComponent::StaticClassInfo(), {"OnHttpEntry", "Text=[]"}},
        {THttpFileFilter::StaticClassInfo(), TComponent::StaticClassInfo(), {"OnHttpEntry", "FileName"}},
        {THttpSelect::StaticClassInfo(), TComponent::StaticClassInfo(),
         {"AutoRemember", "Items=[]", "MultipleChoice", "VariableName", "Selection", "NumberShown", "Width",
          "Height", "Units", "OnCustomiseOption"}},
        {THttpInput::StaticClassInfo(), TComponent::StaticClassInfo(),
         {"AutoRemember", "VariableName", "InputType", "Rows", "Cols", "MaxLength", "Disabled", "DefaultText",
          "DefaultTextArea=[]"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> own;
        // Props lists the base class's properties first, so skipping Base.Props().size() entries
        // leaves the class's own in declared order; e.g. THttpMemoFilter gives "OnHttpEntry" and
        // "Text=[]".
        for (size_t i = c.Base.Props().size(); i < c.Class.Props().size(); ++i)
            own.push_back(Published(*c.Class.Props()[i]));
        EXPECT_EQ(own, c.Expected) << c.Class.Name();
    }
}

class FormFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        HUtilsUnit::Initialization();
        RegisterHandler<THtmlBodyEvent>("PageBody", [] { PutLine("<P>body</P>"); });
        // The entry handler claims only the entry WHO and writes "Ann" for it; this becomes the
        // <P>Ann</P> in the rendered page.
        RegisterHandler<THttpEntryEvent>("PageEntry", [](std::string Name, bool& Handled) {
            Handled = Name == "WHO";
            if (Handled) Put("Ann");
        });
    }
    static void TearDownTestSuite() {
        // Teardown undoes the setup in reverse: handlers first, then the unit.
        UnregisterAllHandlers();
        HUtilsUnit::Finalization();
    }
    static std::string Fixture() { return std::string(CALVANE_TEST_DATA) + "/HUtils/components.json"; }
};

TEST_F(FormFile, PlacesComponentsWithSubObjectsAndLists) {
    TForm form(nullptr);
    ReadFormFile(form, Fixture());
    auto* master = dynamic_cast<THttpMaster*>(form.FindComponent("Master"));
    auto* greeting = dynamic_cast<THttpMemoFilter*>(form.FindComponent("Greeting"));
    auto* tmpl = dynamic_cast<THttpFileFilter*>(form.FindComponent("Template"));
    auto* colour = dynamic_cast<THttpSelect*>(form.FindComponent("Colour"));
    auto* comment = dynamic_cast<THttpInput*>(form.FindComponent("Comment"));
    auto* city = dynamic_cast<THttpInput*>(form.FindComponent("City"));
    // dynamic_cast yields null for a missing component or one of another class, so ASSERT stops
    // the test before any pointer is used.
    ASSERT_TRUE(master && greeting && tmpl && colour && comment && city);
    EXPECT_EQ(tmpl->FileName(), "page.htm");
    // The name is applied first, so a stored VariableName wins; without one
    // the field takes its component name.
    EXPECT_EQ(colour->VariableName(), "colours");
    EXPECT_EQ(comment->VariableName(), "note");
    EXPECT_EQ(city->VariableName(), "City");

    // The submitted colours=green is why the green option is marked SELECTED in the output.
    testing::TMemoryEngine engine("colours=green");
    // The head handler puts three components, so their output lands inside HEAD; City is read but
    // never put.
    master->SetOnHtmlHead([&] {
        greeting->Put();
        colour->Put();
        comment->Put();
    });
    master->Put();
    EXPECT_EQ(engine.Out,
              "<HTML>\r\n<HEAD>\r\n<TITLE>Orders</TITLE>\r\n<P>Ann</P>\r\n<HR>\r\n"
              "<SELECT NAME=\"colours\" MULTIPLE WIDTH=10 UNITS=EN>\r\n"
              "<OPTION VALUE=\"red\">red</OPTION>\r\n<OPTION VALUE=\"green\" SELECTED>green</OPTION>\r\n"
              "</SELECT>\r\n<TEXTAREA NAME=\"note\" ROWS=3>x\r\ny\r\n</TEXTAREA></HEAD>\r\n"
              "<BODY BGCOLOR=\"#FFFFFF\" LINK=\"#FF0000\">\r\n<P>body</P>\r\n</BODY>\r\n</HTML>\r\n");
}

TEST_F(FormFile, WrittenFormReadsBackTheSame) {
    TForm form(nullptr);
    ReadFormFile(form, Fixture());
    const std::string written = WriteFormText(form);
    TForm again(nullptr);
    ReadFormText(again, written, "written");
    // Reading the written text and writing again must give identical text, so nothing is lost or
    // reordered in the round trip.
    EXPECT_EQ(WriteFormText(again), written);
    // Colours at their default (no colour) are not stored.
    EXPECT_EQ(written.find("VisitedLink"), std::string::npos);
    EXPECT_NE(written.find("\"Link\""), std::string::npos);
}

TEST(Registration, StartUpMakesClassesKnownToFormFiles) {
    HUtilsUnit::Initialization();
    for (const char* name : {"THttpMemoFilter", "THttpFileFilter", "THttpSelect", "THttpInput", "THttpMaster"})
        EXPECT_NE(FindClass(name), nullptr) << name;
    // The filters' base is abstract and never stored.
    EXPECT_EQ(FindClass("THttpTextFilterComponent"), nullptr);
    HUtilsUnit::Finalization();
}

TEST(Registration, PalettePageInOrder) {
    // Register places the classes on the "Calvane" palette page, and the test expects them in this
    // order.
    HUtils::Register();
    std::vector<std::string> names;
    for (const TClassInfo* c : RegisteredComponents("Calvane")) names.emplace_back(c->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"THttpMemoFilter", "THttpFileFilter", "THttpSelect", "THttpInput",
                                               "THttpMaster"}));
}

}  // namespace
}  // namespace calvane
