// The package: its unit order and what its registration puts on the palette.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include <calvane/calvane.h>
#include <calvane/HttpReg/PackageEntry.h>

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
    for (const TClassInfo* c : RegisteredComponents("Calvane")) names.emplace_back(c->Name());
    // The engines reach applications through the general engine, and the
    // filters' abstract base is never placed.
    EXPECT_EQ(names, (std::vector<std::string>{"THttpMemoFilter", "THttpFileFilter", "THttpSelect", "THttpInput",
                                               "THttpMaster", "THttpDBGrid", "THttpDBSelect",
                                               "TGeneralHttpEngine"}));
    EXPECT_EQ(std::string(PackageDescription), "Calvane: CGI, Win-CGI, ISAPI and NSAPI extensions ");
}

TEST(Package, EveryUnitTableNamesItsClassesAsTheyNameThemselves) {
    // No start-up step runs: the tables are there from the start.
    std::vector<std::string> units;
    for (const TClassTable* const* t = PackageClassTables; *t; ++t) {
        units.push_back((*t)->Unit);
        ASSERT_NE((*t)->Begin, (*t)->End) << (*t)->Unit;
        for (const TClassTableEntry* e = (*t)->Begin; e != (*t)->End; ++e) {
            const TClassInfo& info = e->Get();
            EXPECT_EQ(info.Name(), e->Name) << (*t)->Unit;
            EXPECT_EQ(FindClass(e->Name), &info) << e->Name;
            EXPECT_EQ(FindClass(AnsiUpperCase(std::string(e->Name))), &info) << e->Name;
        }
    }
    EXPECT_EQ(units, (std::vector<std::string>{"HUtils", "HDBUtils", "CgiWEng", "CgiSEng", "GenEng"}));
}

// A property lookup takes the first name it meets going from a class up
// through its bases; that is the only one because no class publishes a
// name (in any letter case) that a base of it publishes.
TEST(Package, NoClassPublishesANameOfItsBases) {
    std::vector<const TClassInfo*> classes;
    for (const TClassTable* const* t = PackageClassTables; *t; ++t)
        for (const TClassTableEntry* e = (*t)->Begin; e != (*t)->End; ++e) classes.push_back(&e->Get());
    for (const char* name : {"TForm", "TDataModule", "TTimer"}) classes.push_back(FindClass(name));
    // The data-access classes and the grid's sub-objects, which no unit
    // table lists.
    for (const TClassInfo* c : {&TMemDataSet::StaticClassInfo(), &TCustomQuery::StaticClassInfo(),
                                &TField::StaticClassInfo(), &TDataSource::StaticClassInfo(),
                                &TGridStyle::StaticClassInfo(), &TGridContent::StaticClassInfo(),
                                &TGridTitle::StaticClassInfo(), &TGridHeader::StaticClassInfo()})
        classes.push_back(c);
    ASSERT_GT(classes.size(), 10u);
    for (const TClassInfo* c : classes) {
        std::set<std::string> seen;
        for (const TPropInfo* p : c->Props())
            EXPECT_TRUE(seen.insert(AnsiUpperCase(std::string(p->Name))).second) << c->Name() << "." << p->Name;
    }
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

namespace {

uint32_t U32(const std::string& B, size_t At) {
    return uint32_t(uint8_t(B[At])) | uint32_t(uint8_t(B[At + 1])) << 8 | uint32_t(uint8_t(B[At + 2])) << 16 |
           uint32_t(uint8_t(B[At + 3])) << 24;
}

TEST(Package, OnePalettePicturePerClassAsAnUncompressedBitmap) {
    const struct {
        const char* Class;
        uint32_t Size;
        uint32_t Bits;
    } expected[] = {{"TCGIStdEngine", 24, 4}, {"TCGIWinEngine", 24, 4},   {"TGeneralHttpEngine", 24, 4},
                    {"THttpDBGrid", 24, 4},   {"THttpDBSelect", 24, 8},   {"THttpFileFilter", 24, 4},
                    {"THttpInput", 25, 4},    {"THttpMaster", 24, 4},     {"THttpMemoFilter", 24, 4},
                    {"THttpSelect", 24, 8}};
    std::vector<std::string> names;
    for (const auto& e : expected) {
        names.push_back(AnsiUpperCase(e.Class));
        const std::string bmp = PalettePicture(e.Class);
        ASSERT_GT(bmp.size(), 54u) << e.Class;
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(U32(bmp, 2), bmp.size()) << e.Class;
        EXPECT_EQ(U32(bmp, 14), 40u);             // BITMAPINFOHEADER
        EXPECT_EQ(U32(bmp, 18), e.Size) << e.Class;
        EXPECT_EQ(U32(bmp, 22), e.Size) << e.Class;
        EXPECT_EQ(U32(bmp, 28) & 0xFFFF, e.Bits) << e.Class;
        EXPECT_EQ(U32(bmp, 30), 0u) << e.Class;   // BI_RGB: uncompressed
        EXPECT_EQ(U32(bmp, 46), 1u << e.Bits);    // a full palette
        const uint32_t offset = U32(bmp, 10);
        const uint32_t rowBytes = (e.Size * e.Bits + 31) / 32 * 4;
        EXPECT_EQ(offset, 54 + 4 * (1u << e.Bits));
        EXPECT_EQ(bmp.size(), offset + rowBytes * e.Size) << e.Class;
        // Drawn, not blank: several colours in the pixels.
        std::set<char> bytes(bmp.begin() + offset, bmp.end());
        EXPECT_GE(bytes.size(), 4u) << e.Class;
    }
    EXPECT_EQ(PalettePictureNames(), names);
    EXPECT_EQ(PalettePicture("THttpTextFilterComponent"), "");
    EXPECT_EQ(PalettePicture("thttpdbgrid"), PalettePicture("THTTPDBGRID"));
}

// A host loads the shared library and calls its entry points by their plain
// C names.
TEST(Package, TheSharedLibraryExportsItsEntryPoints) {
    void* lib = dlopen(CALVANE_BINARY_DIR "/libcalvane.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto init = reinterpret_cast<TPackageInitialize>(dlsym(lib, "Initialize"));
    auto fini = reinterpret_cast<TPackageFinalize>(dlsym(lib, "Finalize"));
    auto table = reinterpret_cast<TGetPackageInfoTable>(dlsym(lib, "GetPackageInfoTable"));
    ASSERT_TRUE(init && fini && table);
    const TPackageInfoTable* t = table();
    std::vector<std::string> names;
    for (int i = 0; i < t->UnitCount; ++i) names.push_back(t->Units[i].Name);
    // The framework's units first, then the library's in the package's order.
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 7, names.end()),
              (std::vector<std::string>{"HUtils", "HttpEng", "HDBUtils", "CgiWEng", "CgiSEng", "GenEng", "HttpReg"}));
    EXPECT_EQ(names.front(), "SysUtils");
    EXPECT_NE(std::find(names.begin(), names.end(), "DB"), names.end());
    init();
    fini();
    // Unlike the static archive, which leaves these names to programs.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "GetPackageInfoTable"), nullptr);
    dlclose(lib);
}

}  // namespace
