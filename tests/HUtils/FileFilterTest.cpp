#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <calvane/HUtils/HUtils.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

namespace fs = std::filesystem;

struct PathCase {
    std::string FileName;
    std::string Module;
    std::string Expected;
};

TEST(TemplatePaths, DefaultNameFromModule) {
    const PathCase cases[] = {
        {"", "C:\\WEB\\SHOP.EXE", "C:\\WEB\\SHOP.htm"},
        {"", "/srv/cgi/shop", "/srv/cgi/shop.htm"},
        {"", "/srv/cgi/shop.cgi", "/srv/cgi/shop.htm"},
        {"", "/srv/cgi/shop.cgi.bin", "/srv/cgi/shop.htm"},
        {"", "/srv/my.site/shop", "/srv/my.site/shop.htm"},
        {"", "C:\\MY.WEB\\SHOP", "C:\\MY.WEB\\SHOP.htm"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(DefaultTemplateFileName(c.Module), c.Expected) << c.Module;
}

TEST(TemplatePaths, RelativeNamesLieNextToTheModule) {
    const PathCase cases[] = {
        {"PAGE.HTM", "C:\\WEB\\SHOP.EXE", "C:\\WEB\\PAGE.HTM"},
        {"D:\\T\\PAGE.HTM", "C:\\WEB\\SHOP.EXE", "D:\\T\\PAGE.HTM"},
        {"page.htm", "/srv/cgi/shop", "/srv/cgi/page.htm"},
        {"sub/page.htm", "/srv/cgi/shop", "/srv/cgi/sub/page.htm"},
        {"/etc/page.htm", "/srv/cgi/shop", "/etc/page.htm"},
        // ":\" counts only as a drive right after the first character.
        {"AB:\\PAGE.HTM", "C:\\WEB\\SHOP.EXE", "C:\\WEB\\AB:\\PAGE.HTM"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(TemplateFilePath(c.FileName, c.Module), c.Expected) << c.FileName << " in " << c.Module;
}

class FileFilter : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/calvane-hutils-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
        SetExeOrDllPath(Dir + "/shop");
        Filter.SetName("HttpFileFilter1");
        // Every tag shows its name in brackets, so tags cut apart are visible.
        Filter.SetOnHttpEntry([](std::string Name, bool&) { Put("[" + Name + "]"); });
    }
    void TearDown() override {
        SetExeOrDllPath("");
        fs::remove_all(Dir);
    }
    void Write(const std::string& Name, const std::string& Bytes) {
        std::ofstream(Dir + "/" + Name, std::ios::binary) << Bytes;
    }
    std::string PutFile(const std::string& Bytes) {
        Write("page.htm", Bytes);
        Filter.SetFileName("page.htm");
        testing::TMemoryEngine engine;
        Filter.Put();
        return engine.Out;
    }

    std::string Dir;
    THttpFileFilter Filter{nullptr};
};

TEST_F(FileFilter, KeepsTheFilesLineBreaks) {
    EXPECT_EQ(PutFile("<P>%X%</P>\r\n<P>%Y\r\nZ%</P>\n"), "<P>[X]</P>\r\n<P>[Y\r\nZ]</P>\n");
}

// Five chunks that each hold a tag in their last bytes, joined into one
// piece of 1,277 bytes, the tags written with Open and Close.
std::string FiveChunkChain(const std::string& Open, const std::string& Close) {
    std::string s(250, 'a');
    for (char k = '1'; k <= '5'; ++k) s += Open + "T" + k + Close + (k < '5' ? std::string(251, 'x') : "end");
    return s;
}

// The file is read in chunks of 255 bytes; a chunk with a percent sign in
// its last 65 bytes takes the next chunk into the same scanned piece.
TEST_F(FileFilter, ChunkRule) {
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Expected;
    } cases[] = {
        {"SignInLastByte", std::string(254, 'a') + "%NAME%" + std::string(10, 'b'),
         std::string(254, 'a') + "[NAME]" + std::string(10, 'b')},
        {"SignAtWindowStart", std::string(190, 'a') + "%" + std::string(70, 'X') + "%t",
         std::string(190, 'a') + "[" + std::string(70, 'X') + "]t"},
        // One byte earlier the chunk is scanned alone, and the tag, cut in
        // two, stays as it is.
        {"SignBeforeWindow", std::string(189, 'a') + "%" + std::string(70, 'X') + "%t",
         std::string(189, 'a') + "%" + std::string(70, 'X') + "%t"},
        {"TwoBordersChained",
         std::string(250, 'a') + "%T1%" + std::string(254, 'b') + "%T2%" + "end",
         std::string(250, 'a') + "[T1]" + std::string(254, 'b') + "[T2]" + "end"},
        {"ExactMultiple", std::string(510, 'z'), std::string(510, 'z')},
        {"LongChainOfChunks", FiveChunkChain("%", "%"), FiveChunkChain("[", "]")},
        // Two chunks joined, then a chunk scanned alone after them.
        {"JoinedThenAlone", std::string(250, 'a') + "%T1%" + std::string(256, 'b') + "%T3%c",
         std::string(250, 'a') + "[T1]" + std::string(256, 'b') + "[T3]c"},
        {"ExactMultipleTagAtEnd", std::string(500, 'a') + "%T%" + std::string(7, 'z'),
         std::string(500, 'a') + "[T]" + std::string(7, 'z')},
        // A chunk's text ends at its first zero byte.
        {"ZeroByteEndsChunkText", std::string(10, 'a') + std::string(1, '\0') + std::string(244, 'x') + "tail",
         std::string(10, 'a') + "tail"},
        {"Empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PutFile(c.Bytes), c.Expected) << c.Name;
}

TEST_F(FileFilter, DefaultNameIsStoredFromTheModulePath) {
    Write("shop.htm", "<P>%X%</P>");
    testing::TMemoryEngine engine;
    Filter.Put();
    EXPECT_EQ(Filter.FileName(), Dir + "/shop.htm");
    EXPECT_EQ(engine.Out, "<P>[X]</P>");
    // The stored name is used from then on, even after the module moves.
    SetExeOrDllPath("/elsewhere/other");
    Filter.Put();
    EXPECT_EQ(engine.Out, "<P>[X]</P><P>[X]</P>");
}

TEST_F(FileFilter, RequestThreadsShareOneFilterWithTheDefaultName) {
    // Run under ThreadSanitizer in CI: the default name is stored by whichever
    // thread comes first, and every thread reads it.
    Write("shop.htm", "<P>%X%</P>");
    // One engine per request, created on the main thread as a server does;
    // each request thread makes its own current.
    std::vector<std::unique_ptr<testing::TMemoryEngine>> engines;
    for (int i = 0; i < 8; ++i) engines.push_back(std::make_unique<testing::TMemoryEngine>());
    // All threads start their first Put together, so that storing the
    // default name meets the other threads' reading it.
    std::atomic<int> waiting{static_cast<int>(engines.size())};
    std::vector<std::thread> threads;
    for (auto& engine : engines)
        threads.emplace_back([this, &waiting, e = engine.get()] {
            SetCurrentHttpEngine(e);
            --waiting;
            while (waiting > 0) std::this_thread::yield();
            for (int n = 0; n < 20; ++n) Filter.Put();
            SetCurrentHttpEngine(nullptr);
        });
    for (std::thread& t : threads) t.join();
    std::string expected;
    for (int n = 0; n < 20; ++n) expected += "<P>[X]</P>";
    for (const auto& engine : engines) EXPECT_EQ(engine->Out, expected);
    EXPECT_EQ(Filter.FileName(), Dir + "/shop.htm");
    while (!engines.empty()) engines.pop_back();  // last created first: each restores the one before
}

TEST_F(FileFilter, MissingFileRaisesAndWritesNothing) {
    testing::TMemoryEngine engine;
    Filter.SetFileName("absent.htm");
    try {
        Filter.Put();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "HttpFileFilter1 : Can not find file named " + Dir + "/absent.htm");
    }
    // A directory is no template either.
    fs::create_directory(Dir + "/sub");
    Filter.SetFileName(Dir + "/sub");
    EXPECT_THROW(Filter.Put(), Exception);
    EXPECT_EQ(engine.Out, "");
}

TEST_F(FileFilter, OpenErrorRaisesAndWritesNothing) {
    Write("page.htm", "text");
    Filter.SetFileName("page.htm");
    testing::TMemoryEngine engine;
    {
        // A holder of the exclusive lock refuses every other open.
        TFileStream holder(Dir + "/page.htm", fmOpenRead | fmShareExclusive);
        try {
            Filter.Put();
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "HttpFileFilter1 : open error " + Dir + "/page.htm");
        }
    }
    EXPECT_EQ(engine.Out, "");
}

TEST_F(FileFilter, HandlerExceptionPassesAndClosesTheFile) {
    Write("page.htm", "before %BOOM% after");
    Filter.SetFileName("page.htm");
    Filter.SetOnHttpEntry([](std::string, bool&) { throw std::runtime_error("boom"); });
    testing::TMemoryEngine engine;
    EXPECT_THROW(Filter.Put(), std::runtime_error);
    EXPECT_EQ(engine.Out, "before ");
    // Closed: an exclusive open succeeds again.
    EXPECT_NO_THROW(TFileStream(Dir + "/page.htm", fmOpenRead | fmShareExclusive));
}

TEST_F(FileFilter, ReadsAFixtureTemplate) {
    const std::string fixture = std::string(CALVANE_TEST_DATA) + "/HUtils/page.htm";
    Filter.SetFileName(fixture);
    Filter.SetOnHttpEntry([](std::string Name, bool& Handled) {
        Handled = Name == "TITLE";
        if (Handled) Put("Orders");
    });
    testing::TMemoryEngine engine("who=%3Cb%3EAnn", {{"REMOTE_ADDR", "127.0.0.1"}});
    Filter.Put();
    EXPECT_EQ(engine.Out,
              "<H1>Orders</H1>\r\n"
              "<P>Hello &#60;b&#62;Ann from 127.0.0.1, 100% sure.</P>\r\n"
              "<P></P>\r\n");
}

}  // namespace
}  // namespace calvane
