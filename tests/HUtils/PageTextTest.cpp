#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <calvane/HUtils/HUtils.h>
#include <calvane/HUtils/PageText.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

// A memory engine with the automatic header on, at the start of a request:
// the header goes before the first text that starts with '<'.
struct HeaderEngine : testing::TMemoryEngine {
    HeaderEngine() {
        SetAutoHttpHeader(true);
        RequestContext& ctx = CurrentRequestContext();
        ctx.HeaderDone = 0;
        ctx.HeaderStarted = 0;
        ctx.HeaderEnded = false;
        ctx.OutputStarted = false;
    }
};

// One Put of First and Second joined; App: written by application code
// between the writer's pieces (the writer flushes first).
struct Piece {
    const char* First;
    const char* Second;
    bool App;
};

// The bytes of one Put per piece, and of the same pieces gathered.
std::string OnePutEach(const std::vector<Piece>& Pieces) {
    HeaderEngine engine;
    for (const Piece& p : Pieces) Put(std::string(p.First) + p.Second);
    return engine.Out;
}

std::string Gathered(const std::vector<Piece>& Pieces) {
    HeaderEngine engine;
    {
        TPageText page;
        for (const Piece& p : Pieces) {
            if (p.App) {
                page.Flush();
                Put(std::string(p.First) + p.Second);
            } else {
                page.Put({p.First, p.Second});
            }
        }
        page.Flush();
    }
    return engine.Out;
}

TEST(PageText, GatheredPiecesKeepTheHeaderInPlace) {
    const struct {
        const char* Name;
        std::vector<Piece> Pieces;
    } cases[] = {
        {"PageStartsWithMarkup", {{"<HTML>", "\r\n", false}, {"text", "", false}, {"<P>", "", false}}},
        {"TextBeforeMarkup", {{"\r\n", "", false}, {"<P>", "x", false}, {"y", "", false}}},
        {"SeveralTextsBeforeMarkup", {{"a", "", false}, {"b", "", false}, {"<c>", "", false}, {"d", "", false}}},
        {"MarkupInTheSecondPart", {{"", "<B>", false}, {"x", "", false}}},
        {"MarkupAfterTextInOnePiece", {{"x", "<B>", false}, {"<I>", "", false}}},
        {"EmptyPieces", {{"", "", false}, {"t", "", false}, {"", "", false}, {"<u>", "", false}}},
        {"NoMarkupAtAll", {{"plain", "", false}, {" text", "", false}}},
        {"ApplicationWritesBetween", {{"t", "", false}, {"<app>", "", true}, {"u", "", false}, {"<v>", "", false}}},
        {"ApplicationWritesFirst", {{"app", "", true}, {"t", "", false}, {"<v>", "", false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Gathered(c.Pieces), OnePutEach(c.Pieces)) << c.Name;
}

TEST(PageText, TextGatheredBeforeAnExceptionIsWritten) {
    testing::TMemoryEngine engine;
    try {
        TPageText page;
        page.Put({"<P>", "before"});
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(engine.Out, "<P>before");
}

// A long text is not held whole: it goes out in pieces of about 16 KB, each
// piece it was given kept in one Put.
TEST(PageText, LongTextGoesOutOnTheWay) {
    struct Counting : testing::TMemoryEngine {
        std::vector<size_t> Sizes;
        void Put(const std::string& Text) override {
            TMemoryEngine::Put(Text);
            Sizes.push_back(Text.size());
        }
    } engine;
    const std::string piece = "<P>" + std::string(97, 'x');
    {
        TPageText page;
        for (int i = 0; i < 1000; ++i) page.Put({piece});
        page.Flush();
    }
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += piece;
    EXPECT_EQ(engine.Out, expected);
    ASSERT_GT(engine.Sizes.size(), 1u);
    for (size_t size : engine.Sizes) {
        EXPECT_LE(size, 16384u + piece.size());
        EXPECT_EQ(size % piece.size(), 0u);
    }
}

TEST(PageText, DecimalsAsIntToStrWritesThem) {
    for (int64_t v : {int64_t(0), int64_t(7), int64_t(-12), int64_t(86399), INT64_MIN, INT64_MAX})
        EXPECT_EQ(std::string(std::string_view(TDecimal(v))), IntToStr(v)) << v;
}

// The template's text and its built-in entries are gathered; the header
// still lands before the first markup, after the text that precedes it.
TEST(PageText, FilterWithTheAutomaticHeader) {
    std::string header;
    {
        HeaderEngine engine;
        Put("<");
        header = engine.Out.substr(0, engine.Out.size() - 1);
    }
    ASSERT_FALSE(header.empty());
    THttpMemoFilter filter(nullptr);
    filter.SetOnHttpEntry([](std::string Name, bool& Handled) {
        Handled = Name == "APP";
        if (Handled) Put("[app]");
    });
    HeaderEngine engine;
    engine.Server = {{"REMOTE_ADDR", "10.0.0.1"}};
    filter.PutString("\r\nfrom %REMOTE_ADDR% %RANDOM_HIDDEN_INPUT% %APP%<P>end</P>");
    const std::string input = "<INPUT TYPE=\"HIDDEN\" NAME=\"RANDOM_HIDDEN_INPUT\" VALUE=\"";
    const size_t at = engine.Out.find(input);
    ASSERT_NE(at, std::string::npos) << engine.Out;
    EXPECT_EQ(engine.Out.substr(0, at), "\r\nfrom 10.0.0.1 " + header);
    const size_t value = at + input.size();
    const size_t close = engine.Out.find("\">", value);
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(engine.Out.substr(close), "\"> [app]<P>end</P>");
}

}  // namespace
}  // namespace calvane
