// probe: the program the resident-server tests run under real web servers.
// Every answer tells which process and which build served it, the count of
// requests that process has served, and the "echo" field it was sent, so a
// test can match each answer to its request. "sleep" (milliseconds) makes a
// slow request; PROBE_STARTUP_MS makes start-up slow, as an application that
// opens databases and loads caches. The form file probe.json (or
// nph-probe.json) next to the program sets CGIMode. "status" sets the
// answer's status code, "redirect" answers with a redirect (303, or the
// code in "status") and nothing else, "location" writes a bare Location
// header line, and "fail" fails the request before anything is written.
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <calvane/calvane.h>

#ifndef PROBE_BUILD
#define PROBE_BUILD 1
#endif

using namespace calvane;

namespace {

// Busy for Ms milliseconds of processor time, as an application that
// parses its configuration and fills its caches at start-up.
void StartUpWork(int Ms) {
    const auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    const double until = cpuMs() + Ms;
    volatile unsigned sink = 0;
    while (cpuMs() < until)
        for (int i = 0; i < 10000; ++i) sink = sink * 31 + i;
}

class TProbeForm : public TForm {
public:
    explicit TProbeForm(TComponent* AOwner) : TForm(AOwner) {
        if (const char* ms = std::getenv("PROBE_STARTUP_MS")) StartUpWork(std::atoi(ms));
        auto* engine = new TGeneralHttpEngine(this);
        engine->SetName("Engine");
        engine->SetOnExecRequest([this](TObject*) { Answer(); });
    }

private:
    void Answer() {
        int count;
        {
            std::lock_guard<std::mutex> g(FLock);
            count = ++FCount;
        }
        const std::string sleep = FormVariable("sleep");
        if (sleep != NotAvailable) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep.c_str())));
        if (Given("fail")) throw Exception("probe failure " + FormVariable("fail"));
        const std::string status = FormVariable("status");
        if (Given("redirect")) {
            HttpRedirect(FormVariable("redirect"), status == NotAvailable ? 303 : StrToInt(status));
            return;
        }
        if (Given("location")) {
            PutHttpHeader("Location", FormVariable("location"));
            return;
        }
        if (status != NotAvailable) SetHttpStatus(StrToInt(status));
        std::string echo = FormVariable("echo");
        if (echo == NotAvailable) echo = "";
        Put("<PRE>\npid=" + IntToStr(getpid()) + "\ncount=" + IntToStr(count) + "\nbuild=" + IntToStr(PROBE_BUILD) +
            "\necho=" + echo + "\nthread=" + (CurrentHttpEngine()->GetCurrentCgiThread() ? "1" : "0") + "\n</PRE>\n");
    }
    static bool Given(const char* Field) { return FormVariable(Field) != NotAvailable; }
    std::mutex FLock;
    int FCount = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // A server that cannot start (as when the program cannot run that way
    // on a site): the stubs must serve their requests themselves.
    if (argc == 2 && std::string(argv[1]) == "START_SERVER" && std::getenv("CALVANE_PROBE_NO_SERVER")) return 1;
    Application.Initialize(argc, argv);
    Application.CreateForm<TProbeForm>(ProgramFormFile());
    Application.Run();
}
