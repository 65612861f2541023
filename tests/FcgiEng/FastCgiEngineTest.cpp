// The FastCGI engine in a child process started as a FastCGI server starts
// it (a listening socket as standard input), answering requests that the
// test sends over that socket from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <calvane/FcgiEng/FcgiEng.h>
#include <calvane/calvane.h>

#include "FcgiClient.h"

using namespace calvane;

namespace {

// A form whose own TGeneralHttpEngine answers each request with one line. The line echoes the form
// variable n, the method, the path, the count of first-request events and whether the interface is
// FastCGI; n=throw makes the handler throw instead.
class TAnswerForm : public TForm {
public:
    explicit TAnswerForm(TComponent* AOwner) : TForm(AOwner) {
        auto* engine = new TGeneralHttpEngine(this);
        engine->SetCGIMode(ServerThreadMode);
        // Every answer in the test, including those sent from several threads, expects first=1.
        // The counter is atomic because answers may read it on different serving threads.
        engine->SetOnFirstExecRequest([this](TObject*) { ++FFirst; });
        engine->SetOnExecRequest([this](TObject*) { Answer(); });
    }

private:
    void Answer() {
        const std::string n = FormVariable("n");
        // The text "refused" is looked for in the log files after the server ends.
        if (n == "throw") throw std::runtime_error("refused");
        PutLine("<p>n=" + n + " method=" + RequestMethod() + " path=" + PathInfo() + " first=" +
                IntToStr(FFirst.load()) + " if=" + (HttpInterface() == FastCgi ? "FastCgi" : "other") + "</p>");
    }
    std::atomic<int> FFirst{0};
};

// A program that a FastCGI server started: serves on the socket at Path
// until SIGTERM.
pid_t StartServer(const std::string& Path, const std::string& LogDir) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    Path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    // Binding and listening happen before the fork, so the socket accepts connections as soon as
    // the child serves. Path.copy leaves room for the terminating zero that addr{} put there.
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 64) != 0) return -1;
    // Flushes stdio buffers so that the parent and the child do not both write the same buffered
    // output.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The listener becomes descriptor 0, and the original descriptor is closed, so only
        // descriptor 0 refers to it.
        dup2(listener, 0);
        close(listener);
        // The child sees only the two variables set next, none inherited from the test run.
        clearenv();
        setenv("FASTCGI_THREADS", "3", 1);
        setenv("CGI_LOG_DIR", LogDir.c_str(), 1);
        char name[] = "fcgi-test";
        char* argv[] = {name, nullptr};
        Application.Initialize(1, argv);
        Application.CreateForm<TAnswerForm>();
        _exit(77);  // serving returned instead of ending the process
    }
    // The parent drops its copy; only the child keeps the listener.
    close(listener);
    return pid;
}

using TParams = std::vector<std::pair<std::string, std::string>>;

TParams RequestParams(const std::string& Query, const std::string& Method = "GET", const std::string& Length = "") {
    return {{"SERVER_SOFTWARE", "test/1"}, {"GATEWAY_INTERFACE", "CGI/1.1"}, {"REQUEST_METHOD", Method},
            {"QUERY_STRING", Query},       {"PATH_INFO", "/p q"},           {"CONTENT_LENGTH", Length},
            {"CONTENT_TYPE", "application/x-www-form-urlencoded"}};
}

}  // namespace

TEST(TFastCgiEngine, AnswersConcurrentRequestsAsStandardCgiWouldThenEndsOnSigterm) {
    // A directory per process id keeps the socket and the logs of concurrent test runs apart.
    const std::string dir = std::filesystem::temp_directory_path() / ("calvane-fcgi-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/s.sock";
    const pid_t server = StartServer(path, dir);
    ASSERT_GT(server, 0);

    const std::string header = "Status: 200 OK\r\ncontent-type:text/html\r\n\r\n";
    // The first request alone, so that its OnFirstExecRequest count is known.
    EXPECT_EQ(fcgiclient::Ask(path, RequestParams("n=0")),
              header + "<p>n=0 method=GET path=/p q first=1 if=FastCgi</p>\r\n");
    // A request whose handler throws: logged, answered with an error, and
    // the process serves on.
    EXPECT_EQ(fcgiclient::Ask(path, RequestParams("n=throw")).rfind("Status:500 ", 0), 0u);

    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::thread> clients;
    // Each thread collects its wrong answers in its own vector, so no vector is shared between
    // threads; they are checked after join.
    std::vector<std::string> wrong[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        clients.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each n (thread times 1000 plus i) is unique, so an answer sent to the wrong
                // request shows.
                const std::string n = std::to_string(t * 1000 + i);
                // Odd requests are POSTs whose body gives n while the query says n=query. The
                // expected answer carries the body's n.
                const bool post = i % 2 == 1;
                const std::string body = "n=" + n;
                const std::string answer =
                    post ? fcgiclient::Ask(path, RequestParams("n=query", "POST", std::to_string(body.size())), body)
                         : fcgiclient::Ask(path, RequestParams("n=" + n));
                const std::string expected = header + "<p>n=" + n + " method=" + (post ? "POST" : "GET") +
                                             " path=/p q first=1 if=FastCgi</p>\r\n";
                if (answer != expected) wrong[t].push_back(answer);
            }
        });
    }
    for (std::thread& c : clients) c.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(wrong[t].empty()) << wrong[t].front();

    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
    // SIGTERM must end the server with exit status 0, not the 77 of a serving call that returned.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string log;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path());
        log.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(log.find("refused"), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}
