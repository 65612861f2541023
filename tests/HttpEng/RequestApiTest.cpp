// The global request API: every free function reaches the calling thread's
// current engine, and a thread without one gets an Exception.
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"

namespace calvane_test {
namespace {

// A thread-local slot: each test runs on a fresh thread so that the main
// thread's current engine stays as other tests expect it.
template <class F>
void OnNewThread(F&& Body) {
    // The body runs on a new thread. join waits for it, so locals the body captures by reference
    // stay alive for its whole run.
    std::thread t(std::forward<F>(Body));
    t.join();
}

// Each listed function is called on a thread that never set an engine. It must throw an Exception
// whose message contains "No current HTTP engine".
TEST(RequestApi, EveryFunctionRaisesOnAThreadWithoutEngine) {
    char buf[4];
    // The table pairs each function's name, used in failure messages, with a call to it. buf is
    // captured by reference so ReadBinary has room to write.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Put", [] { Put("<p>"); }},
        {"PutLine", [] { PutLine("x"); }},
        {"PutBinary", [] { PutBinary("x", 1); }},
        {"PutHttpHeader", [] { PutHttpHeader("a", "b"); }},
        {"TerminateHttpHeader", [] { TerminateHttpHeader(); }},
        {"ReadBinary", [&] { ReadBinary(buf, 4); }},
        {"ServerVar", [] { ServerVar("SERVER NAME"); }},
        {"FormVar", [] { FormVar("a", ""); }},
        {"FormVarNames", [] { FormVarNames(); }},
        {"ServerVariable", [] { ServerVariable("x"); }},
        {"FormVariable", [] { FormVariable("a"); }},
        {"FormMultiLineVariable", [] { FormMultiLineVariable("a"); }},
        {"FormVariableNames", [] { FormVariableNames(); }},
        {"CriticalCreate", [] { CriticalCreate(); }},
        {"CriticalEnter", [] { CriticalEnter(nullptr); }},
        {"QueryString", [] { QueryString(); }},
        {"ContentLength", [] { ContentLength(); }},
        {"RemoteAddress", [] { RemoteAddress(); }},
        {"StartForm", [] { StartForm("/x"); }},
        {"CheckBox", [] { CheckBox("a", "b", true); }},
    };
    OnNewThread([&] {
        for (const auto& [name, call] : calls) {
            try {
                call();
                // This is reached only if the call returned normally.
                ADD_FAILURE() << name << " did not raise";
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()).find("No current HTTP engine"), std::string::npos) << name;
            }
        }
    });
}

// This test runs on the main thread and ends with the current engine set back to nullptr.
TEST(RequestApi, AFreedEngineIsNoLongerCurrent) {
    TMemoryEngine other;
    {
        TMemoryEngine engine;
        SetCurrentHttpEngine(&engine);
        { TMemoryEngine bystander; }  // freeing another engine leaves the current one
        EXPECT_EQ(CurrentHttpEngine(), &engine);
    }
    // Destroying the current engine clears the slot, after which the API throws.
    EXPECT_EQ(CurrentHttpEngine(), nullptr);
    EXPECT_THROW(ServerVar("x"), Exception);
    // other is declared outside the inner block, so it is still alive when made current here.
    SetCurrentHttpEngine(&other);
    EXPECT_EQ(CurrentHttpEngine(), &other);
    SetCurrentHttpEngine(nullptr);
}

// Every variable gets a value containing its own name, so a getter that reads the wrong variable
// fails. REMOTE ADDR appears twice because RemoteAddr and RemoteAddress both read it.
TEST(RequestApi, GettersForwardToTheirGenericServerVariable) {
    TMemoryEngine engine;
    const std::vector<std::pair<const char*, std::string (*)()>> getters = {
        {"AUTH TYPE", AuthType},           {"GATEWAY INTERFACE", GatewayInterface},
        {"SERVER NAME", ServerName},       {"SERVER PORT", ServerPort},
        {"SERVER SOFTWARE", ServerSoftware}, {"SERVER PROTOCOL", ServerProtocol},
        {"REQUEST METHOD", RequestMethod}, {"PATH INFO", PathInfo},
        {"PATH TRANSLATED", PathTranslated}, {"SCRIPT NAME", ScriptName},
        {"QUERY STRING", QueryString},     {"REMOTE HOST", RemoteHost},
        {"REMOTE ADDR", RemoteAddr},       {"REMOTE ADDR", RemoteAddress},
        {"REMOTE IDENT", RemoteIdent},     {"CONTENT TYPE", ContentType},
        {"URL", URL},                      {"HTTP USER AGENT", UserAgent},
        {"HTTP COOKIE", HttpCookie},       {"EXECUTABLE PATH", ExecutablePath},
    };
    for (const auto& g : getters) engine.Vars[g.first] = std::string("value of ") + g.first;
    // ContentLength must turn this text into the number 17, and ServerPortSecure must read "1" as
    // true.
    engine.Vars["CONTENT LENGTH"] = "17";
    engine.Vars["SERVER PORT SECURE"] = "1";
    OnNewThread([&] {
        // The slot is per thread, so the engine is made current on the worker thread and the main
        // thread's slot is left as it was.
        SetCurrentHttpEngine(&engine);
        for (const auto& [name, getter] : getters) EXPECT_EQ(getter(), std::string("value of ") + name) << name;
        EXPECT_EQ(ContentLength(), 17);
        EXPECT_TRUE(ServerPortSecure());
        // A variable the engine does not hold reads as empty.
        EXPECT_EQ(ServerVar("REMOTE USER"), "");
        EXPECT_EQ(ServerVariable("SERVER NAME"), "value of SERVER NAME");
    });
}

TEST(RequestApi, PutOnAThreadWithACurrentEngineCompletesTheHeader) {
    TMemoryEngine engine;
    std::string out;
    OnNewThread([&] {
        SetCurrentHttpEngine(&engine);
        // PutLine before any header writes the default status and content type first, then the
        // text with CR LF appended.
        PutLine("<h1>hi</h1>");
        // The output is taken on the worker thread before it ends and compared afterwards on the
        // main thread.
        out = TMemoryEngine::Output();
    });
    EXPECT_EQ(out, kStatus + kContentType + "<h1>hi</h1>\r\n");
}

TEST(RequestApi, ReadBinaryAndCriticalSectionsReachTheEngine) {
    TMemoryEngine engine;
    engine.Body = "abcdef";
    OnNewThread([&] {
        SetCurrentHttpEngine(&engine);
        char buf[4];
        // A six-byte body read in pieces of four gives 4 bytes, then the remaining 2.
        EXPECT_EQ(ReadBinary(buf, 4), 4);
        EXPECT_EQ(std::string(buf, 4), "abcd");
        EXPECT_EQ(ReadBinary(buf, 4), 2);
        // The critical-section calls only have to pass through the engine without throwing.
        void* lock = CriticalCreate();
        CriticalEnter(lock);
        CriticalExit(lock);
        CriticalTerminate(lock);
    });
}

// ---- form variables through the engine --------------------------------------

struct FormCase {
    const char* Data;
    const char* Name;
    std::string First;                 // FormVariable
    std::vector<std::string> Lines;    // FormMultiLineVariable
};

TEST(FormVariables, FirstValueAndLinesOfAllValues) {
    // Both functions give this value for a name that is not in the data.
    const std::string NA = "#1NOT_AVAILABLE#1";
    // Repeated names give all their values, and values are split at CR LF. "a=x&a=&a=" gives only
    // x, while "a=&a=x" gives an empty line and then x. "+++" decodes to spaces and counts as
    // empty. " a " finds "A", so names are trimmed and matched without case.
    const FormCase cases[] = {
        {"a=x&a=y", "a", "x", {"x", "y"}},
        {"a=l1%0D%0Al2", "a", "l1", {"l1", "l2"}},
        {"a=x&a=&a=", "a", "x", {"x"}},
        {"a=", "a", "", {}},
        {"a=+++", "a", "", {}},
        {"b=1", "a", NA, {NA}},
        {"a=x%0D%0Ay&a=z", "a", "x", {"x", "y", "z"}},
        {"a=&a=x", "a", "", {"", "x"}},
        {"A=1", " a ", "1", {"1"}},
    };
    TMemoryEngine engine;
    OnNewThread([&] {
        SetCurrentHttpEngine(&engine);
        for (const FormCase& c : cases) {
            engine.FormData = c.Data;
            EXPECT_EQ(FormVariable(c.Name), c.First) << c.Data;
            EXPECT_EQ(Lines(*FormMultiLineVariable(c.Name)), c.Lines) << c.Data;
        }
        engine.FormData = "a=1&b=2&a=3&a=4";
        // FormVar joins all values of a name with CR LF and returns the given default when the
        // name is absent.
        EXPECT_EQ(FormVar("a", "d"), "1\r\n3\r\n4");
        EXPECT_EQ(FormVar("z", "d"), "d");
        // Names come in order of appearance with consecutive repeats merged: a, b, a, a gives a,
        // b, a.
        EXPECT_EQ(Lines(*FormVariableNames()), (std::vector<std::string>{"a", "b", "a"}));
        EXPECT_EQ(Lines(*FormVarNames()), (std::vector<std::string>{"a", "b", "a"}));
        // GetFormVarNames parses the string it is handed, not the engine's FormData.
        EXPECT_EQ(Lines(*engine.GetFormVarNames("x=1&x=2")), (std::vector<std::string>{"x"}));
    });
}

TEST(FormVariables, ReadMultiPartFormDataLeavesTheDataAlone) {
    TMemoryEngine engine;
    std::string data = "--boundary\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--boundary--";
    // The copy taken before the call is what the data must still equal afterwards.
    const std::string before = data;
    engine.ReadMultiPartFormData(data);
    EXPECT_EQ(data, before);
}

}  // namespace
}  // namespace calvane_test
