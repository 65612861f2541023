// TCGIStdEngine in the test process: variable lookup, construction and the
// request events, with the thread's streams pointed at in-memory files.
#include <gtest/gtest.h>

#include <thread>

#include <cstdlib>

#include <calvane/calvane.h>

#include "Utf8Scope.h"
#include "ChildProcess.h"

using namespace calvane;

namespace {

TEST(CgiVariableKey, GenericNamesBecomeEnvironmentNames) {
    const struct {
        const char* Name;
        const char* Key;
    } cases[] = {
        {"QUERY STRING", "QUERY_STRING"},         {"remote addr", "REMOTE_ADDR"},
        {"Http User Agent", "HTTP_USER_AGENT"},   {"CONTENT_LENGTH", "CONTENT_LENGTH"},
        {"EXECUTABLE PATH", "SCRIPT_NAME"},       {"executable_path", "SCRIPT_NAME"},
        {"EXECUTABLE  PATH", "EXECUTABLE__PATH"}, {"", ""},
        {"http x\xE9 y", "HTTP_X\xC9_Y"},        // beyond ASCII: the Windows-1252 letters
    };
    for (const auto& c : cases) EXPECT_EQ(CgiVariableKey(c.Name), c.Key) << c.Name;
    calvane_test::TUtf8Scope utf8;
    EXPECT_EQ(CgiVariableKey("http x\xC3\xA9 y\xC3\xBF"), "HTTP_X\xC3\x89_Y\xC5\xB8");
    EXPECT_EQ(CgiVariableKey("http x\xE9 y"), "HTTP_X\xE9_Y");  // no UTF-8 letter
}

// A request's variables as lines "NAME=value": the name matches the key
// upper-cased, the "=" included, and the first matching line wins.
TEST(RequestVariableValue, MatchesNamesUpperCasedAndWholeOnly) {
    TStringList vars;
    for (const char* line : {"HTTP_COOKIE=a=b", "query_string=x&y", "EMPTY=", "REMOTE_ADDR=1", "Remote_Addr=2",
                             "N\xe9" "E=latin", "N\xc3\xa9" "E=utf"})
        vars.Add(line);
    const struct {
        const char* Key;
        const char* Ansi;
        const char* Utf8;
    } cases[] = {
        {"HTTP_COOKIE", "a=b", "a=b"}, {"HTTP", "", ""},        {"QUERY_STRING", "x&y", "x&y"},
        {"EMPTY", "", ""},             {"REMOTE_ADDR", "1", "1"}, {"MISSING", "", ""},
        {"N\xc9" "E", "latin", ""},      {"N\xc3\x89" "E", "", "utf"}, {"", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RequestVariableValue(vars, c.Key), c.Ansi) << c.Key;
    calvane_test::TUtf8Scope utf8;
    for (const auto& c : cases) EXPECT_EQ(RequestVariableValue(vars, c.Key), c.Utf8) << c.Key;
}

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
public:
    void Set(const char* Name, const char* Value) {
        Remember(Name);
        setenv(Name, Value, 1);
    }
    void Unset(const char* Name) {
        Remember(Name);
        unsetenv(Name);
    }
    ~EnvGuard() {
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            if (it->second.first)
                setenv(it->first.c_str(), it->second.second.c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    void Remember(const char* Name) {
        const char* v = getenv(Name);
        FSaved.push_back({Name, {v != nullptr, v ? v : ""}});
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> FSaved;
};

TEST(StdEngineServerVar, EnvironmentPath) {
    EnvGuard env;
    env.Set("REMOTE_ADDR", "10.1.2.3");
    env.Set("SCRIPT_NAME", "/cgi-bin/shop");
    env.Unset("QUERY_STRING");
    TCGIStdEngine e(nullptr);
    EXPECT_EQ(e.ServerVar("remote addr"), "10.1.2.3");
    EXPECT_EQ(e.GetExecutablePath(), "/cgi-bin/shop");
    EXPECT_EQ(e.ServerVar("executable_path"), "/cgi-bin/shop");
    // A missing variable is empty, not the missing-value sentinel.
    EXPECT_EQ(e.ServerVar("QUERY STRING"), "");
}

// The environment path builds the key of a short ASCII name itself: every
// name finds the variable that the key function names, including names
// with every ASCII byte, beyond ASCII, with a NUL and past the stack key.
TEST(StdEngineServerVar, EnvironmentPathAgreesWithTheKeyFunction) {
    std::string ascii;
    for (char c = 0x21; c < 0x7F; ++c)
        if (c != '=') ascii += c;
    const std::string names[] = {"QUERY STRING", "remote addr", "Http User Agent", "EXECUTABLE PATH",
                                 "executable_path", "EXECUTABLE  PATH", "http x\xE9 y", "x\x7F\x01y z",
                                 ascii.substr(0, 63), ascii.substr(30, 62), ascii.substr(0, 64),
                                 std::string(70, 'v')};
    EnvGuard env;
    env.Set("SCRIPT_NAME", "/cgi-bin/shop");
    for (const std::string& name : names)
        if (CgiVariableKey(name) != "SCRIPT_NAME") env.Set(CgiVariableKey(name).c_str(), ("for " + name).c_str());
    TCGIStdEngine e(nullptr);
    for (const std::string& name : names) {
        const std::string expected = CgiVariableKey(name) == "SCRIPT_NAME" ? "/cgi-bin/shop" : "for " + name;
        EXPECT_EQ(e.ServerVar(name), expected) << name;
    }
    // A NUL names no variable, even where the bytes before it would.
    EXPECT_EQ(e.ServerVar(std::string("remote addr\0x", 13)), "");
}

TEST(StdEngineServerVar, RequestVariableListPathReturnsWholeValues) {
    const std::string longCookie(300, 'c');
    const std::string longQuery = "q=" + std::string(5000, 'x');
    TCgiStdContext& ctx = CgiStdContext();
    ctx.RequestVariables = std::make_unique<TStringList>();
    for (const std::string& line :
         {"HTTP_COOKIE=" + longCookie, std::string("QUERY_STRING=") + longQuery, std::string("remote_addr=192.0.2.7"),
          std::string("REMOTE_ADDR=second"), std::string("PATH_INFO="), std::string("SERVER_NAME"),
          std::string("SCRIPT_NAME=/s=1")})
        ctx.RequestVariables->Add(line);
    TCGIStdEngine e(nullptr);
    const struct {
        const char* Name;
        std::string Value;
    } cases[] = {
        {"HTTP COOKIE", longCookie},  // not cut to 255 characters
        {"QUERY STRING", longQuery},
        {"HTTP", ""},                  // a prefix of a name does not match
        {"REMOTE ADDR", "192.0.2.7"},  // names compared upper-cased; the first line wins
        {"PATH INFO", ""},
        {"SERVER NAME", ""},  // a line without "=" names nothing
        {"EXECUTABLE PATH", "/s=1"},
        {"CONTENT LENGTH", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(e.ServerVar(c.Name), c.Value) << c.Name;
    ctx.RequestVariables.reset();
}

TEST(StdEngineCreate, StandaloneForcesServerModeAndNothingRunsWithoutAWebServer) {
    EnvGuard env;
    env.Unset("SERVER_SOFTWARE");
    env.Unset("CGI_VERSION");
    TComponent owner(nullptr);
    bool ran = false;
    auto handler = [&ran](TObject*) { ran = true; };
    for (bool standalone : {false, true}) {
        TCGIStdEngine* e =
            TCGIStdEngine::CreateEngine(&owner, handler, handler, handler, nullptr, false, "text/plain", false, 1234,
                                        "session", "/tmp/t", true, ServerThreadMode, standalone);
        EXPECT_EQ(e->Owner(), &owner);
        EXPECT_EQ(ServerEngine, e);
        EXPECT_EQ(e->CGIMode(), standalone ? ServerMode : ServerThreadMode);
        EXPECT_EQ(e->Standalone(), standalone);
        EXPECT_TRUE(e->FirstRequest());
        EXPECT_FALSE(e->AutoHttpHeader());
        EXPECT_EQ(e->AutoContentType(), "text/plain");
        EXPECT_FALSE(e->AutoReadInput());
        EXPECT_EQ(e->AutoReadLimit(), 1234);
        EXPECT_EQ(e->TempDir(), "/tmp/t");
        EXPECT_TRUE(e->AutoTerminate());
        EXPECT_TRUE(e->OnExecRequest() && e->OnFirstExecRequest() && e->OnLastExecRequest());
        EXPECT_EQ(CurrentHttpEngine(), nullptr);
        EXPECT_FALSE(e->ValidEngine());
    }
    EXPECT_FALSE(ran);
    ServerEngine = nullptr;
}

// Points the thread's streams at in-memory files for one test.
struct MemoryStreams {
    int In, Out;
    explicit MemoryStreams(const std::string& Input)
        : In(childproc::MemFile("in", Input)), Out(childproc::MemFile("out", "")) {
        CgiStdContext().InStream = std::make_unique<THandleStream>(In, true);
        CgiStdContext().OutStream = std::make_unique<THandleStream>(Out, true);
        CurrentRequestContext().HeaderDone = 0;
        CurrentRequestContext().HeaderStarted = 0;
    }
    std::string Output() const { return childproc::ReadAll(Out); }
    ~MemoryStreams() {
        CgiStdContext().InStream.reset();
        CgiStdContext().OutStream.reset();
        SetCurrentHttpEngine(nullptr);
    }
};

TEST(StdEngineRequest, LastRequestEventOnlyInNormalMode) {
    EnvGuard env;
    env.Unset("SERVER_SOFTWARE");  // so that CreateEngine runs no request itself
    env.Set("QUERY_STRING", "a=1");
    env.Unset("CONTENT_LENGTH");
    const struct {
        TCGIMode Mode;
        bool FirstHandler;
        const char* Events;  // two requests on one engine
    } cases[] = {
        {NormalMode, true, "first exec last | exec last | "},
        {ServerMode, true, "first exec | exec | "},
        {ServerThreadMode, true, "first exec | exec | "},
        {NormalMode, false, "exec last | exec last | "},
    };
    for (const auto& c : cases) {
        MemoryStreams streams("");
        TComponent owner(nullptr);
        std::string events;
        TFirstExecRequestEvent first;
        if (c.FirstHandler) first = [&](TObject*) { events += "first "; };
        TCGIStdEngine* e = TCGIStdEngine::CreateEngine(
            &owner, first, [&](TObject*) { events += "exec "; }, [&](TObject*) { events += "last "; }, nullptr, true,
            "text/html", true, 10000, "", "", false, c.Mode, false);
        for (int i = 0; i < 2; ++i) {
            e->ExecuteRequest();
            events += "| ";
        }
        EXPECT_EQ(events, c.Events) << int(c.Mode);
        // Without a handler the engine still waits for its first request.
        EXPECT_EQ(e->FirstRequest(), !c.FirstHandler);
        EXPECT_EQ(CgiStdContext().FormData, "a=1");
        // AutoTerminate off: streams kept, and each request got its header.
        EXPECT_EQ(streams.Output(),
                  "HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n"
                  "HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n");
    }
    ServerEngine = nullptr;
}

// Every lookup of a request gives the scanning parser's answer, whether it
// is the first (a scan) or a later one (from the index), and a second
// request with a body of the same length is never answered from the first
// request's index.
TEST(StdEngineRequest, FormLookupsMatchTheParserAcrossRequests) {
    auto body = [](char Value) {
        std::string s;
        for (int i = 0; i < 80; ++i) s += (i ? "&f" : "f") + std::to_string(i % 50) + "=" + Value + "%0D%0A+" + Value;
        return s;
    };
    const std::string first = body('x'), second = body('y');
    ASSERT_EQ(first.size(), second.size());
    EnvGuard env;
    env.Unset("SERVER_SOFTWARE");
    env.Set("CONTENT_LENGTH", std::to_string(first.size()).c_str());
    env.Set("CONTENT_TYPE", "application/x-www-form-urlencoded");
    MemoryStreams streams(first + second);
    TComponent owner(nullptr);
    std::string data;
    auto check = [&](TObject*) {
        data = CgiStdContext().FormData;
        const struct {
            std::string Name;
            int Lines;  // two values of two lines each, one value, absent
        } cases[] = {{"f0", 4}, {"F7", 4}, {" f49 ", 2}, {"f50", 1}, {"", 1}};
        for (const auto& c : cases) {
            const std::string all = URLParseString(c.Name, data, NotAvailable);
            EXPECT_EQ(FormVar(c.Name, "<none>"), URLParseString(c.Name, data, "<none>")) << c.Name;
            EXPECT_EQ(FormVariable(c.Name), all.substr(0, all.find('\r'))) << c.Name;
            EXPECT_EQ(FormMultiLineVariable(c.Name)->Count(), c.Lines) << c.Name;
        }
        EXPECT_TRUE(CgiStdContext().FormLookup.Indexed());
    };
    TCGIStdEngine* e = TCGIStdEngine::CreateEngine(&owner, nullptr, check, nullptr, nullptr, false, "text/html", true,
                                                   10000, "", "", false, NormalMode, false);
    e->ExecuteRequest();
    EXPECT_EQ(data, first);
    e->ExecuteRequest();
    EXPECT_EQ(data, second);
    ServerEngine = nullptr;
}

TEST(StdEngineRequest, EngineFromAFormFileRaisesNoFirstRequestEvent) {
    // Such an engine starts with every added field zero, FirstRequest too.
    MemoryStreams streams("");
    TCGIStdEngine e(nullptr);
    std::string events;
    e.SetOnFirstExecRequest([&](TObject*) { events += "first "; });
    e.SetOnExecRequest([&](TObject*) { events += "exec "; });
    e.ExecuteRequest();
    EXPECT_EQ(events, "exec ");
    EXPECT_FALSE(e.AutoTerminate());
    EXPECT_EQ(e.CGIMode(), NormalMode);
}

// Outside a request, on a thread that has served none: the header state of
// an earlier request on the same thread would still hold.
void BinaryInputAndOutput() {
    MemoryStreams streams(std::string("ab\0cd", 5));
    TCGIStdEngine e(nullptr);
    SetCurrentHttpEngine(&e);
    char buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(e.ReadBinary(buf, 0), 0);
    EXPECT_EQ(e.ReadBinary(buf, -1), 0);
    EXPECT_EQ(e.ReadBinary(buf, 8), 5);  // reads to the end of the input
    EXPECT_EQ(std::string(buf, 5), std::string("ab\0cd", 5));
    EXPECT_EQ(e.ReadBinary(buf, 8), 0);
    e.PutBinary("\x01\x00\x02", 3);
    e.PutHttpHeader("X-After", "1");  // the header was completed by the bytes: left out
    EXPECT_EQ(streams.Output(), std::string("HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n\x01\x00\x02", 46));
}

TEST(StdEngineRequest, BinaryInputAndOutput) { std::thread(BinaryInputAndOutput).join(); }

TEST(StdEngineRequest, OutputWithoutStreamsIsDropped) {
    TCGIStdEngine e(nullptr);
    EXPECT_EQ(e.GetOutStream(), nullptr);
    EXPECT_NO_THROW(e.Put("<P>"));
    EXPECT_NO_THROW(e.PutBinary("x", 1));
    char c;
    EXPECT_EQ(e.ReadBinary(&c, 1), 0);
}

TEST(StdEngine, AFreedEngineIsNoLongerCurrent) {
    auto* e = new TCGIStdEngine(nullptr);
    SetCurrentHttpEngine(e);
    delete e;
    EXPECT_EQ(CurrentHttpEngine(), nullptr);
    EXPECT_THROW(ServerVar("SERVER NAME"), Exception);
}

TEST(StdEngineProperties, AutoTerminateAndCGIModeAreAlwaysStored) {
    TForm form(nullptr);
    form.SetName("F");
    auto* e = new TCGIStdEngine(&form);
    e->SetName("E");
    const std::string text = WriteFormText(form);
    EXPECT_NE(text.find("\"AutoTerminate\": false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"CGIMode\": \"NormalMode\""), std::string::npos) << text;
    EXPECT_EQ(text.find("AutoReadLimit"), std::string::npos) << text;
}

}  // namespace
