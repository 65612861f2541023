// TGeneralHttpEngine in the test process: forwarding to the current engine,
// property write-through, stored properties, registration, HttpInterface.
#include <gtest/gtest.h>

#include <calvane/calvane.h>

using namespace calvane;

namespace {

// An engine that answers with fixed values and notes every call it gets.
class TProbeEngine : public THttpEngine {
public:
    explicit TProbeEngine(TComponent* AOwner) : THttpEngine(AOwner) {}
    // Each override appends its call here with no separator, so a test compares the exact
    // sequence, for example "CriticalCreateCriticalEnter".
    std::string Calls;
    // Returned by GetQueryString; a test sets it to NotAvailable to see the general engine turn
    // that into an empty string.
    std::string Query = "q=1";
    // When true GetContentLength throws EConvertError, which the general engine turns into 0.
    bool FailLength = false;
    // Only its address matters: CurrentCgiThread must hand back this very object.
    TObject Thread;

    void InitRequest() override {}
    bool ValidEngine() override { return true; }
    // The "v:" prefix plus the requested name shows which variable the general engine asked for,
    // such as "SERVER NAME" with a space.
    std::string ServerVar(const std::string& Name) override {
        Calls += "ServerVar(" + Name + ")";
        return "v:" + Name;
    }
    // Parses a fixed query; for a repeated name the values are joined with CRLF, so FormVar("a")
    // gives "1\r\n2".
    std::string FormVar(const std::string& Name, const std::string& Default) override {
        Calls += "FormVar(" + Name + ")";
        return URLParseString(Name, "a=1&a=2&b=%3C", Default);
    }
    // The repeated a is listed once, giving the names a and b.
    std::unique_ptr<TStringList> FormVarNames() override {
        Calls += "FormVarNames";
        return GetFormVarNames("a=1&a=2&b=%3C");
    }
    std::string GetQueryString() override { return Query; }
    int32_t GetContentLength() override {
        if (FailLength) throw EConvertError("bad length");
        return 42;
    }
    TObject* GetCurrentCgiThread() override { return &Thread; }
    void Put(const std::string& Text) override { Calls += "Put(" + Text + ")"; }
    void PutBinary(const void* Buffer, int32_t Count) override {
        Calls += "PutBinary(" + std::string(static_cast<const char*>(Buffer), static_cast<size_t>(Count)) + ")";
    }
    void PutHttpHeader(const std::string& Name, const std::string& Value) override {
        Calls += "PutHttpHeader(" + Name + "," + Value + ")";
    }
    void TerminateHttpHeader() override { Calls += "TerminateHttpHeader"; }
    // Returns one less than asked so the forwarded result differs from the count: 4 requested, 3
    // returned.
    int32_t ReadBinary(void*, int32_t Count) override {
        Calls += "ReadBinary(" + IntToStr(Count) + ")";
        return Count - 1;
    }
    // Returns this as the handle; the three calls below log "?" for any other handle, proving the
    // general engine passes the handle back unchanged.
    void* CriticalCreate() override {
        Calls += "CriticalCreate";
        return this;
    }
    void CriticalEnter(void* H) override { Calls += H == this ? "CriticalEnter" : "?"; }
    void CriticalExit(void* H) override { Calls += H == this ? "CriticalExit" : "?"; }
    void CriticalTerminate(void* H) override { Calls += H == this ? "CriticalTerminate" : "?"; }
};

// Joins the list with "|"; an empty list gives "".
std::string Joined(const TStringList& L) {
    std::string s;
    for (int i = 0; i < L.Count(); ++i) s += (i ? "|" : "") + L[i];
    return s;
}

// Clears the process-wide current engine when a test ends, so later tests start with none even
// after an early return from a failed assertion.
struct CurrentEngineReset {
    ~CurrentEngineReset() { SetCurrentHttpEngine(nullptr); }
};

// Each case calls one general-engine operation and checks both its result and the exact calls that
// reached the probe: server variables go through ServerVar under spaced names, the query and
// content length through their own overrides with nothing logged, and a non-numeric port-secure
// value reads as 0.
TEST(GeneralEngineForwarding, EveryOperationReachesTheCurrentEngine) {
    CurrentEngineReset reset;
    TGeneralHttpEngine g(nullptr);
    TProbeEngine probe(nullptr);
    SetCurrentHttpEngine(&probe);
    // Target of ReadBinary; the probe never writes into it.
    char buf[4];
    const struct {
        const char* What;
        std::function<std::string()> Call;
        std::string Result;
        std::string Calls;
    } cases[] = {
        {"GetServerName", [&] { return g.GetServerName(); }, "v:SERVER NAME", "ServerVar(SERVER NAME)"},
        {"GetServerPortSecure", [&] { return std::to_string(g.GetServerPortSecure()); }, "0",
         "ServerVar(SERVER PORT SECURE)"},
        {"GetExecutablePath", [&] { return g.GetExecutablePath(); }, "v:EXECUTABLE PATH", "ServerVar(EXECUTABLE PATH)"},
        {"GetURL", [&] { return g.GetURL(); }, "v:URL", "ServerVar(URL)"},
        {"GetRemoteUser asks ServerVar itself", [&] { return g.GetRemoteUser(); }, "v:Remote User",
         "ServerVar(Remote User)"},
        {"GetQueryString", [&] { return g.GetQueryString(); }, "q=1", ""},
        {"GetContentLength", [&] { return std::to_string(g.GetContentLength()); }, "42", ""},
        {"ServerVar", [&] { return g.ServerVar("X Y"); }, "v:X Y", "ServerVar(X Y)"},
        {"ServerVariable", [&] { return g.ServerVariable("Z"); }, "v:Z", "ServerVar(Z)"},
        {"FormVar", [&] { return g.FormVar("a", "d"); }, "1\r\n2", "FormVar(a)"},
        {"FormVariable", [&] { return g.FormVariable("a"); }, "1", "FormVar(a)"},
        {"FormVariable absent", [&] { return g.FormVariable("c"); }, NotAvailable, "FormVar(c)"},
        {"FormMultiLineVariable", [&] { return Joined(*g.FormMultiLineVariable("a")); }, "1|2", "FormVar(a)"},
        {"FormVarNames", [&] { return Joined(*g.FormVarNames()); }, "a|b", "FormVarNames"},
        {"FormVariableNames", [&] { return Joined(*g.FormVariableNames()); }, "a|b", "FormVarNames"},
        {"Put",
         [&] {
             g.Put("<P>");
             return std::string();
         },
         "", "Put(<P>)"},
        {"PutLine",
         [&] {
             // PutLine appends CRLF and forwards one Put call, not two.
             g.PutLine("x");
             return std::string();
         },
         "", "Put(x\r\n)"},
        {"PutBinary",
         [&] {
             g.PutBinary("ab", 2);
             return std::string();
         },
         "", "PutBinary(ab)"},
        {"PutHttpHeader",
         [&] {
             g.PutHttpHeader("N", "V");
             return std::string();
         },
         "", "PutHttpHeader(N,V)"},
        {"TerminateHttpHeader",
         [&] {
             g.TerminateHttpHeader();
             return std::string();
         },
         "", "TerminateHttpHeader"},
        {"ReadBinary", [&] { return std::to_string(g.ReadBinary(buf, 4)); }, "3", "ReadBinary(4)"},
        {"critical sections",
         [&] {
             void* h = g.CriticalCreate();
             g.CriticalEnter(h);
             g.CriticalExit(h);
             g.CriticalTerminate(h);
             return std::string();
         },
         "", "CriticalCreateCriticalEnterCriticalExitCriticalTerminate"},
        {"CurrentCgiThread", [&] { return std::string(g.CurrentCgiThread() == &probe.Thread ? "thread" : "?"); },
         "thread", ""},
    };
    // Calls is cleared before each case so a case sees only its own calls.
    for (const auto& c : cases) {
        probe.Calls.clear();
        EXPECT_EQ(c.Call(), c.Result) << c.What;
        EXPECT_EQ(probe.Calls, c.Calls) << c.What;
    }
}

// Both failure signs are softened: the NotAvailable sentinel becomes an empty query and a throwing
// content length becomes 0.
TEST(GeneralEngineForwarding, SentinelQueryAndFailingLengthAreSoftened) {
    CurrentEngineReset reset;
    TGeneralHttpEngine g(nullptr);
    TProbeEngine probe(nullptr);
    SetCurrentHttpEngine(&probe);
    probe.Query = NotAvailable;
    probe.FailLength = true;
    EXPECT_EQ(g.GetQueryString(), "");
    EXPECT_EQ(g.GetContentLength(), 0);
}

// The current engine is looked up on every call, not kept from construction, so switching it
// redirects the very next operation.
TEST(GeneralEngineForwarding, FollowsTheCurrentEngineOfTheMoment) {
    CurrentEngineReset reset;
    TGeneralHttpEngine g(nullptr);
    TProbeEngine first(nullptr), second(nullptr);
    SetCurrentHttpEngine(&first);
    g.Put("1");
    SetCurrentHttpEngine(&second);
    g.Put("2");
    EXPECT_EQ(first.Calls, "Put(1)");
    EXPECT_EQ(second.Calls, "Put(2)");
}

// No reset guard here: nothing is made current, and the assertion below relies on earlier tests
// having cleared the current engine.
TEST(GeneralEngineForwarding, WithoutCurrentEngineOperationsFailClearly) {
    TGeneralHttpEngine g(nullptr);
    g.SetName("Engine1");
    ASSERT_EQ(CurrentHttpEngine(), nullptr);
    const std::function<void()> calls[] = {
        [&] { g.GetServerName(); },  [&] { g.GetContentLength(); },  [&] { g.Put("x"); },
        [&] { g.PutLine("x"); },     [&] { g.FormVariableNames(); }, [&] { g.CurrentCgiThread(); },
        [&] { g.CriticalCreate(); },
    };
    // Each operation must throw an Exception whose message starts with the component's name, here
    // Engine1.
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Engine1: No CurrentHttpEngine Assigned");
        }
    }
    // Property writes only store while there is no engine.
    EXPECT_NO_THROW(g.SetAutoContentType("text/plain"));
    EXPECT_EQ(g.AutoContentType(), "text/plain");
}

// The concrete engine is made current before the general engine is built, because the
// constructor's writes reach whatever engine is current at that moment.
TEST(GeneralEngineProperties, WritesReachTheCurrentEngineExceptTheStoredOnlyOnes) {
    CurrentEngineReset reset;
    TCGIStdEngine engine(nullptr);
    engine.SetAutoTerminate(true);
    engine.SetCGIMode(ServerThreadMode);
    SetCurrentHttpEngine(&engine);
    TGeneralHttpEngine g(nullptr);  // its constructor already wrote two values through
    EXPECT_EQ(engine.AutoContentType(), "text/html");
    // Cleared so that the later image/png check proves the setter wrote through rather than
    // showing the constructor's value.
    engine.SetAutoContentType("");
    std::string fired;
    g.SetAutoHttpHeader(false);
    g.SetAutoContentType("image/png");
    g.SetAutoReadInput(false);
    g.SetAutoReadLimit(77);
    g.SetTempDir("/t");
    g.SetOnExecRequest([&](TObject*) { fired += "exec "; });
    g.SetOnFirstExecRequest([&](TObject*) { fired += "first "; });
    g.SetOnLastExecRequest([&](TObject*) { fired += "last "; });
    g.SetOnRequestError([&](TObject*, const std::exception&) { fired += "error "; });
    g.SetCGIMode(NormalMode);
    g.SetCgiAutoTerminate(false);
    g.SetSessionName("s");
    EXPECT_FALSE(engine.AutoHttpHeader());
    EXPECT_EQ(engine.AutoContentType(), "image/png");
    EXPECT_FALSE(engine.AutoReadInput());
    EXPECT_EQ(engine.AutoReadLimit(), 77);
    EXPECT_EQ(engine.TempDir(), "/t");
    // Invoking the concrete engine's handlers runs the lambdas given to the general engine, so all
    // four events were passed through, in the order exec, first, last, error.
    engine.OnExecRequest()(nullptr);
    engine.OnFirstExecRequest()(nullptr);
    engine.OnLastExecRequest()(nullptr);
    engine.OnRequestError()(nullptr, Exception("x"));
    EXPECT_EQ(fired, "exec first last error ");
    // CGIMode and CgiAutoTerminate were set on the general engine, yet the concrete engine keeps
    // ServerThreadMode and true: these two are stored only.
    EXPECT_EQ(engine.CGIMode(), ServerThreadMode);
    EXPECT_TRUE(engine.AutoTerminate());
}

TEST(GeneralEngineProperties, FormFileRoundTripStoresOnlyWhatDiffersFromDefaults) {
    GenEngUnit::Initialization();  // lets form files name the class
    SetIsLibrary(true);            // Loaded then creates no engine
    TExecRequestEvent handler = [](TObject*) {};
    // Registered under a name so the event binding can be written into the form text and found
    // again when it is read.
    RegisterHandler("EchoExec", handler);

    TForm form(nullptr);
    form.SetName("F");
    auto* g = new TGeneralHttpEngine(&form);
    g->SetName("Engine");
    // At their start values AutoContentType, TempDir, CGIMode, CgiAutoTerminate and SessionName
    // are still written, while the three Auto properties are left out until they differ.
    const std::string defaults = WriteFormText(form);
    for (const char* stored : {"AutoContentType", "TempDir", "CGIMode", "CgiAutoTerminate", "SessionName"})
        EXPECT_NE(defaults.find(stored), std::string::npos) << stored << defaults;
    for (const char* dflt : {"AutoHttpHeader", "AutoReadInput", "AutoReadLimit"})
        EXPECT_EQ(defaults.find(dflt), std::string::npos) << dflt << defaults;

    g->SetAutoHttpHeader(false);
    g->SetAutoReadLimit(20000);
    g->SetCGIMode(ServerThreadMode);
    g->SetCgiAutoTerminate(false);
    g->SetOnIsapiFilterProc("FilterProc");
    g->SetOnExecRequest(handler);
    g->SetEventBinding("OnExecRequest", "EchoExec");
    const std::string text = WriteFormText(form);

    TForm copy(nullptr);
    // Reading rebuilds the component under its name Engine inside the form named copy.
    ReadFormText(copy, text, "copy");
    auto* c = dynamic_cast<TGeneralHttpEngine*>(copy.FindComponent("Engine"));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->AutoHttpHeader());
    EXPECT_EQ(c->AutoReadLimit(), 20000);
    EXPECT_EQ(c->CGIMode(), ServerThreadMode);
    EXPECT_FALSE(c->CgiAutoTerminate());
    EXPECT_EQ(c->OnIsapiFilterProc(), "FilterProc");
    EXPECT_TRUE(static_cast<bool>(c->OnExecRequest()));
    // Even after loading, no concrete engine exists while SetIsLibrary(true) is in effect.
    EXPECT_EQ(c->StdEngine(), nullptr);
    EXPECT_EQ(c->WinEngine(), nullptr);
    // Loading a form that holds the engine leaves that form minimized and the application not
    // showing its main form.
    EXPECT_EQ(copy.WindowState(), wsMinimized);
    EXPECT_FALSE(Application.ShowMainForm());
    // Global settings are restored so later tests see ordinary program state.
    SetIsLibrary(false);
    UnregisterAllHandlers();
    GenEngUnit::Finalization();
}

TEST(GeneralEngineRegistration, OnThePalettePageCalvane) {
    GenEng::Register();
    const std::vector<const TClassInfo*> page = RegisteredComponents("Calvane");
    // Exactly one component is on the Calvane page after Register.
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0]->Name(), "TGeneralHttpEngine");
}

// The interface kind follows the class of the current engine: no engine, or an engine of another
// class, gives ifUnknown.
TEST(HttpInterface, NamesTheKindOfTheCurrentEngine) {
    CurrentEngineReset reset;
    EXPECT_EQ(HttpInterface(), ifUnknown);
    TCGIStdEngine stdEngine(nullptr);
    TCGIWinEngine win(nullptr);
    TProbeEngine probe(nullptr);
    SetCurrentHttpEngine(&stdEngine);
    EXPECT_EQ(HttpInterface(), StdCgi);
    SetCurrentHttpEngine(&win);
    EXPECT_EQ(HttpInterface(), WinCgi);
    SetCurrentHttpEngine(&probe);
    EXPECT_EQ(HttpInterface(), ifUnknown);
}

}  // namespace
