// Throughput of the form-data parsers and the HTML text encoder on inputs of
// realistic shape and a size a hostile client could send.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include <calvane/HttpEng/HttpEng.h>

namespace {

using namespace calvane;

constexpr size_t kBodySize = 1 << 20;
constexpr int kFields = 10000;

// About 1 MB of URL-encoded form data in 10,000 fields: names "f0".."f9999",
// values of letters with blanks ("+") and escapes ("%E9", "%2C").
const std::string& FormBody() {
    static const std::string body = [] {
        std::mt19937 rng(1);
        const size_t perField = kBodySize / kFields;
        std::string s;
        s.reserve(kBodySize + 64);
        for (int i = 0; i < kFields; ++i) {
            const size_t start = s.size();
            if (i) s += '&';
            s += "f" + std::to_string(i) + "=";
            while (s.size() - start < perField) {
                switch (rng() % 12) {
                    case 0: s += '+'; break;
                    case 1: s += "%E9"; break;
                    case 2: s += "%2C"; break;
                    default: s += static_cast<char>('a' + rng() % 26);
                }
            }
        }
        return s;
    }();
    return body;
}

// About 1 MB of page text: mostly plain letters and blanks, with markup
// characters, quotes and bytes 160-255 that need references.
const std::string& PageText() {
    static const std::string text = [] {
        std::mt19937 rng(2);
        std::string s;
        s.reserve(kBodySize);
        while (s.size() < kBodySize) {
            const unsigned r = rng() % 100;
            if (r < 2) s += "<>&\""[rng() % 4];
            else if (r < 5) s += static_cast<char>(160 + rng() % 96);
            else if (r < 20) s += ' ';
            else s += static_cast<char>('a' + rng() % 26);
        }
        return s;
    }();
    return text;
}

void BM_URLDecode(benchmark::State& state) {
    const std::string& body = FormBody();
    for (auto _ : state) benchmark::DoNotOptimize(URLDecode(body));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

void BM_URLParseString(benchmark::State& state) {
    // One lookup reads the whole body: every occurrence is collected.
    const std::string& body = FormBody();
    for (auto _ : state) benchmark::DoNotOptimize(URLParseString("F5000", body, "none"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

void BM_GetFormVarNames(benchmark::State& state) {
    const std::string& body = FormBody();
    for (auto _ : state) benchmark::DoNotOptimize(GetFormVarNames(body));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

void BM_EncodeSpecChar(benchmark::State& state) {
    const std::string& text = PageText();
    for (auto _ : state) benchmark::DoNotOptimize(EncodeSpecChar(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_URLDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_URLParseString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFormVarNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeSpecChar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
