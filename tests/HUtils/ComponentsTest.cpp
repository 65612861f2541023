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
TYPED_TEST_SUITE(VariableNameFollowing, FormComponents);

TYPED_TEST(VariableNameFollowing, FollowsRenamesUntilChanged) {
    TypeParam c(nullptr);
    c.SetName("Edit1");
    EXPECT_EQ(c.VariableName(), "Edit1");
    c.SetName("Customer");
    EXPECT_EQ(c.VariableName(), "Customer");
    c.SetVariableName("CUSTOMER");  // the same name in other letters still follows
    c.SetName("Client");
    EXPECT_EQ(c.VariableName(), "Client");
    c.SetVariableName("cust");
    c.SetName("Other");
    EXPECT_EQ(c.VariableName(), "cust");
}

TYPED_TEST(VariableNameFollowing, EmptyNameFollowsOnlyInTheDesigner) {
    TypeParam c(nullptr);
    c.SetName("A");
    c.SetVariableName("");
    c.SetName("B");
    EXPECT_EQ(c.VariableName(), "");
    c.SetDesigning(true);
    c.SetName("C");
    EXPECT_EQ(c.VariableName(), "C");
}

class FormFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        HUtilsUnit::Initialization();
        RegisterHandler<THtmlBodyEvent>("PageBody", [] { PutLine("<P>body</P>"); });
        RegisterHandler<THttpEntryEvent>("PageEntry", [](std::string Name, bool& Handled) {
            Handled = Name == "WHO";
            if (Handled) Put("Ann");
        });
    }
    static void TearDownTestSuite() {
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
    ASSERT_TRUE(master && greeting && tmpl && colour && comment && city);
    EXPECT_EQ(tmpl->FileName(), "page.htm");
    // The name is applied first, so a stored VariableName wins; without one
    // the field takes its component name.
    EXPECT_EQ(colour->VariableName(), "colours");
    EXPECT_EQ(comment->VariableName(), "note");
    EXPECT_EQ(city->VariableName(), "City");

    testing::TMemoryEngine engine("colours=green");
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
    HUtils::Register();
    std::vector<std::string> names;
    for (const TClassInfo* c : RegisteredComponents("Calvane")) names.push_back(c->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"THttpMemoFilter", "THttpFileFilter", "THttpSelect", "THttpInput",
                                               "THttpMaster"}));
}

}  // namespace
}  // namespace calvane
