// Whole standard CGI requests in child processes: environment, standard
// input and the exact bytes on standard output.
#include <gtest/gtest.h>

#include <fstream>

#include <calvane/calvane.h>

#include "ChildProcess.h"

using namespace calvane;

namespace {

// The head the engine writes first for an ordinary answer: a status line and the "text/html"
// content type that RunProgram passes to CreateEngine. Every expected Out below starts with it.
const std::string kHeader = "HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n";

// Engine settings a test can change. The defaults read the body automatically up to 10000 bytes
// and end the process after the request, with no temporary directory and no request-error handler.
struct Program {
    int32_t AutoReadLimit = 10000;
    bool AutoReadInput = true;
    bool AutoTerminate = true;
    std::string TempDir;
    TRequestErrorEvent OnRequestError;
};

// Every temporary file of the request, with its content.
std::string TempFileContents() {
    std::string s;
    // TempFiles may be null, so the loop checks it before calling Count. Each file is read while
    // the handler runs, before the end of the request removes it.
    const auto& files = CurrentRequestContext().TempFiles;
    for (int i = 0; files && i < files->Count(); ++i) {
        std::ifstream f((*files)[i], std::ios::binary);
        s += "<FILE>" + std::string(std::istreambuf_iterator<char>(f), {}) + "</FILE>";
    }
    return s;
}

// A plain CGI program whose handler writes the form data the engine read.
void RunProgram(int argc, char** argv, const Program& P) {
    // This runs in the child. The application and its form are set up before CreateEngine, which
    // reads the request and calls the handler.
    Application.Initialize(argc, argv);
    TForm* form = Application.CreateForm<TForm>();
    auto handler = [](TObject*) {
        Put("<DATA>" + CgiStdContext().FormData + "</DATA>" + TempFileContents());
        if (RequestBodyRefused()) Put("<REFUSED>");
    };
    // P's fields go in by position: the request-error handler, AutoReadInput, AutoReadLimit, the
    // temporary directory and AutoTerminate. With AutoTerminate the process ends inside this call,
    // so the exit code is the engine's own; without it the call returns.
    TCGIStdEngine* e = TCGIStdEngine::CreateEngine(form, nullptr, handler, nullptr, P.OnRequestError, true,
                                                   "text/html", P.AutoReadInput, P.AutoReadLimit, "", P.TempDir,
                                                   P.AutoTerminate, NormalMode, false);
    // Only without AutoTerminate does the process get here, streams intact.
    if (e->GetOutStream()) e->Put("<AFTER>");
}

// Log is every file the program wrote to its CGI_LOG_DIR, joined together, so an empty Log means
// nothing was logged.
struct Answer {
    childproc::Result R;
    std::string Log;
};

// Env is taken by value, so the two added variables leave the caller's list alone. The log
// directory is removed when Request returns, after FilesIn has read it.
Answer Request(std::vector<std::string> Env, const std::string& Stdin, const Program& P = Program()) {
    childproc::ScopedDir logs;
    Env.push_back("SERVER_SOFTWARE=test-server");
    Env.push_back("CGI_LOG_DIR=" + logs.Path);
    Answer a;
    a.R = childproc::Run(Env, Stdin, {"prog"}, [&P](int argc, char** argv) { RunProgram(argc, argv, P); });
    a.Log = childproc::FilesIn(logs.Path);
    return a;
}

// The handler's output, 64 pieces of 16384 bytes, goes to a pipe whose read end is closed, so
// writing fails as it does when a client has gone away. The child must not die from a signal: its
// exit code must be kBodyReturned, the error must reach onError and the temporary file must be
// deleted.
TEST(CgiRequest, AClientGoneBeforeTheAnswerIsAnOrdinaryRequestError) {
    childproc::ScopedDir dir;
    const std::string temp = dir.Path + "/upload.tmp";
    const childproc::Result r = childproc::Run(
        {"SERVER_SOFTWARE=test-server", "CGI_LOG_DIR=" + dir.Path}, "", {"prog"}, [&temp](int argc, char** argv) {
            // Standard output is a pipe nobody reads any more.
            int p[2];
            if (pipe(p) != 0) _exit(90);
            dup2(p[1], 1);
            close(p[0]);
            close(p[1]);
            Application.Initialize(argc, argv);
            TForm* form = Application.CreateForm<TForm>();
            // The handler puts a file into the request's TempFiles itself and creates it, so the
            // file's removal shows that the end of the request ran after the failed write.
            auto handler = [&temp](TObject*) {
                auto& files = CurrentRequestContext().TempFiles;
                files = std::make_unique<TStringList>();
                files->Add(temp);
                std::ofstream(temp) << "x";
                for (int i = 0; i < 64; ++i) Put(std::string(16384, 'x'));
            };
            auto onError = [](TObject*, const std::exception& e) {
                std::fprintf(stderr, "request error: %s\n", e.what());
            };
            // AutoTerminate is false here, so CreateEngine returns and the child leaves with
            // kBodyReturned.
            TCGIStdEngine::CreateEngine(form, nullptr, handler, nullptr, onError, true, "text/html", true, 10000, "",
                                        "", false, NormalMode, false);
        });
    EXPECT_EQ(r.ExitCode, childproc::kBodyReturned) << "killed by a signal?";
    EXPECT_NE(r.Err.find("request error: "), std::string::npos) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(temp));  // ExitRequest ran
}

// In these cases body bytes are used only when CONTENT_LENGTH is positive; 0, -7 and an empty
// value fall back to QUERY_STRING and take nothing from standard input. Only the announced length
// is read: 3 gives "a=1", and 20 against a 7-byte body gives all 7. With AutoReadInput off the
// form data stays empty, yet the 7 bytes are still consumed.
TEST(CgiRequest, FormDataComesFromTheQueryStringOrTheBodyWithinTheLimit) {
    const std::string body = "a=1&b=2";
    const struct {
        const char* What;
        std::vector<std::string> Env;
        std::string Stdin;
        int32_t Limit;
        bool ReadInput;
        std::string FormData;
        long Consumed;
    } cases[] = {
        {"GET", {"QUERY_STRING=q=%3Cx%3E&q=2"}, "", 10000, true, "q=%3Cx%3E&q=2", 0},
        {"length 0", {"CONTENT_LENGTH=0", "QUERY_STRING=q=1"}, body, 10000, true, "q=1", 0},
        {"negative length", {"CONTENT_LENGTH=-7", "QUERY_STRING=q=1"}, body, 10000, true, "q=1", 0},
        {"empty length", {"CONTENT_LENGTH=", "QUERY_STRING=q=1"}, body, 10000, true, "q=1", 0},
        {"no query string either", {}, body, 10000, true, "", 0},
        {"POST", {"CONTENT_LENGTH=7", "QUERY_STRING=q=1"}, body, 10000, true, body, 7},
        {"length equal to the limit", {"CONTENT_LENGTH=7"}, body, 7, true, body, 7},
        {"AutoReadInput off", {"CONTENT_LENGTH=7"}, body, 10000, false, "", 7},
        {"body ends at its first NUL", {"CONTENT_LENGTH=7"}, std::string("a=1\0b=2", 7), 10000, true, "a=1", 7},
        {"short body", {"CONTENT_LENGTH=20"}, body, 10000, true, body, 7},
        {"no more than the length is read", {"CONTENT_LENGTH=3"}, body, 10000, true, "a=1", 3},
    };
    // Each case runs in a new child process with its own environment and standard input, and no
    // case may log anything.
    for (const auto& c : cases) {
        Program p;
        p.AutoReadLimit = c.Limit;
        p.AutoReadInput = c.ReadInput;
        const Answer a = Request(c.Env, c.Stdin, p);
        EXPECT_EQ(a.R.ExitCode, 0) << c.What << a.R.Err;
        EXPECT_EQ(a.R.Out, kHeader + "<DATA>" + c.FormData + "</DATA>") << c.What;
        EXPECT_EQ(a.R.StdinConsumed, c.Consumed) << c.What;
        EXPECT_EQ(a.Log, "") << c.What;
    }
}

// A multipart body goes to the upload reader (whose own tests cover its
// cases): the fields as URL-encoded form data, each upload in a file of the
// request's TempFiles that is gone when the request has ended, and a body
// that cannot be read is logged.
TEST(CgiRequest, MultipartBodiesBecomeFormDataAndTheirUploadsEndWithTheRequest) {
    // A field a=1 and a file part f holding the 5 bytes "hello", with boundary xyz. CONTENT_LENGTH
    // is set to its exact size.
    const std::string upload = "--xyz\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                               "--xyz\r\nContent-Disposition: form-data; name=\"f\"; filename=\"n.txt\"\r\n"
                               "Content-Type: text/plain\r\n\r\nhello\r\n--xyz--\r\n";
    const std::string length = "CONTENT_LENGTH=" + std::to_string(upload.size());
    // The first case's content type is in mixed letter case and is still parsed. A limit of 100 is
    // below the upload's size, so that body is refused. The last body is 7 bytes of plain form
    // data that has no boundary line at all.
    const struct {
        const char* What;
        std::vector<std::string> Env;
        std::string Stdin;
        int32_t Limit;
        std::string Out;  // the form data's file path as <PATH>
        std::string Log;
    } cases[] = {
        {"fields and a file",
         {length, "CONTENT_TYPE=Multipart/Form-Data; boundary=xyz"},
         upload,
         10000,
         "<DATA>a=1&f=%5B<PATH>%5D+5+text%2Fplain+binary+%5Bn.txt%5D</DATA><FILE>hello</FILE>",
         ""},
        {"over the limit", {length, "CONTENT_TYPE=multipart/form-data; boundary=xyz"}, upload, 100,
         "<DATA></DATA><REFUSED>", "Content length exceeds AutoReadLimit"},
        {"no parameters at all", {length, "CONTENT_TYPE=multipart/form-data"}, upload, 10000, "<DATA></DATA>",
         "multipart/form-data: no valid boundary in the content type; the request runs without form data"},
        {"not multipart inside", {"CONTENT_LENGTH=7", "CONTENT_TYPE=multipart/form-data; boundary=xyz"}, "a=1&b=2",
         10000, "<DATA></DATA>",
         "multipart/form-data: the body ends before its closing boundary; the request runs with the parts read "
         "before"},
    };
    for (const auto& c : cases) {
        childproc::ScopedDir uploads;
        Program p;
        p.AutoReadLimit = c.Limit;
        p.TempDir = uploads.Path;
        const Answer a = Request(c.Env, c.Stdin, p);
        EXPECT_EQ(a.R.ExitCode, 0) << c.What << a.R.Err;
        std::string out = a.R.Out;
        // Stored paths appear URL-encoded in the form data and end with 32 characters after this
        // prefix, so the first match and those 32 characters become <PATH>.
        const std::string path = URLEncode(uploads.Path + "/calvane-upload-");
        const size_t at = out.find(path);
        if (at != std::string::npos) out.replace(at, path.size() + 32, "<PATH>");
        EXPECT_EQ(out, kHeader + c.Out) << c.What;
        // Every case, the refused one too, takes the whole body from standard input.
        EXPECT_EQ(a.R.StdinConsumed, long(c.Stdin.size())) << c.What;
        if (c.Log.empty()) EXPECT_EQ(a.Log, "") << c.What;
        else EXPECT_NE(a.Log.find(" : " + c.Log + "\r\n"), std::string::npos) << c.What << a.Log;
        // No upload outlives the request, including the file kept in the first case.
        EXPECT_TRUE(std::filesystem::is_empty(uploads.Path)) << c.What;
    }
}

// A limit of 6 against a length of 7 puts the body over the limit by one byte.
TEST(CgiRequest, BodyOverTheLimitIsLoggedAndDropped) {
    Program p;
    p.AutoReadLimit = 6;
    const Answer a = Request({"CONTENT_LENGTH=7", "QUERY_STRING=q=1"}, "a=1&b=2", p);
    EXPECT_EQ(a.R.ExitCode, 0);
    // The application can tell why its form data is empty.
    EXPECT_EQ(a.R.Out, kHeader + "<DATA></DATA><REFUSED>");
    // The body is read and dropped after the request, so that the web server
    // can finish writing it; nothing past the announced length is taken.
    EXPECT_EQ(a.R.StdinConsumed, 7);
    EXPECT_NE(a.Log.find(" : Content length exceeds AutoReadLimit\r\n"), std::string::npos) << a.Log;
}

TEST(CgiRequest, NonNumericLengthIsARequestError) {
    // The error comes before any output: the client gets a plain 500 page,
    // the log names the error, and the process still ends normally.
    const Answer logged = Request({"CONTENT_LENGTH=abc"}, "a=1");
    EXPECT_EQ(logged.R.ExitCode, 0);
    EXPECT_EQ(logged.R.Out.rfind("Status:500 Internal Server Error\r\ncontent-type:text/html\r\n\r\n<HTML>", 0), 0u)
        << logged.R.Out;
    // The bad value is kept out of the page the client sees; only the log names it.
    EXPECT_EQ(logged.R.Out.find("abc"), std::string::npos) << logged.R.Out;
    EXPECT_NE(logged.Log.find(" : Unhandled exception : \"abc\" is not a valid integer value\r\n"), std::string::npos)
        << logged.Log;

    // With an OnRequestError handler the error is the application's to answer: its output follows
    // the normal head, and nothing is logged.
    Program p;
    p.OnRequestError = [](TObject*, const std::exception& e) { Put(std::string("<ERR>") + e.what()); };
    const Answer handled = Request({"CONTENT_LENGTH=12x"}, "a=1", p);
    EXPECT_EQ(handled.R.Out, kHeader + "<ERR>\"12x\" is not a valid integer value");
    EXPECT_EQ(handled.Log, "");
}

// With AutoTerminate false, CreateEngine returns, RunProgram writes <AFTER> through the engine's
// still-open stream, and the child ends with kBodyReturned.
TEST(CgiRequest, WithoutAutoTerminateTheProcessGoesOnWithItsStreams) {
    Program p;
    p.AutoTerminate = false;
    const Answer a = Request({"QUERY_STRING=x=1"}, "", p);
    EXPECT_EQ(a.R.ExitCode, childproc::kBodyReturned);
    EXPECT_EQ(a.R.Out, kHeader + "<DATA>x=1</DATA><AFTER>");
}

}  // namespace
