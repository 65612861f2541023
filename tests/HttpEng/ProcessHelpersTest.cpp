// Process, file and scrambling helpers.
#include <gtest/gtest.h>

#include <climits>
#include <dlfcn.h>
#include <random>

#include "TestSupport.h"

namespace calvane_test {
namespace {

// Each row sets or unsets one variable, then reads it back through both GetEnvVar overloads. A
// SERVER_SOFTWARE value holding upper-case "ZB" reads as empty. Lower-case "zb" is returned
// unchanged, and so is a lower-case variable name or "ZB" in another variable.
TEST(GetEnvVar, ServerSoftwareWithZBCountsAsAbsent) {
    struct Case {
        const char* Name;
        const char* Value;  // nullptr: unset
        std::string Expected;
    };
    // These check that neither part is cut at a fixed size: the value is 5000 characters and the
    // name 73 (13 for the prefix plus 60).
    const std::string longValue(5000, 'v');
    const std::string longName = "CALVANE_TEST_" + std::string(60, 'N');
    const Case cases[] = {
        {"CALVANE_TEST_UNSET", nullptr, ""},
        {"CALVANE_TEST_EMPTY", "", ""},
        {"SERVER_SOFTWARE", "Apache/2.4", "Apache/2.4"},
        {"SERVER_SOFTWARE", "ZB-Server", ""},
        {"SERVER_SOFTWARE", "my ZB", ""},
        {"SERVER_SOFTWARE", "zb server", "zb server"},
        {"server_software", "ZB-Server", "ZB-Server"},
        {"CALVANE_TEST_OTHER", "ZB", "ZB"},
        {"CALVANE_TEST_LONG", longValue.c_str(), longValue},
        {longName.c_str(), "x", "x"},
    };
    for (const Case& c : cases) {
        // The scoped object is created inside the loop body, so its lifetime is a single row.
        TScopedEnv env(c.Name, c.Value);
        EXPECT_EQ(GetEnvVar(c.Name), c.Expected) << c.Name << "=" << (c.Value ? c.Value : "(unset)");
        // The std::string overload must give the same answer as the const char* one.
        EXPECT_EQ(GetEnvVar(std::string(c.Name)), c.Expected) << c.Name;
    }
    TScopedEnv env("SERVER_SOFTWARE", "Apache");
    // This name is 17 characters long, with a NUL after "SERVER_SOFTWARE" and then an "x". It must
    // read as empty rather than being cut at the NUL, which would return the "Apache" set just
    // above.
    EXPECT_EQ(GetEnvVar(std::string("SERVER_SOFTWARE\0x", 17)), "");
}

TEST(ExeOrDllPath, RunningProgramOrTheOverride) {
    // /proc/self/exe is the kernel's link to the running binary. canonical resolves it, so the
    // comparison does not depend on how the program was started.
    const std::string self = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(ExeOrDllPath(), self);
    // A non-empty path set here is returned verbatim instead of the detected one.
    SetExeOrDllPath("/srv/cgi/shop.cgi");
    EXPECT_EQ(ExeOrDllPath(), "/srv/cgi/shop.cgi");
    // The empty string goes back to detection, which the library-mode check below relies on.
    SetExeOrDllPath("");
    // Loaded as a library the module is the one that holds the library's
    // code; in this test program that is the program itself.
    SetIsLibrary(true);
    // The result is compared after canonical, so only the file it names has to match, not its
    // spelling.
    const std::string module = ExeOrDllPath();
    // Library mode is switched off right after the call so later tests run in program mode.
    SetIsLibrary(false);
    EXPECT_EQ(std::filesystem::canonical(module), self);
}

TEST(ExeOrDllPath, InsideALoadedLibraryItIsTheLibraryFile) {
    // The shared build of the library, loaded as a host would load a
    // plug-in: its own copy of the code must name its own file.
    const std::string lib = std::string(CALVANE_BINARY_DIR) + "/libcalvane.so";
    // The test is skipped rather than failed when the shared build is absent.
    if (!std::filesystem::exists(lib)) GTEST_SKIP() << "shared library not built: " << lib;
    // RTLD_NOW resolves every symbol at load time, so an unresolvable one fails here with dlerror
    // text. RTLD_LOCAL keeps the library's symbols out of the resolution of later loads.
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // The functions are looked up by their mangled C++ names in this handle, so the calls reach
    // the library's own copies, including its own library flag, and not the ones linked into the
    // test program.
    auto setIsLibrary = reinterpret_cast<void (*)(bool)>(dlsym(handle, "_ZN7calvane12SetIsLibraryEb"));
    auto exeOrDllPath = reinterpret_cast<std::string (*)()>(dlsym(handle, "_ZN7calvane12ExeOrDllPathB5cxx11Ev"));
    // Both must resolve, or the calls below would go through null pointers.
    ASSERT_TRUE(setIsLibrary && exeOrDllPath);
    setIsLibrary(true);
    // From inside the loaded copy, library mode reports the .so file itself, canonicalised to
    // match.
    EXPECT_EQ(exeOrDllPath(), std::filesystem::canonical(lib).string());
    setIsLibrary(false);
    // With the flag off again, the same copy reports the running program.
    EXPECT_EQ(exeOrDllPath(), std::filesystem::canonical("/proc/self/exe").string());
    // The library stays loaded until the test program ends.
}

// Holds the inputs of CreateFileName in argument order, followed by the expected result.
struct NameCase {
    // The base is the program's path: its directory anchors a relative Dir. With "app.exe",
    // AddBaseName turns "x.dat" into "appx.dat". AddBaseExt turns "x" into "x.exe" and "x.dat"
    // into "x.exedat". A base without a full stop contributes neither.
    const char* Base;
    const char* Dir;
    bool AddBaseName;
    const char* FileName;
    bool AddBaseExt;
    // A non-empty Ext replaces the file name's extension, so data.txt becomes data.Log. An empty
    // Ext keeps the extension, and a name without one then ends in a bare full stop ("README.").
    const char* Ext;
    const char* Expected;
};

// An absolute Dir replaces the base directory. An absolute FileName is returned unchanged whatever
// Ext says. "." and "" both mean the base directory. Dir loses its "." segments, doubled
// separators and trailing separator.
TEST(CreateFileName, WindowsFormStrings) {
    const NameCase cases[] = {
        {"C:\\web\\shop.exe", "Log", false, "shop.exe", false, "Log", "C:\\web\\Log\\shop.Log"},
        {"C:\\web\\shop.exe", "D:\\logs", false, "shop.exe", false, "Log", "D:\\logs\\shop.Log"},
        {"C:\\web\\shop.exe", "logs", false, "shop.exe", false, "Log", "C:\\web\\logs\\shop.Log"},
        {"C:\\web\\shop.exe", "Log", false, "E:\\x\\y.txt", false, "Log", "E:\\x\\y.txt"},
        {"C:\\web\\shop.exe", "Log", false, "data.txt", false, "", "C:\\web\\Log\\data.txt"},
        {"C:\\web\\shop.exe", "Log", false, "data.txt", false, "Log", "C:\\web\\Log\\data.Log"},
        {"C:\\web\\shop.exe", "Log", false, "README", false, "Log", "C:\\web\\Log\\README.Log"},
        {"C:\\web\\shop.exe", "Log", false, "README", false, "", "C:\\web\\Log\\README."},
        {"C:\\a\\app.exe", "d", true, "x.dat", false, "", "C:\\a\\d\\appx.dat"},
        {"C:\\a\\app.exe", "d", false, "x", true, "", "C:\\a\\d\\x.exe"},
        {"C:\\a\\app.exe", "d", false, "x.dat", true, "", "C:\\a\\d\\x.exedat"},
        {"C:\\a\\app", "d", true, "x.dat", true, "", "C:\\a\\d\\x.dat"},  // base without full stop adds nothing
        {"C:\\web\\shop.exe", ".", false, "shop.exe", false, "Log", "C:\\web\\shop.Log"},
        {"C:\\web\\shop.exe", "", false, "shop.exe", false, "Log", "C:\\web\\shop.Log"},
        {"C:\\web\\shop.exe", "a\\.\\.\\b\\\\c", false, "f.t", false, "", "C:\\web\\a\\b\\c\\f.t"},
        {"C:\\web\\shop.exe", "D:\\logs\\", false, "shop.exe", false, "Log", "D:\\logs\\shop.Log"},
    };
    // Every row is checked even after a failure; the message names the inputs of the failing row.
    for (const NameCase& c : cases)
        EXPECT_EQ(CreateFileName(c.Base, c.Dir, c.AddBaseName, c.FileName, c.AddBaseExt, c.Ext), c.Expected)
            << c.Base << " | " << c.Dir << " | " << c.FileName << " | " << c.Ext;
}

// The same rules hold with slashes. A leading "./" and doubled separators go, but ".." stays
// ("./x/../y" gives "x/../y"). A full stop inside a directory name, in the base or in FileName, is
// not taken for an extension.
TEST(CreateFileName, PosixPaths) {
    const NameCase cases[] = {
        {"/srv/cgi/shop", "Log", false, "shop", false, "Log", "/srv/cgi/Log/shop.Log"},
        {"/srv/cgi/shop.cgi", "/var/log/shop", false, "shop.cgi", false, "Log", "/var/log/shop/shop.Log"},
        {"/srv/cgi/shop.cgi", "logs", false, "shop.cgi", false, "Log", "/srv/cgi/logs/shop.Log"},
        {"/srv/cgi/shop.cgi", "Log", false, "/tmp/x.txt", false, "Log", "/tmp/x.txt"},
        {"/srv/cgi/shop.cgi", "Log", false, "data.txt", false, "", "/srv/cgi/Log/data.txt"},
        {"/srv/cgi/app.bin", "d", true, "x.dat", false, "", "/srv/cgi/d/appx.dat"},
        {"/srv/cgi/shop", "./x/../y", false, "f.t", false, "", "/srv/cgi/x/../y/f.t"},
        {"/srv/cgi/shop", "", false, "f", false, "t", "/srv/cgi/f.t"},
        {"/srv/cgi/shop", "/var//log/", false, "f", false, "t", "/var/log/f.t"},
        {"/srv/my.dir/shop", "Log", false, "shop", false, "Log", "/srv/my.dir/Log/shop.Log"},
        {"/srv/cgi/shop", "Log", false, "sub.d/file", false, "Log", "/srv/cgi/Log/sub.d/file.Log"},
        {"shop", "Log", false, "shop", false, "Log", "Log/shop.Log"},  // a relative base stays relative
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(CreateFileName(c.Base, c.Dir, c.AddBaseName, c.FileName, c.AddBaseExt, c.Ext), c.Expected)
            << c.Base << " | " << c.Dir << " | " << c.FileName << " | " << c.Ext;
}

TEST(FindFirstFree, ReportsTheFirstMatchAndKeepsNothingOpen) {
    TScratchDir dir;
    WriteFile(dir / "a.txt", "abc");
    std::filesystem::create_directory(dir / "sub");
    TSearchRec rec;
    // A match returns 0 and fills rec. Size is 3, the byte count of "abc". The handle is null
    // afterwards, so no search is left to close.
    EXPECT_EQ(FindFirstFree(dir / "a.txt", 0, rec), 0);
    EXPECT_EQ(rec.Name, "a.txt");
    EXPECT_EQ(rec.Size, 3);
    EXPECT_EQ(rec.FindHandle, nullptr);
    // The wildcard finds the one .txt file. faDirectory does not stop ordinary files from
    // matching.
    EXPECT_EQ(FindFirstFree(dir / "*.txt", faDirectory, rec), 0);
    EXPECT_EQ(rec.Name, "a.txt");
    EXPECT_EQ(rec.FindHandle, nullptr);
    // With faDirectory a directory matches; with attribute 0 it does not, and any non-match
    // returns non-zero.
    EXPECT_EQ(FindFirstFree(dir / "sub", faDirectory, rec), 0);
    EXPECT_NE(FindFirstFree(dir / "sub", 0, rec), 0);
    EXPECT_NE(FindFirstFree(dir / "missing", faDirectory, rec), 0);
}

// ---- TerminateCgi ------------------------------------------------------------

// Components that report their release on standard error.
template <class Base>
class TNoisy : public Base {
public:
    // The tag is stored as a pointer, not copied; the tests pass string literals, which outlive
    // every component.
    TNoisy(TComponent* Owner, const char* Tag) : Base(Owner), FTag(Tag) {}
    // Printing in the destructor makes the order of freeing visible in the death test's standard
    // error.
    ~TNoisy() override { std::fprintf(stderr, "[%s]", FTag); }

private:
    const char* FTag;
};

TEST(TerminateCgiDeathTest, FreesFormsAndDataModulesLastFirstThenExits) {
    // The block runs in a child process, whose standard error must match the regex and whose exit
    // status must equal ExitCode. Forms and data modules are freed newest first (F2, DM, F1), and
    // the atexit handler runs after them. TerminateCgi never returns, since a block that completes
    // fails EXPECT_EXIT.
    EXPECT_EXIT(
        {
            new TNoisy<TForm>(&Application, "F1");
            new TNoisy<TComponent>(&Application, "C");  // neither form nor data module: left alone
            new TNoisy<TDataModule>(&Application, "DM");
            new TNoisy<TForm>(&Application, "F2");
            std::atexit([] { std::fprintf(stderr, "[exit]"); });
            ExitCode = 3;
            TerminateCgi();
            std::fprintf(stderr, "[returned]");
        },
        ::testing::ExitedWithCode(3), "\\[F2\\]\\[DM\\]\\[F1\\]\\[exit\\]");
}

// Reports on standard error when a component it watches is freed.
class TWatcher : public TComponent {
public:
    TWatcher() : TComponent(nullptr) {}
    // The base handling runs first. Then each removal of a watched component is printed with its
    // name, so its freeing shows even when the component prints nothing itself.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove) std::fprintf(stderr, "[gone:%s]", AComponent->Name().c_str());
    }
};

// A form whose freeing would only give memory back (a plain form, all of
// whose components are too) is left to the system, at TerminateCgi and at
// program end alike; one holding a component with a destructor of its own
// is freed as before.
TEST(TerminateCgiDeathTest, LeavesToTheSystemOnlyFormsWhoseFreeingOnlyReleasesMemory) {
    // The anchored regex allows no other output. Module's removal is reported before its child's
    // destructor prints, and "gone:Plain" never appears, even after the atexit handler.
    EXPECT_EXIT(
        {
            static TWatcher watcher;  // outlives the forms: never freed
            auto* plain = new TForm(&Application);
            plain->SetName("Plain");
            (new TForm(plain))->SetName("Inner");
            watcher.FreeNotification(plain);
            auto* module = new TDataModule(&Application);
            module->SetName("Module");
            watcher.FreeNotification(module);
            new TNoisy<TComponent>(module, "ModuleChild");
            std::atexit([] { std::fprintf(stderr, "[exit]"); });
            ExitCode = 4;
            TerminateCgi();
        },
        ::testing::ExitedWithCode(4), "^\\[gone:Module\\]\\[ModuleChild\\]\\[exit\\]$");
}

// In library mode TerminateCgi returns and frees nothing, so Application still owns the form and
// its component count is unchanged. The test restores program mode and deletes the form itself.
TEST(TerminateCgi, DoesNothingInsideALibrary) {
    auto* form = new TForm(&Application);
    const int count = Application.ComponentCount();
    SetIsLibrary(true);
    TerminateCgi();
    SetIsLibrary(false);
    EXPECT_EQ(Application.ComponentCount(), count);
    delete form;
}

// ---- scrambling --------------------------------------------------------------

TEST(Scramble, KnownResults) {
    // One character, Key 0: XOR with 1, then rotate right by 1.
    EXPECT_EQ(Scramble("A", 0), "\x20");
    // Two characters: swapped first; then position 1 gets XOR 1 and ror 1,
    // position 2 XOR 2 and ror 2.
    EXPECT_EQ(Scramble("AB", 0), "\xA1\xD0");
    // Key -1: XOR with the low byte of 0, rotation (1 + 1) mod 8.
    EXPECT_EQ(Scramble("A", -1), "\x50");
    // Empty input yields empty output whatever the key.
    EXPECT_EQ(Scramble("", 12345), "");
}

// The fixed seed makes the 3000 rounds repeat exactly. Each text is 0 to 70 bytes of any value,
// NUL included.
TEST(Scramble, UnScrambleRestoresEveryTextForEveryKey) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 70);
    // Keys are drawn from INT_MIN + 1 upwards, so INT_MIN is never among the tested keys.
    std::uniform_int_distribution<int32_t> key(INT_MIN + 1, INT_MAX);
    const int32_t edgeKeys[] = {0, 1, -1, 7, 8, 8397, 8398, -8398, 255, 256, INT_MAX, INT_MIN + 1};
    for (int round = 0; round < 3000; ++round) {
        std::string text(static_cast<size_t>(length(rng)), '\0');
        for (char& c : text) c = static_cast<char>(byte(rng));
        // The first 12 rounds take the 12 listed keys in order; later rounds draw random keys.
        const int32_t k = round < 12 ? edgeKeys[round] : key(rng);
        const std::string scrambled = Scramble(text, k);
        // The length is checked with ASSERT first, so a size change stops the test before the
        // round-trip comparison.
        ASSERT_EQ(scrambled.size(), text.size());
        ASSERT_EQ(UnScramble(scrambled, k), text) << "key " << k << " length " << text.size();
    }
}

TEST(Scramble, KeyChangesTheResult) {
    const std::string text = "The quick brown fox";
    // Different keys give different output, and unscrambling with the wrong key does not give back
    // the text.
    EXPECT_NE(Scramble(text, 1), Scramble(text, 2));
    EXPECT_NE(UnScramble(Scramble(text, 1), 2), text);
}

}  // namespace
}  // namespace calvane_test
