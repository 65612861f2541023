// The request lifecycle of the engine base class: events, error reporting,
// temporary files, the request number, Loaded and construction.
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"

namespace calvane_test {
namespace {

// Each test gets a module path in a scratch directory, so that the log
// lines of failing requests can be read back.
class Lifecycle : public ::testing::Test {
protected:
    // Pointing the module at Dir/app makes the engine write its log to Dir/Log/app.Log, which
    // LogText reads back.
    void SetUp() override {
        SetExeOrDllPath(Dir / "app");
        // The request number lives in the per-thread request context and outlives a test, so it is
        // reset here; several tests below expect 0 once a request ends.
        CurrentRequestContext().RequestNumber = 0;
    }
    void TearDown() override { SetExeOrDllPath(""); }
    std::string LogText() { return ReadFile(Dir / "Log/app.Log"); }

    TScratchDir Dir;
    // Unsetting CGI_LOG_DIR stops the environment from moving the log away from the module's Log
    // directory.
    TScopedEnv NoLogDir{"CGI_LOG_DIR", nullptr};
};

// Two runs give first, exec, last, exec, last: the first-request event fires only on the engine's
// first request, while exec and last fire on every request, in that order.
TEST_F(Lifecycle, EventsInOrderAndFirstOnlyOnce) {
    TMemoryEngine engine;
    std::vector<std::string> seen;
    engine.SetOnFirstExecRequest([&](TObject* s) { seen.push_back(s == &engine ? "first" : "?"); });
    engine.SetOnLastExecRequest([&](TObject* s) { seen.push_back(s == &engine ? "last" : "?"); });
    // Inside the exec handler CurrentHttpEngine must point at the running engine; the first run
    // checks this, the second only records the call.
    engine.Run([&] { seen.push_back(CurrentHttpEngine() == &engine ? "exec" : "?"); });
    engine.Run([&] { seen.push_back("exec"); });
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "exec", "last", "exec", "last"}));
}

TEST_F(Lifecycle, RequestNumberTagsTheRequestAndIsClearedAfter) {
    TMemoryEngine engine;
    int32_t during = -1;
    // With no number set before the request, the engine assigns one in the range 0 to 999 for its
    // duration and clears it back to 0 afterwards.
    engine.Run([&] { during = CurrentRequestContext().RequestNumber; });
    EXPECT_GE(during, 0);
    EXPECT_LE(during, 999);
    EXPECT_EQ(CurrentRequestContext().RequestNumber, 0);
    // A number set before the request (as a server does) is kept.
    CurrentRequestContext().RequestNumber = 42;
    engine.Run([&] { during = CurrentRequestContext().RequestNumber; });
    EXPECT_EQ(during, 42);
    EXPECT_EQ(CurrentRequestContext().RequestNumber, 0);
}

TEST_F(Lifecycle, ErrorGoesToOnRequestErrorAndNotToTheLog) {
    TMemoryEngine engine;
    std::string reason;
    TObject* sender = nullptr;
    engine.SetOnRequestError([&](TObject* s, const std::exception& e) {
        sender = s;
        reason = e.what();
    });
    // An EConvertError with an OnRequestError handler set goes to that handler with the engine as
    // sender; no header was written, so the output is empty and no log file appears.
    const std::string out = engine.Run([] { throw EConvertError("bad number"); });
    EXPECT_EQ(out, "");  // the header is skipped and nothing is written for the error
    EXPECT_EQ(sender, &engine);
    EXPECT_EQ(reason, "bad number");
    EXPECT_FALSE(FileExists(Dir / "Log/app.Log"));
}

TEST_F(Lifecycle, UnhandledErrorIsLoggedWithTheRequestNumber) {
    TMemoryEngine engine;
    CurrentRequestContext().RequestNumber = 321;
    // With no handler, a std::runtime_error produces a 500 status, the content type and the fixed
    // error page. The log line carries the request number 321 after a comma and two blanks.
    const std::string out = engine.Run([] { throw std::runtime_error("boom"); });
    // The client gets a plain 500 page that tells nothing of the failure.
    EXPECT_EQ(out, "Status:500 Internal Server Error\r\n" + kContentType + kInternalErrorPage);
    EXPECT_EQ(out.find("boom"), std::string::npos);
    const std::string log = LogText();
    EXPECT_NE(log.find(",  321 : Unhandled exception : boom\r\n"), std::string::npos) << log;
    EXPECT_EQ(CurrentRequestContext().RequestNumber, 0);
}

TEST_F(Lifecycle, OutputBeforeTheErrorKeepsItsHeaderAndNothingIsAdded) {
    TMemoryEngine engine;
    engine.SetOnRequestError([](TObject*, const std::exception&) {});
    EXPECT_EQ(engine.Run([] {
        Put("<p>");
        throw Exception("late");
    }),
              kStatus + kContentType + "<p>");
    // A header line written before the error stays alone: no automatic
    // completion after an exception.
    EXPECT_EQ(engine.Run([] {
        // A header line written just before the exception is followed by neither the content type
        // nor a blank line, because the header is not completed after an error.
        PutHttpHeader("Set-Cookie", "a");
        throw Exception("late");
    }),
              kStatus + "Set-Cookie:a\r\n");
}

TEST_F(Lifecycle, ExitRequestDeletesTemporaryFilesAlsoAfterAnError) {
    TMemoryEngine engine;
    engine.SetOnRequestError([](TObject*, const std::exception&) {});
    const std::string a = Dir / "a.tmp", b = Dir / "b.tmp";
    WriteFile(a, "x");
    WriteFile(b, "y");
    engine.Run([&] {
        auto& files = CurrentRequestContext().TempFiles;
        files = std::make_unique<TStringList>();
        files->Add(a);
        // The three entries show that a listed file that does not exist is skipped, both real
        // files are deleted even though the request threw, and TempFiles is reset to null.
        files->Add(Dir / "never-created.tmp");  // missing files are skipped
        files->Add(b);
        throw Exception("fail");
    });
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(FileExists(b));
    EXPECT_EQ(CurrentRequestContext().TempFiles, nullptr);
}

// A thrown int is not a std::exception, so it escapes ExecuteRequest unhandled. The temporary file
// stays and the request number keeps 5, which is why the test clears both itself at the end.
TEST_F(Lifecycle, ForeignExceptionLeavesAtOnceWithoutExitRequest) {
    TMemoryEngine engine;
    const std::string a = Dir / "a.tmp";
    WriteFile(a, "x");
    CurrentRequestContext().RequestNumber = 5;
    engine.SetOnExecRequest([&](TObject*) {
        CurrentRequestContext().TempFiles = std::make_unique<TStringList>();
        CurrentRequestContext().TempFiles->Add(a);
        throw 42;
    });
    EXPECT_THROW(engine.ExecuteRequest(), int);
    EXPECT_TRUE(FileExists(a));
    EXPECT_EQ(CurrentRequestContext().RequestNumber, 5);
    CurrentRequestContext().TempFiles.reset();
    CurrentRequestContext().RequestNumber = 0;
}

TEST_F(Lifecycle, ExceptionInsideOnRequestErrorIsNotCaught) {
    TMemoryEngine engine;
    engine.SetOnRequestError([](TObject*, const std::exception&) { throw std::logic_error("handler"); });
    EXPECT_THROW(engine.Run([] { throw Exception("first"); }), std::logic_error);
    // The throwing handler skips the cleanup of the request number, so it is reset by hand for
    // later tests on this thread.
    CurrentRequestContext().RequestNumber = 0;
}

TEST_F(Lifecycle, TwoThreadsOnOneEngineKeepTheirOwnRequestState) {
    // Clearing the main thread's engine slot lets the last check prove that the worker threads set
    // only their own slots.
    SetCurrentHttpEngine(nullptr);
    TMemoryEngine engine;
    TTurns turns;
    struct Seen {
        std::string Out;
        int32_t Number = -1;
        THttpEngine* Engine = nullptr;
        int32_t NumberAfter = -1;
    } a, b;
    // thread_local gives each thread its own role, so the single shared handler writes into a or b
    // depending on which thread runs it.
    thread_local char role = 0;
    engine.SetOnExecRequest([&](TObject*) {
        Seen& me = role == 'a' ? a : b;
        me.Number = CurrentRequestContext().RequestNumber;
        me.Engine = CurrentHttpEngine();
        // The turns force this interleaving: A writes a header line and signals 1; B waits for 1,
        // writes a full header and body, then signals 2; A waits for 2 and writes its body. Shared
        // header state would break one of the two expected outputs.
        if (role == 'a') {
            PutHttpHeader("Set-Cookie", "a=1");  // A has begun its header ...
            turns.Step(1);
            turns.Wait(2);
            Put("<a>");  // ... and B's finished header must not stop A's
        } else {
            turns.Wait(1);
            PutHttpHeader("Set-Cookie", "b=1");  // A's started header must not hide B's status line
            Put("<b>");
            turns.Step(2);
        }
    });
    auto run = [&](char r, int32_t number, Seen& me) {
        role = r;
        CurrentRequestContext().RequestNumber = number;
        // Each thread clears and reads its own output; the distinct expectations for a and b hold
        // only if the two threads' bytes stay apart.
        TMemoryEngine::Output().clear();
        engine.ExecuteRequest();
        me.Out = TMemoryEngine::Output();
        me.NumberAfter = CurrentRequestContext().RequestNumber;
    };
    std::thread ta(run, 'a', 7, std::ref(a));
    std::thread tb(run, 'b', 8, std::ref(b));
    ta.join();
    tb.join();
    EXPECT_EQ(a.Out, kStatus + "Set-Cookie:a=1\r\n" + kContentType + "<a>");
    EXPECT_EQ(b.Out, kStatus + "Set-Cookie:b=1\r\n" + kContentType + "<b>");
    EXPECT_EQ(a.Number, 7);
    EXPECT_EQ(b.Number, 8);
    EXPECT_EQ(a.Engine, &engine);
    EXPECT_EQ(b.Engine, &engine);
    EXPECT_EQ(a.NumberAfter, 0);
    EXPECT_EQ(b.NumberAfter, 0);
    EXPECT_EQ(CurrentHttpEngine(), nullptr);  // the main thread's slot is untouched
}

// ---- getters -------------------------------------------------------------------

TEST(Getters, FurtherHandlingOfServerVariables) {
    TMemoryEngine engine;
    // Only the exact text "1" counts as secure; blanks around it, "01", "true" and the empty
    // string are all false.
    for (const char* v : {"1"}) {
        engine.Vars["SERVER PORT SECURE"] = v;
        EXPECT_TRUE(engine.GetServerPortSecure()) << v;
    }
    for (const char* v : {" 1", "01", "true", "", "1 "}) {
        engine.Vars["SERVER PORT SECURE"] = v;
        EXPECT_FALSE(engine.GetServerPortSecure()) << '"' << v << '"';
    }
    // A content length that is not wholly an int32 number gives 0: letters, empty text, trailing
    // characters and "99999999999", which exceeds the int32 range. A leading minus is accepted, so
    // "-5" yields -5.
    const std::pair<const char*, int32_t> lengths[] = {
        {"123", 123}, {"abc", 0}, {"", 0}, {"99999999999", 0}, {"12x", 0}, {"-5", -5}};
    for (const auto& [text, value] : lengths) {
        engine.Vars["CONTENT LENGTH"] = text;
        EXPECT_EQ(engine.GetContentLength(), value) << text;
    }
    // Only the exact uppercase marker is read as an empty query string; the lowercase spelling is
    // returned unchanged.
    engine.Vars["QUERY STRING"] = "#1NOT_AVAILABLE#1";
    EXPECT_EQ(engine.GetQueryString(), "");
    engine.Vars["QUERY STRING"] = "#1not_available#1";
    EXPECT_EQ(engine.GetQueryString(), "#1not_available#1");
}

// GetURL prefers URL, then EXECUTABLE PATH, then SCRIPT NAME; each variable is added in turn to
// show it overriding the one before.
TEST(Getters, UrlFallsBackToExecutablePathThenScriptName) {
    TMemoryEngine engine;
    engine.Vars["SCRIPT NAME"] = "/cgi-bin/shop";
    EXPECT_EQ(engine.GetURL(), "/cgi-bin/shop");
    engine.Vars["EXECUTABLE PATH"] = "/cgi-bin/shop.exe";
    EXPECT_EQ(engine.GetURL(), "/cgi-bin/shop.exe");
    engine.Vars["URL"] = "/shop";
    EXPECT_EQ(engine.GetURL(), "/shop");
}

// ---- construction, Loaded, properties -----------------------------------------

TEST(Construction, PublishedPropertiesInOrderWithTheirDefaults) {
    TMemoryEngine engine;
    EXPECT_EQ(engine.AutoContentType(), "text/html");
    EXPECT_TRUE(engine.AutoReadInput());
    EXPECT_EQ(engine.AutoReadLimit(), 10000);
    EXPECT_TRUE(engine.AutoHttpHeader());
    EXPECT_EQ(engine.TempDir(), "");
    std::vector<std::string> names;
    // Besides the defaults, the published properties must appear in exactly this order: the five
    // plain properties first, then the four events.
    for (const TPropInfo* p : THttpEngine::StaticClassInfo().Props()) {
        names.emplace_back(p->Name);
        // Stored only when changed: every default matches the initial value,
        // and the two texts have no default (they are always stored).
        if (p->Kind != TPropKind::Event) {
            EXPECT_EQ(p->IsDefault(engine), p->Default.has_value()) << p->Name;
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"AutoContentType", "AutoReadInput", "AutoReadLimit", "AutoHttpHeader",
                                               "TempDir", "OnExecRequest", "OnFirstExecRequest", "OnRequestError",
                                               "OnLastExecRequest"}));
}

// An engine whose owner is designing leaves ShowMainForm alone; an engine built at run time
// switches it off.
TEST(Construction, HidesTheMainFormUnlessDesigning) {
    Application.SetShowMainForm(true);
    TComponent designer(nullptr);
    designer.SetDesigning(true);
    TMemoryEngine designed(&designer);
    EXPECT_TRUE(Application.ShowMainForm());
    TMemoryEngine running;
    EXPECT_FALSE(Application.ShowMainForm());
}

TEST(Loaded, ValidEngineOnAFormClaimsTheThreadAndHidesTheForm) {
    SetCurrentHttpEngine(nullptr);
    TForm form(nullptr);
    form.Show();
    auto* invalid = new TMemoryEngine(&form);
    invalid->Valid = false;
    auto* first = new TMemoryEngine(&form);
    auto* second = new TMemoryEngine(&form);
    // An engine marked invalid neither claims the thread nor touches the form. Each valid engine's
    // Loaded overwrites the thread's current engine, so the last one called wins, and the owning
    // form ends up minimized and hidden.
    invalid->Loaded();
    EXPECT_EQ(CurrentHttpEngine(), nullptr);
    EXPECT_TRUE(form.Visible());
    first->Loaded();
    second->Loaded();
    EXPECT_EQ(CurrentHttpEngine(), second);  // the last valid one wins
    EXPECT_EQ(form.WindowState(), wsMinimized);
    EXPECT_FALSE(form.Visible());
    SetCurrentHttpEngine(nullptr);
}

TEST(Loaded, DoesNothingWithoutOwnerOrWhileDesigning) {
    SetCurrentHttpEngine(nullptr);
    TMemoryEngine orphan;
    // Loaded does nothing for an engine without an owner or with a designing owner; a data module
    // owner is enough to claim the thread.
    orphan.Loaded();
    EXPECT_EQ(CurrentHttpEngine(), nullptr);
    TForm form(nullptr);
    form.SetDesigning(true);
    auto* designed = new TMemoryEngine(&form);
    designed->Loaded();
    EXPECT_EQ(CurrentHttpEngine(), nullptr);
    EXPECT_EQ(form.WindowState(), wsNormal);
    // Owned by a data module: claims the thread, no form to hide.
    TDataModule module(nullptr);
    auto* engine = new TMemoryEngine(&module);
    engine->Loaded();
    EXPECT_EQ(CurrentHttpEngine(), engine);
    SetCurrentHttpEngine(nullptr);
}

TEST(CriticalSections, ReentrantForTheOwnerAndNullHandlesIgnored) {
    TMemoryEngine engine;
    // Null handles are accepted and ignored by enter, exit and terminate.
    engine.CriticalEnter(nullptr);
    engine.CriticalExit(nullptr);
    engine.CriticalTerminate(nullptr);
    void* lock = engine.CriticalCreate();
    ASSERT_NE(lock, nullptr);
    // The lock is re-entrant for its owner and must be exited as often as it was entered; one exit
    // too few would block the other thread and hang join.
    engine.CriticalEnter(lock);
    engine.CriticalEnter(lock);
    engine.CriticalExit(lock);
    engine.CriticalExit(lock);
    // Released twice: another thread can now take it.
    std::thread other([&] {
        engine.CriticalEnter(lock);
        engine.CriticalExit(lock);
    });
    other.join();
    engine.CriticalTerminate(lock);
}

// The misuse cases of the output path: what a request that goes wrong
// sends and logs.

TEST_F(Lifecycle, AHeaderLineAfterTheHeaderIsLoggedAndLeftOut) {
    TMemoryEngine engine;
    EXPECT_EQ(engine.Run([] {
        // A cookie set after body output has started is dropped from the response and named in the
        // log instead, so the body stays intact.
        PutLine("<p>");
        SetCookie("late", "1");
        PutLine("</p>");
    }),
              kStatus + kContentType + "<p>\r\n</p>\r\n");
    const std::string log = LogText();
    EXPECT_NE(log.find(" : Header line after the end of the header left out: Set-Cookie\r\n"), std::string::npos)
        << log;
}

TEST_F(Lifecycle, AnUnhandledErrorBeforeAnyOutputAnswers500) {
    const struct {
        const char* What;
        bool AutoHeader;
        std::string ScriptName;
        std::string Status;
    } cases[] = {
        {"parsed header", true, "/cgi-bin/app", "Status:500 Internal Server Error\r\n"},
        {"nph", true, "/cgi-bin/nph-app", "HTTP/1.0 500 Internal Server Error\r\n"},
        {"automatic header off", false, "/cgi-bin/app", "Status:500 Internal Server Error\r\n"},
    };
    for (const auto& c : cases) {
        TMemoryEngine engine;
        engine.SetAutoHttpHeader(c.AutoHeader);
        engine.Vars["SCRIPT NAME"] = c.ScriptName;
        // In every case the reply is a 500 status, the content type and the error page. A script
        // name starting with "nph-" turns the status into an HTTP/1.0 line, and a status of 201
        // chosen earlier is replaced.
        const std::string out = engine.Run([] {
            // A status chosen for the header that never came is replaced.
            // (Without the automatic header it would be written at once.)
            if (CurrentHttpEngine()->AutoHttpHeader()) SetHttpStatus(201);
            throw Exception("secret detail");
        });
        EXPECT_EQ(out, c.Status + kContentType + kInternalErrorPage) << c.What;
    }
    // The exception text appears only in the log, never in the reply.
    EXPECT_NE(LogText().find("Unhandled exception : secret detail"), std::string::npos);
}

TEST_F(Lifecycle, NoErrorPageAfterOutputOrWithAnErrorHandler) {
    TMemoryEngine engine;
    // Once output has begun, a later error adds nothing. When a handler is set, its own output
    // follows the automatic header in place of the error page.
    EXPECT_EQ(engine.Run([] {
        Put("<p>");
        throw Exception("late");
    }),
              kStatus + kContentType + "<p>");
    engine.SetOnRequestError([](TObject*, const std::exception&) { Put("<handled>"); });
    EXPECT_EQ(engine.Run([] { throw Exception("x"); }), kStatus + kContentType + "<handled>");
}

}  // namespace
}  // namespace calvane_test
