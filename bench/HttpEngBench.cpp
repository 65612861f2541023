// Throughput of the form-data parsers and the HTML text encoder on inputs of
// realistic shape and a size a hostile client could send.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include <calvane/HttpEng/HttpEng.h>

#include "FormBody.h"

namespace {

using namespace calvane;

constexpr size_t kBodySize = 1 << 20;
constexpr int kFields = 10000;

// About 1 MB of URL-encoded form data in 10,000 fields.
const std::string& FormBody() {
    static const std::string body = benchdata::FormBody(kFields, kBodySize / kFields);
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

// The same text as UTF-8 (each byte from 160 up becomes a two-byte
// sequence), escaped by a program that declared its text UTF-8.
void BM_EncodeSpecCharUtf8(benchmark::State& state) {
    static const std::string text = Windows1252ToUtf8(PageText());
    SetUtf8Text(true);
    for (auto _ : state) benchmark::DoNotOptimize(EncodeSpecChar(text));
    SetUtf8Text(false);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_URLDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_URLParseString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFormVarNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeSpecChar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeSpecCharUtf8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
