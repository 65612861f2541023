// read_fields FIELDS [cgicc]: builds the benchmark body of FIELDS fields of
// about 100 bytes and reads every field once, through Calvane's lookups or
// (with "cgicc", when built with it) through cgicc's eager parse. cost.py
// counts the instructions of ReadOnce alone (callgrind --toggle-collect),
// so building the body does not count.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../FormBody.h"
#include "../FormReaders.h"

namespace {

__attribute__((noinline)) size_t ReadOnce(benchdata::TBenchEngine& Engine, const std::string& Body, bool Cgicc) {
#ifdef CALVANE_HAVE_CGICC
    if (Cgicc) return benchdata::CgiccReadEveryField(Body);
#else
    (void)Body;
    if (Cgicc) std::exit(3);  // built without cgicc
#endif
    return benchdata::ReadEveryFieldOnce(Engine);
}

}  // namespace

int main(int argc, char** argv) {
    const int fields = argc > 1 ? std::atoi(argv[1]) : 10000;
    const bool cgicc = argc > 2 && std::strcmp(argv[2], "cgicc") == 0;
    const std::string body = benchdata::FormBody(fields, 100);
    benchdata::TBenchEngine engine(body);
    std::printf("%zu\n", ReadOnce(engine, body, cgicc));
}
