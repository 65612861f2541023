// The application object: unit start-up order, command line, forms, program
// end, the class registry and the palette.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "TestComponents.h"

using namespace calvane;
using namespace calvane_test;

namespace {

// A unit table of its own: the package's units decide the process's role at
// start-up, which a test program must not do.
void InitA() { Journal().push_back("init A"); }
void InitB() { Journal().push_back("init B"); }
void FiniA() { Journal().push_back("fini A"); }
void FiniC() { Journal().push_back("fini C"); }
// A null function is skipped, so the journal shows init A and init B at start-up and fini C and
// fini A, in reverse, at program end.
const std::vector<TUnitEntry> kUnits = {{"A", &InitA, &FiniA}, {"B", &InitB, nullptr}, {"C", nullptr, &FiniC}};

TEST(ApplicationTest, PackageUnitTableHasThePackageOrder) {
    std::vector<std::string> names;
    for (const TUnitEntry& u : PackageUnits()) names.push_back(u.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"HUtils", "HttpEng", "HDBUtils", "CgiWEng", "CgiSEng", "GenEng",
                                               "HttpReg"}));
}

TEST(ApplicationTest, InitializeRunsTheUnitsInOrderAndKeepsTheCommandLineOnce) {
    Journal().clear();
    char prog[] = "/srv/cgi-bin/shop", a1[] = "START_SERVER", a2[] = "";
    char* argv[] = {prog, a1, a2, nullptr};
    Application.Initialize(3, argv, kUnits);
    EXPECT_TRUE(Application.Initialized());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"init A", "init B"}));
    // ParamCount counts the arguments after the program name: argc 3 gives 2. An empty argument is
    // kept as "", and indexes out of range (3, -1) also give "".
    EXPECT_EQ(Application.ParamCount(), 2);
    EXPECT_EQ(Application.ParamStr(0), "/srv/cgi-bin/shop");
    EXPECT_EQ(Application.ParamStr(1), "START_SERVER");
    EXPECT_EQ(Application.ParamStr(2), "");
    EXPECT_EQ(Application.ParamStr(3), "");
    EXPECT_EQ(Application.ParamStr(-1), "");
    char other[] = "other";
    char* argv2[] = {other, nullptr};
    Application.Initialize(1, argv2, kUnits);  // a second call changes nothing
    EXPECT_EQ(Application.ParamStr(0), "/srv/cgi-bin/shop");
    EXPECT_EQ(Journal().size(), 2u);
}

TEST(ApplicationTest, ProcessFactsAndSwitches) {
    // The application's handle is the process id.
    EXPECT_EQ(Application.Handle(), static_cast<long>(getpid()));
    EXPECT_FALSE(IsLibrary());
    SetIsLibrary(true);
    EXPECT_TRUE(IsLibrary());
    // Restored so that later tests see the default.
    SetIsLibrary(false);
    const bool show = Application.ShowMainForm();
    Application.SetShowMainForm(!show);
    EXPECT_EQ(Application.ShowMainForm(), !show);
    Application.SetShowMainForm(show);
    Application.SetTitle("Shop");
    EXPECT_EQ(Application.Title(), "Shop");
}

TEST(ApplicationTest, FirstFormIsTheMainFormAndFreeingItClearsIt) {
    Journal().clear();
    auto* first = Application.CreateForm<TTestForm>();
    auto* second = Application.CreateForm<TTestForm>();
    EXPECT_EQ(Application.MainForm(), first);
    EXPECT_EQ(first->Owner(), &Application);
    // Loaded journals once for each form that CreateForm builds.
    EXPECT_EQ(Journal().size(), 2u);  // Loaded ran for each form built in code
    delete first;
    EXPECT_EQ(Application.MainForm(), nullptr);
    delete second;
    std::unique_ptr<TTestForm> third(Application.CreateForm<TTestForm>());
    // After the main form is freed, a second form still alive does not take its place; the next
    // form created becomes the main form.
    EXPECT_EQ(Application.MainForm(), third.get());
}

// Prints the journal at program end; registered before Initialize, so it runs
// after the application's finalization.
void PrintJournal() {
    for (const std::string& s : Journal()) std::fprintf(stderr, "%s\n", s.c_str());
}

// Two forms, the second owning a widget; then a normal program end.
void EndProgramWithTwoForms() {
    std::atexit(PrintJournal);
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    Application.Initialize(1, argv, kUnits);
    Application.CreateForm<TTestForm>()->SetName("First");
    auto* second = Application.CreateForm<TTestForm>();
    second->SetName("Second");
    (new TTestWidget(second))->SetName("OnSecond");
    // Clearing here leaves only what program end writes: the frees and the unit finalizations.
    Journal().clear();
    std::exit(0);
}

TEST(ApplicationDeathTest, ProgramEndFreesFormsLastFirstThenFinalizesUnitsInReverse) {
    // The threadsafe style runs the death test in a freshly started test program, so Application
    // is initialized here for the first time even though earlier tests initialized it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Forms are freed last first, a form's owned widget after the form's own entry, and then the
    // units are finalized in reverse order.
    EXPECT_EXIT(EndProgramWithTwoForms(), ::testing::ExitedWithCode(0),
                "^free:Second\nfree:OnSecond\nfree:First\nfini C\nfini A\n$");
}

TEST(ApplicationTest, ClassRegistryAndPaletteByPage) {
    RegisterComponents("Test page", {&TTestWidget::StaticClassInfo(), &TTestWatcher::StaticClassInfo()});
    // A second registration of the same class on a page does not list it twice.
    RegisterComponents("Test page", {&TTestWidget::StaticClassInfo()});  // again: listed once
    RegisterComponents("Other page", {&TTestForm::StaticClassInfo()});
    EXPECT_EQ(RegisteredComponents("Test page"),
              (std::vector<const TClassInfo*>{&TTestWidget::StaticClassInfo(), &TTestWatcher::StaticClassInfo()}));
    EXPECT_EQ(RegisteredComponents("Other page"), (std::vector<const TClassInfo*>{&TTestForm::StaticClassInfo()}));
    EXPECT_TRUE(RegisteredComponents("No page").empty());
    const auto pages = RegisteredPages();
    EXPECT_NE(std::find(pages.begin(), pages.end(), "Test page"), pages.end());
    EXPECT_EQ(FindClass("ttestwatcher"), &TTestWatcher::StaticClassInfo());
    EXPECT_EQ(FindClass("TForm"), &TForm::StaticClassInfo());
    EXPECT_EQ(FindClass("TNoSuch"), nullptr);
    // Registered classes can be created by name.
    TForm form(nullptr);
    // A registered class info creates an instance under the given owner.
    TComponent* c = FindClass("TTestWatcher")->Create(&form);
    EXPECT_EQ(c->ClassName(), "TTestWatcher");
    EXPECT_EQ(c->Owner(), &form);
}

TEST(ApplicationTest, ClassNamesMatchWholeInAnyLetterCase) {
    const TClassInfo* timer = &TTimer::StaticClassInfo();
    const TClassInfo* module = &TDataModule::StaticClassInfo();
    const struct {
        std::string Name;
        const TClassInfo* Found;
    } cases[] = {
        {"TTimer", timer},       {"ttimer", timer},      {"TTIMER", timer},  {"tTiMeR", timer},
        {"TTimes", nullptr},     {"UTimer", nullptr},    {"TTime", nullptr}, {"TTimerX", nullptr},
        {"TTimer ", nullptr},    {" TTimer", nullptr},   {"", nullptr},      {std::string("TTimer\0", 7), nullptr},
        {"TDataModule", module}, {"TDATAMODULE", module}, {"TDataModulf", nullptr},
    };
    // Names must match whole: a trailing or leading space, a missing or extra letter, or an
    // embedded NUL (a 7-character string) finds nothing.
    for (const auto& c : cases) EXPECT_EQ(FindClass(c.Name), c.Found) << '"' << c.Name << '"';
}

TEST(ApplicationTest, ClassesRegisteredInCodeComeBeforeTheLibrarysTables) {
    // Whole names only, in any letter case, from the tables without start-up.
    EXPECT_EQ(FindClass("tform"), &TForm::StaticClassInfo());
    EXPECT_EQ(FindClass("TFor"), nullptr);
    EXPECT_EQ(FindClass("TForms"), nullptr);
    ASSERT_NE(FindClass("THttpMaster"), nullptr);
    EXPECT_EQ(FindClass("THttpMaster")->Name(), "THttpMaster");
    RegisterClass("TForm", &TTestForm::StaticClassInfo);
    // The registration's key ignores letter case, so THTTPMASTER replaces THttpMaster.
    RegisterClass("THTTPMASTER", &TTestWidget::StaticClassInfo);
    EXPECT_EQ(FindClass("TForm"), &TTestForm::StaticClassInfo());
    EXPECT_EQ(FindClass("THttpMaster"), &TTestWidget::StaticClassInfo());
    RegisterClass("THttpMaster", &TTestWatcher::StaticClassInfo);  // the latest registration wins
    EXPECT_EQ(FindClass("thttpmaster"), &TTestWatcher::StaticClassInfo());
}

}  // namespace
