// Reading every field of a request, the way the echo example does: the
// names once, then each field's value by name. With the form index this is
// linear in the number of fields; ReadEveryField/1000..100000 show it.
// When libcgicc-dev is installed, the same body is parsed eagerly by cgicc
// and every value read, for comparison.
#include <benchmark/benchmark.h>

#include <string>

#include "FormBody.h"
#include "FormReaders.h"

namespace {

using namespace calvane;
using benchdata::TBenchEngine;

// About 100 bytes per field.
std::string FormBody(int Fields) { return benchdata::FormBody(Fields, 100); }

void ReadEveryField(benchmark::State& State) {
    const std::string body = FormBody(static_cast<int>(State.range(0)));
    TBenchEngine engine(body);
    size_t bytes = 0;
    for (auto _ : State) bytes += benchdata::ReadEveryFieldOnce(engine);
    benchmark::DoNotOptimize(bytes);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * body.size()));
    State.counters["fields"] = static_cast<double>(State.range(0));
}
BENCHMARK(ReadEveryField)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The scanning parser alone, for contrast: every lookup walks the whole body.
void ReadEveryFieldByScanning(benchmark::State& State) {
    const std::string body = FormBody(static_cast<int>(State.range(0)));
    size_t bytes = 0;
    for (auto _ : State) {
        const std::unique_ptr<TStringList> names = GetFormVarNames(body);
        for (int i = 0; i < names->Count(); ++i) bytes += URLParseString((*names)[i], body, NotAvailable).size();
    }
    benchmark::DoNotOptimize(bytes);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * body.size()));
}
BENCHMARK(ReadEveryFieldByScanning)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef CALVANE_HAVE_CGICC
void CgiccParseAndReadEveryField(benchmark::State& State) {
    const std::string body = FormBody(static_cast<int>(State.range(0)));
    size_t bytes = 0;
    for (auto _ : State) bytes += benchdata::CgiccReadEveryField(body);
    benchmark::DoNotOptimize(bytes);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * body.size()));
    State.counters["fields"] = static_cast<double>(State.range(0));
}
BENCHMARK(CgiccParseAndReadEveryField)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
BENCHMARK_MAIN();
