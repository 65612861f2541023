// A request's output is gathered and written in one piece at its end, in
// exactly the order written; it is written through when it outgrows the
// buffer, when the application flushes, outside a request, and when the
// process ends inside a request.
#include <gtest/gtest.h>

#include <thread>

#include <calvane/calvane.h>

#include "ChildProcess.h"

using namespace calvane;

namespace {

// Keeps every write apart, in a log that outlives the stream.
struct WriteLog {
    std::vector<std::string> Writes;
    std::string All() const {
        std::string s;
        for (const std::string& w : Writes) s += w;
        return s;
    }
};

class RecordingStream : public TStream {
public:
    explicit RecordingStream(WriteLog& Log) : FLog(Log) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* Buffer, int32_t Count) override {
        FLog.Writes.emplace_back(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
        return Count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }

private:
    WriteLog& FLog;
};

TEST(OutputBuffer, WritesInOrderAndOnlyWhenFullFlushedOrEnded) {
    const size_t cap = TOutputBuffer::kCapacity;
    const std::string big(cap + 10, 'B'), half(cap / 2 + 1, 'h'), whole(cap, 'w'), nearly(cap - 2, 'n');
    // Steps: a text to write, or "|" to flush, "<" to begin, ">" to end.
    const struct {
        const char* What;
        std::vector<std::string> Steps;
        std::vector<size_t> Writes;  // the sizes that reached the stream
    } cases[] = {
        {"gathered, one write at the end", {"<", "a", "bc", "", "def", ">"}, {6}},
        {"written through outside a request", {"a", "bc"}, {1, 2}},
        {"flush splits the output", {"<", "ab", "|", "|", "c", ">"}, {2, 1}},
        {"a full buffer goes out first", {"<", half, half, "x", ">"}, {half.size(), half.size() + 1}},
        {"a piece larger than the buffer goes straight through", {"<", "ab", big, "c", ">"}, {2, big.size(), 1}},
        {"nothing written, nothing to write", {"<", ">"}, {}},
        {"a piece that fills the buffer exactly is gathered", {"<", whole, ">"}, {cap}},
        {"and after other bytes goes straight through", {"<", "a", whole, "b", ">"}, {1, cap, 1}},
        {"the buffer filled exactly, then one byte more", {"<", "ab", nearly, "c", ">"}, {cap, 1}},
    };
    for (const auto& c : cases) {
        WriteLog log;
        std::unique_ptr<TStream> out = std::make_unique<RecordingStream>(log);
        TOutputBuffer buffer(out);
        std::string expected;
        for (const std::string& s : c.Steps) {
            if (s == "<") buffer.Begin();
            else if (s == ">") buffer.End();
            else if (s == "|") buffer.Flush();
            else {
                buffer.Write(s.data(), static_cast<int32_t>(s.size()));
                expected += s;
            }
        }
        std::vector<size_t> sizes;
        for (const std::string& w : log.Writes) sizes.push_back(w.size());
        EXPECT_EQ(sizes, c.Writes) << c.What;
        EXPECT_EQ(log.All(), expected) << c.What;
        EXPECT_EQ(buffer.Pending(), 0u) << c.What;
    }
}

TEST(OutputBuffer, WhatIsLeftIsWrittenWhenTheBufferGoesAway) {
    // A thread's request state goes away with the thread (and the main
    // thread's at process exit): what it still holds is written then.
    WriteLog log;
    std::thread([&log] {
        TCgiStdContext& ctx = CgiStdContext();
        ctx.OutStream = std::make_unique<RecordingStream>(log);
        ctx.Output.Begin();
        ctx.Output.Write("late", 4);
        EXPECT_TRUE(log.Writes.empty());
    }).join();
    EXPECT_EQ(log.Writes, std::vector<std::string>{"late"});
}

TEST(StdEngineOutput, ARequestAnswersInOneWriteUnlessTheApplicationFlushes) {
    for (const bool flush : {false, true}) {
        WriteLog log;
        CgiStdContext().OutStream = std::make_unique<RecordingStream>(log);
        TCGIStdEngine e(nullptr);
        e.SetOnExecRequest([&](TObject*) {
            PutHttpHeader("X-Id", "1");
            PutLine("<P>one");
            if (flush) FlushOutput();
            PutBinary("two", 3);
        });
        e.ExecuteRequest();
        const std::string page = "HTTP/1.0 200 OK\r\nX-Id:1\r\ncontent-type:text/html\r\n\r\n<P>one\r\ntwo";
        if (flush)
            EXPECT_EQ(log.Writes, (std::vector<std::string>{page.substr(0, page.size() - 3), "two"}));
        else
            EXPECT_EQ(log.Writes, std::vector<std::string>{page});
        // Output after the request is written through at once.
        e.Put("!");
        EXPECT_EQ(log.Writes.back(), "!");
        CgiStdContext().OutStream.reset();
        SetCurrentHttpEngine(nullptr);
    }
}

// An application's engine that overrides Put sees every text of the
// request through it, the header lines and the page writers' text
// included, as each went through Put before they were gathered.
class TSeeingEngine : public TCGIStdEngine {
public:
    using TCGIStdEngine::TCGIStdEngine;
    void Put(const std::string& Text) override {
        Seen += Text;
        TCGIStdEngine::Put(Text);
    }
    std::string Seen;
};

TEST(StdEngineOutput, ADescendantsOwnPutSeesEveryText) {
    WriteLog log;
    CgiStdContext().OutStream = std::make_unique<RecordingStream>(log);
    TSeeingEngine e(nullptr);
    e.SetOnExecRequest([&](TObject*) {
        PutHttpHeader("X-Id", "1");
        PutLine("<P>one");
        THttpInput field(nullptr);
        field.SetName("Who");
        field.Put();
    });
    e.ExecuteRequest();
    EXPECT_EQ(log.All(),
              "HTTP/1.0 200 OK\r\nX-Id:1\r\ncontent-type:text/html\r\n\r\n<P>one\r\n"
              "<INPUT NAME=\"Who\" TYPE=\"TEXT\">");
    // Put sees a text before the header lines that its first page text
    // brings out; the blank line after them is the engine's own.
    EXPECT_EQ(e.Seen,
              "HTTP/1.0 200 OK\r\nX-Id:1\r\n<P>one\r\ncontent-type:text/html\r\n"
              "<INPUT NAME=\"Who\" TYPE=\"TEXT\">");
    CgiStdContext().OutStream.reset();
    SetCurrentHttpEngine(nullptr);
}

// The process ends inside the request handler: what the request wrote
// before still reaches the client.
TEST(StdEngineOutput, OutputSurvivesAnEndInsideTheRequest) {
    const struct {
        const char* What;
        std::function<void()> End;
        bool Exact;
    } cases[] = {
        {"TerminateCgi", [] { TerminateCgi(); }, true},
        {"exit", [] { std::exit(3); }, true},
        {"an exception that is no std::exception", [] { throw 42; }, false},
    };
    for (const auto& c : cases) {
        const childproc::Result r =
            childproc::Run({"SERVER_SOFTWARE=test-server", "QUERY_STRING=a=1"}, "", {"prog"}, [&](int argc, char** argv) {
                Application.Initialize(argc, argv);
                TForm* form = Application.CreateForm<TForm>();
                TCGIStdEngine::CreateEngine(
                    form, nullptr,
                    [&](TObject*) {
                        Put("<P>before");
                        c.End();
                    },
                    nullptr, nullptr, true, "text/html", true, 10000, "", "", true, NormalMode, false);
            });
        // The exception ends up in the test framework, which reports it on
        // standard output after the page.
        EXPECT_EQ(r.Out.substr(0, 52), "HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n<P>before") << c.What;
        EXPECT_EQ(r.Out.size() == 52, c.Exact) << c.What;
    }
}

}  // namespace
