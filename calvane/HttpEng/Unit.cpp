// Start-up and finalization steps of the unit HttpEng (run by the package, in
// the package's unit order), and the request-number generator.
#include <calvane/HttpEng/HttpEng.h>

#include <chrono>
#include <mutex>
#include <random>
#include <signal.h>
#include <unistd.h>

namespace calvane {

namespace {

int gInitCount = 0;

// Request threads draw their numbers concurrently; one lock keeps the
// generator's state consistent. minstd is enough for tagging log lines and
// costs nothing to seed at process start.
std::mutex gRandomLock;
std::minstd_rand gRandom;

void SeedFromClock() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    const auto seed = static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(getpid()) << 32);
    std::lock_guard<std::mutex> g(gRandomLock);
    gRandom.seed(static_cast<std::minstd_rand::result_type>(seed ^ (seed >> 31)));
}

// A client that goes away before the answer is written must not end the
// process: with SIGPIPE ignored the write fails, and the request ends
// through OnRequestError and ExitRequest like any other failure. A handler
// the program installed itself is kept, and a plug-in leaves its host's
// signals alone.
void IgnoreBrokenPipes() {
    if (IsLibrary()) return;
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int32_t RandomRequestNumber() {
    std::lock_guard<std::mutex> g(gRandomLock);
    return static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, 999)(gRandom));
}

namespace HttpEngUnit {

void Initialization() {
    if (gInitCount++ != 0) return;
    SeedFromClock();
    IgnoreBrokenPipes();
    CurrentRequestContext().RequestNumber = 0;
}

void Finalization() {
    if (gInitCount > 0) --gInitCount;
}

}  // namespace HttpEngUnit
}  // namespace calvane
