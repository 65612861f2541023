// The package: its unit order and what its registration puts on the palette.
#include <gtest/gtest.h>

#include <cstdlib>

#include <calvane/calvane.h>

using namespace calvane;

namespace {

TEST(Package, UnitsRunInThePackagesOrder) {
    std::vector<std::string> names;
    for (const TUnitEntry& u : PackageUnits()) names.push_back(u.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"HUtils", "HttpEng", "HDBUtils", "CgiWEng", "CgiSEng", "GenEng",
                                               "HttpReg"}));
}

TEST(Package, RegistrationPutsThePlaceableComponentsOnOnePage) {
    HttpReg::RegisterAll();
    std::vector<std::string> names;
    for (const TClassInfo* c : RegisteredComponents("Calvane")) names.push_back(c->Name());
    // The engines reach applications through the general engine, and the
    // filters' abstract base is never placed.
    EXPECT_EQ(names, (std::vector<std::string>{"THttpMemoFilter", "THttpFileFilter", "THttpSelect", "THttpInput",
                                               "THttpMaster", "THttpDBGrid", "THttpDBSelect",
                                               "TGeneralHttpEngine"}));
    EXPECT_EQ(std::string(PackageDescription), "Calvane: CGI, Win-CGI, ISAPI and NSAPI extensions ");
}

TEST(Package, FormFilesFindTheLibrarysClassesAfterStartUp) {
    // As a plain CGI process: the start-up steps decide the process's role.
    setenv("SERVER_SOFTWARE", "test-server", 1);
    HttpReg::Initialize();
    for (const char* name : {"TGeneralHttpEngine", "TCGIStdEngine", "TCGIWinEngine", "THttpSelect", "THttpMaster",
                             "THttpDBGrid", "THttpDBSelect", "TDataSource", "TMemDataSet"}) {
        const TClassInfo* c = FindClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->Name(), name);
    }
    EXPECT_EQ(FindClass("THttpTextFilterComponent"), nullptr);
}

}  // namespace
