// The request log: where the file goes, what a line holds, and that logging
// never fails its caller.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "TestSupport.h"

namespace calvane_test {
namespace {

TDateTime FixedClock() { return EncodeDate(2026, 12, 7) + EncodeTime(20, 39, 18, 0); }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Dir / "web");
        SetClock(&FixedClock);
    }
    void TearDown() override {
        SetClock(nullptr);
        SetExeOrDllPath("");
    }
    static std::string Line(const std::string& Message, int Number = 0) {
        return DateTimeToStr(FixedClock()) + ",  " + std::to_string(Number) + " : " + Message + "\r\n";
    }

    TScratchDir Dir;
    TScopedEnv NoLogDir{"CGI_LOG_DIR", nullptr};
};

struct Location {
    const char* What;
    const char* Module;    // relative to the scratch directory
    const char* LogDir;    // CGI_LOG_DIR; "{}" stands for the scratch directory; nullptr: unset
    std::function<void(const TScratchDir&)> Prepare;
    const char* Expected;  // the log file, relative to the scratch directory
};

TEST_F(LogTest, FileLocation) {
    const Location cases[] = {
        {"Log beside the module, created", "web/shop.cgi", nullptr, nullptr, "web/Log/shop.Log"},
        {"module without extension", "web/shop", nullptr, nullptr, "web/Log/shop.Log"},
        {"name up to the first full stop", "web/my.shop.cgi", nullptr, nullptr, "web/Log/my.Log"},
        {"existing Log directory", "web/shop", nullptr,
         [](const TScratchDir& d) { std::filesystem::create_directory(d / "web/Log"); }, "web/Log/shop.Log"},
        {"absolute CGI_LOG_DIR", "web/shop.cgi", "{}/logs", nullptr, "logs/shop.Log"},
        {"relative CGI_LOG_DIR is beside the module", "web/shop.cgi", "rel", nullptr, "web/rel/shop.Log"},
        {"CGI_LOG_DIR with dot and doubled slashes", "web/shop", "{}//./logs", nullptr, "logs/shop.Log"},
        // The directory cannot be created: the module's own directory is
        // used. A path below a plain file fails even for root.
        {"CGI_LOG_DIR below a plain file", "web/shop", "{}/plain/logs",
         [](const TScratchDir& d) { WriteFile(d / "plain", "x"); }, "web/shop.Log"},
        {"Log is a dangling link", "web/shop", nullptr,
         [](const TScratchDir& d) { std::filesystem::create_symlink(d / "nowhere/at/all", d / "web/Log"); },
         "web/shop.Log"},
    };
    for (const Location& c : cases) {
        TScratchDir dir;
        std::filesystem::create_directories(dir / "web");
        if (c.Prepare) c.Prepare(dir);
        std::string logDir = c.LogDir ? c.LogDir : "";
        if (logDir.rfind("{}", 0) == 0) logDir = dir.Path() + logDir.substr(2);
        TScopedEnv env("CGI_LOG_DIR", c.LogDir ? logDir.c_str() : nullptr);
        SetExeOrDllPath(dir / c.Module);
        const std::string expected = dir / c.Expected;
        Log("hello");
        EXPECT_EQ(ReadFile(expected), Line("hello")) << c.What;
        EXPECT_EQ(std::filesystem::weakly_canonical(LogFileName()), std::filesystem::weakly_canonical(expected))
            << c.What;
    }
}

TEST_F(LogTest, LinesAreAppendedOnePerCall) {
    SetExeOrDllPath(Dir / "web/shop");
    Log("first");
    // Request data cannot forge a line of its own.
    Log("two\r\n01/01/2000 00:00:00,  0 : forged");
    CurrentRequestContext().RequestNumber = 999;
    Log("");
    CurrentRequestContext().RequestNumber = 0;
    EXPECT_EQ(ReadFile(Dir / "web/Log/shop.Log"),
              Line("first") + Line("two\\r\\n01/01/2000 00:00:00,  0 : forged") + Line("", 999));
}

TEST(LogEscape, ControlCharactersAreMadeVisible) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, \xE9 and \\ stay", "plain text, \xE9 and \\ stay"},
        {"a\rb\nc\r\nd", "a\\rb\\nc\\r\\nd"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0bell\a esc\x1B del\x7F", 19), "nul\\x00bell\\x07 esc\\x1B del\\x7F"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LogEscape(c.first), c.second) << c.first;
}

TEST_F(LogTest, APlantedLinkIsNotFollowedAndTheDirectoryIsNotWritableByOthers) {
    SetExeOrDllPath(Dir / "web/shop");
    const mode_t old = umask(0);
    Log("creates the directory");
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat((Dir / "web/Log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 022, 0u);
    // A link planted at the file's name: nothing is written through it.
    std::filesystem::remove(Dir / "web/Log/shop.Log");
    WriteFile(Dir / "victim", "kept");
    std::filesystem::create_symlink(Dir / "victim", Dir / "web/Log/shop.Log");
    EXPECT_NO_THROW(Log("through the link"));
    EXPECT_EQ(ReadFile(Dir / "victim"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(Dir / "web/Log/shop.Log"));
}

TEST_F(LogTest, ExclusivelyLockedFileIsLeftAlone) {
    SetExeOrDllPath(Dir / "web/shop");
    Log("before");
    const std::string file = Dir / "web/Log/shop.Log";
    const int fd = open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_NO_THROW(Log("while locked"));
    flock(fd, LOCK_UN);
    close(fd);
    Log("after");
    EXPECT_EQ(ReadFile(file), Line("before") + Line("after"));
}

TEST_F(LogTest, NeverRaisesWhenNothingCanBeWritten) {
    SetExeOrDllPath("/nonexistent-calvane-dir/deeper/shop");
    EXPECT_NO_THROW(Log("lost"));
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-calvane-dir"));
    // The module directory is a plain file: neither the Log directory nor
    // the fallback can hold the file.
    WriteFile(Dir / "blocker", "x");
    SetExeOrDllPath(Dir / "blocker/shop");
    EXPECT_NO_THROW(Log("lost"));
    EXPECT_EQ(ReadFile(Dir / "blocker"), "x");
}

TEST_F(LogTest, ConcurrentWritersLoseNoLine) {
    SetExeOrDllPath(Dir / "web/shop");
    const int threads = 4, perThread = 250;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            CurrentRequestContext().RequestNumber = 100 + t;
            for (int i = 0; i < perThread; ++i) Log("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& th : pool) th.join();
    // Every line whole, and each thread's lines all there in its own order
    // (a thread that lost the race to create the directory must not have
    // written elsewhere).
    const std::string text = ReadFile(Dir / "web/Log/shop.Log");
    std::vector<std::vector<int>> got(threads);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(pos, end + 2 - pos);
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str() + line.find(" : ") + 3, "thread %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        EXPECT_EQ(line, Line("thread " + std::to_string(t) + " line " + std::to_string(i), 100 + t));
        got[t].push_back(i);
        pos = end + 2;
    }
    std::vector<int> all(perThread);
    for (int i = 0; i < perThread; ++i) all[i] = i;
    for (int t = 0; t < threads; ++t) EXPECT_EQ(got[t], all) << "thread " << t;
}

}  // namespace
}  // namespace calvane_test
