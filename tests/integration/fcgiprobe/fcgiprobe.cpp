// fcgiprobe: the program the FastCGI tests run. Every answer tells which
// process served it, how many requests that process was running at that
// moment (and at most so far), and the "echo" field it was sent, so that a
// test can match each answer to its request. Fields:
//   sleep=MS    the request takes MS milliseconds
//   throw=std   the handler throws a std::runtime_error; throw=other an int
//   status=404  the program writes its own status line "HTTP/1.0 404 Not Found"
//   db=1        records (echo, pid) in the table hits of the PostgreSQL
//               database named by the environment variable PROBE_PG
// With PROBE_MARK_DIR set, a request creates the file <dir>/<echo> as it
// starts, so that a test can tell when a request is running.
// The form file fcgiprobe.json next to the program sets CGIMode.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include <calvane/PgDB/PgQuery.h>
#include <calvane/calvane.h>

using namespace calvane;

namespace {

std::atomic<int> gActive{0};
std::atomic<int> gMaxActive{0};

std::string Field(const std::string& Name) {
    const std::string v = FormVariable(Name);
    return v == NotAvailable ? std::string() : v;
}

// One connection per serving thread, opened on its first database request.
void Record(const std::string& Echo) {
    thread_local std::unique_ptr<TPgQuery> query;
    if (!query) {
        query = std::make_unique<TPgQuery>(nullptr);
        const char* conn = std::getenv("PROBE_PG");
        query->SetConnectionString(conn ? conn : "");
        query->SetSQL("INSERT INTO hits (echo, pid) VALUES (:echo, :pid)");
    }
    query->ParamByName("echo").SetAsString(Echo);
    query->ParamByName("pid").SetAsInteger(getpid());
    query->ExecSQL();
}

void Answer() {
    const int active = ++gActive;
    int seen = gMaxActive.load();
    while (active > seen && !gMaxActive.compare_exchange_weak(seen, active)) {
    }
    struct Leave {
        ~Leave() { --gActive; }
    } leave;
    const std::string echo = Field("echo");
    if (const char* dir = std::getenv("PROBE_MARK_DIR")) {
        if (!echo.empty()) TFileStream(std::string(dir) + "/" + echo, fmCreate);
    }
    const std::string sleep = Field("sleep");
    if (!sleep.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep.c_str())));
    if (Field("db") == "1") Record(echo);
    const std::string fail = Field("throw");
    if (fail == "std") throw std::runtime_error("probe failure " + echo);
    if (fail == "other") throw 42;
    if (Field("status") == "404") {
        // The program's own status line: no automatic one before it.
        CurrentRequestContext().HeaderStarted = 1;
        CurrentRequestContext().HeaderDone = 1;
        PutLine("HTTP/1.0 404 Not Found");
        PutHttpHeader("content-type", "text/plain");
        TerminateHttpHeader();
    }
    Put("<PRE>\npid=" + IntToStr(getpid()) + "\necho=" + echo + "\nactive=" + IntToStr(active) +
        "\nmax=" + IntToStr(gMaxActive.load()) + "\n</PRE>\n");
}

class TProbeForm : public TForm {
public:
    explicit TProbeForm(TComponent* AOwner) : TForm(AOwner) {
        auto* engine = new TGeneralHttpEngine(this);
        engine->SetName("Engine");
        engine->SetOnExecRequest([](TObject*) { Answer(); });
    }
};

}  // namespace

int main(int argc, char** argv) {
    Application.Initialize(argc, argv);
    Application.CreateForm<TProbeForm>(ProgramFormFile());
    Application.Run();
}
