// Reading every field of a request, the way the echo example does: the
// names once, then each field's value by name. With the form index this is
// linear in the number of fields; ReadEveryField/1000..100000 show it.
// When libcgicc-dev is installed, the same body is parsed eagerly by cgicc
// and every value read, for comparison.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include <calvane/HttpEng/HttpEng.h>

#include "FormBody.h"

#ifdef CALVANE_HAVE_CGICC
#include <cgicc/CgiInput.h>
#include <cgicc/Cgicc.h>
#endif

namespace {

using namespace calvane;

// About 100 bytes per field.
std::string FormBody(int Fields) { return benchdata::FormBody(Fields, 100); }

// An engine over form data in memory whose lookups work as the CGI
// engines' do: a per-request TFormLookup over the request's form data.
class TBenchEngine : public THttpEngine {
public:
    explicit TBenchEngine(std::string Data) : THttpEngine(nullptr), FData(std::move(Data)) {}
    void NewRequest() { FLookup.Reset(); }
    void InitRequest() override {}
    bool ValidEngine() override { return true; }
    std::string ServerVar(const std::string&) override { return std::string(); }
    std::string FormVar(const std::string& Name, const std::string& Default) override {
        return FLookup.Values(Name, FData, Default);
    }
    std::unique_ptr<TStringList> FormVarNames() override { return GetFormVarNames(FData); }

private:
    std::string FData;
    TFormLookup FLookup;
};

void ReadEveryField(benchmark::State& State) {
    const std::string body = FormBody(static_cast<int>(State.range(0)));
    TBenchEngine engine(body);
    size_t bytes = 0;
    for (auto _ : State) {
        engine.NewRequest();
        const std::unique_ptr<TStringList> names = engine.FormVariableNames();
        for (int i = 0; i < names->Count(); ++i) bytes += engine.FormVariable((*names)[i]).size();
    }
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
// cgicc reads the body through this input instead of standard input.
class TBodyInput : public cgicc::CgiInput {
public:
    explicit TBodyInput(const std::string& Body) : FBody(Body) {}
    size_t read(char* Data, size_t Length) override {
        const size_t n = std::min(Length, FBody.size() - FPos);
        FBody.copy(Data, n, FPos);
        FPos += n;
        return n;
    }
    std::string getenv(const char* Name) override {
        const std::string name = Name;
        if (name == "REQUEST_METHOD") return "POST";
        if (name == "CONTENT_LENGTH") return std::to_string(FBody.size());
        if (name == "CONTENT_TYPE") return "application/x-www-form-urlencoded";
        return std::string();
    }

private:
    const std::string& FBody;
    size_t FPos = 0;
};

void CgiccParseAndReadEveryField(benchmark::State& State) {
    const std::string body = FormBody(static_cast<int>(State.range(0)));
    size_t bytes = 0;
    for (auto _ : State) {
        TBodyInput input(body);
        const cgicc::Cgicc cgi(&input);
        for (const cgicc::FormEntry& e : cgi.getElements()) bytes += e.getName().size() + e.getValue().size();
    }
    benchmark::DoNotOptimize(bytes);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * body.size()));
    State.counters["fields"] = static_cast<double>(State.range(0));
}
BENCHMARK(CgiccParseAndReadEveryField)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
BENCHMARK_MAIN();
