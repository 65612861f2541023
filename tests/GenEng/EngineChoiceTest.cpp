// Which concrete engine the general engine creates at load time, decided
// from the environment and command line of a child process.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <calvane/calvane.h>

#include "CgiSEng/ChildProcess.h"

using namespace calvane;

namespace {

class TChoiceForm : public TForm {
public:
    explicit TChoiceForm(TComponent* AOwner) : TForm(AOwner) {
        Engine = new TGeneralHttpEngine(this);
        Engine->SetCgiAutoTerminate(false);  // so that the test can look afterwards
        Engine->SetOnExecRequest([](TObject*) { Put("<P>request</P>"); });
    }
    TGeneralHttpEngine* Engine;
};

const char* InterfaceName(THttpInterface I) { return I == StdCgi ? "StdCgi" : I == WinCgi ? "WinCgi" : "ifUnknown"; }

enum class Start { Initialize, WithoutServerRole, WithEngineAlreadyCurrent, WithoutInitialize };

// The program's start; writes what Loaded created to standard error.
void RunProgram(int argc, char** argv, Start How) {
    if (How == Start::WithoutInitialize) {
        // The application forgot Application.Initialize.
    } else if (How == Start::WithoutServerRole) {
        // A start without SERVER_SOFTWARE and arguments would become the
        // resident server; look at Loaded alone.
        Application.SetParams({argv[0]});
        CgiWEngUnit::StartUp();
    } else {
        Application.Initialize(argc, argv);
    }
    TCGIStdEngine preset(nullptr);
    if (How == Start::WithEngineAlreadyCurrent) SetCurrentHttpEngine(&preset);
    auto* form = Application.CreateForm<TChoiceForm>();
    TCGIStdEngine* created = form->Engine->StdEngine();
    std::string summary = std::string("std=") + (created ? "1" : "0") +
                          " win=" + (form->Engine->WinEngine() ? "1" : "0") + " if=" + InterfaceName(HttpInterface());
    if (created) summary += created->CGIMode() == ServerMode ? " ServerMode" : " NormalMode";
    (void)!write(2, summary.data(), summary.size());
}

TEST(EngineChoice, FollowsServerSoftwareCgiVersionAndArguments) {
    childproc::ScopedDir dir;
    const std::string profile = dir.Path + "/req.ini", output = dir.Path + "/out.txt";
    std::ofstream(profile) << "[CGI]\r\nRequest Method=GET\r\n[System]\r\nOutput File=" << output << "\r\n";
    // Apache makes the status line of a parsed-header program itself.
    const std::string stdAnswer = "content-type:text/html\r\n\r\n<P>request</P>";
    const std::string winAnswer = "content-type:text/html\r\n\r\n<P>request</P>";
    const struct {
        const char* What;
        std::vector<std::string> Env;
        std::vector<std::string> Args;
        Start How;
        std::string Summary, Out, OutputFile;
        // For a process that this build ends at once: part of its message.
        const char* Ends = nullptr;
    } cases[] = {
        {"standard CGI",
         {"SERVER_SOFTWARE=Apache"},
         {"prog"},
         Start::Initialize,
         "std=1 win=0 if=StdCgi NormalMode",
         stdAnswer,
         ""},
        {"Windows CGI by its profile argument",
         {},
         {"prog", profile},
         Start::Initialize,
         "std=0 win=1 if=WinCgi",
         "",
         winAnswer},
        {"CGI_VERSION naming Windows CGI",
         {"SERVER_SOFTWARE=Apache", "CGI_VERSION=CGI/1.3a (wIn)"},
         {"prog", profile},
         Start::Initialize,
         "std=0 win=1 if=WinCgi",
         "",
         winAnswer},
        // Both engines are created, the standard one first; without the
        // server role decided neither becomes current, and the Windows CGI
        // engine leaves resident serving to the standard one.
        {"neither SERVER_SOFTWARE nor arguments",
         {},
         {"prog"},
         Start::WithoutServerRole,
         "std=1 win=1 if=ifUnknown ServerMode",
         "",
         ""},
        {"CGI_VERSION naming Windows CGI, no arguments",
         {"SERVER_SOFTWARE=Apache", "CGI_VERSION=CGI/1.3a (Win)"},
         {"prog"},
         Start::Initialize,
         "std=0 win=1 if=ifUnknown",
         "",
         ""},
        // Without Initialize the request would be answered with nothing.
        {"Application.Initialize forgotten",
         {"SERVER_SOFTWARE=Apache"},
         {"prog"},
         Start::WithoutInitialize,
         "",
         "",
         "",
         "Application.Initialize(argc, argv) was not called. Add it as the first statement of main"},
        {"an engine was current already",
         {"SERVER_SOFTWARE=Apache"},
         {"prog"},
         Start::WithEngineAlreadyCurrent,
         "std=0 win=0 if=StdCgi",
         "",
         ""},
    };
    for (const auto& c : cases) {
        std::remove(output.c_str());
        std::vector<std::string> env = c.Env;
        env.push_back("CGI_LOG_DIR=" + dir.Path);
        const Start how = c.How;
        const childproc::Result r =
            childproc::Run(env, "", c.Args, [how](int argc, char** argv) { RunProgram(argc, argv, how); });
        if (c.Ends) {
            EXPECT_NE(r.ExitCode, 0) << c.What;
            EXPECT_NE(r.ExitCode, childproc::kBodyReturned) << c.What;
            EXPECT_NE(r.Err.find(c.Ends), std::string::npos) << c.What << ": " << r.Err;
        } else {
            EXPECT_EQ(r.ExitCode, childproc::kBodyReturned) << c.What;
            EXPECT_EQ(r.Err, c.Summary) << c.What;
        }
        EXPECT_EQ(r.Out, c.Out) << c.What;
        std::ifstream f(output, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), c.OutputFile) << c.What;
    }
}

TEST(EngineChoice, FormFilesCanNameTheEngines) {
    const childproc::Result r = childproc::Run({}, "", {"prog", "/nonexistent/profile"}, [](int argc, char** argv) {
        Application.Initialize(argc, argv);
        const bool found = FindClass("TGeneralHttpEngine") && FindClass("TCGIStdEngine");
        (void)!write(2, found ? "found" : "missing", found ? 5 : 7);
    });
    EXPECT_EQ(r.Err, "found");
}

}  // namespace
