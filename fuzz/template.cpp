// The template filters' tag scanner over arbitrary bytes. The input gives the
// form data, one server variable and the template; the entry handler writes
// some entries itself and declines the rest, so that the filter's own lookup
// (server variable, form variable, built-in entries) runs for them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <calvane/HUtils/HUtils.h>

#include "FuzzCheck.h"
#include "HUtils/TestEngine.h"

using namespace calvane;

namespace {

// Entries whose name starts with "H" are the handler's; the rest are declined.
void Entry(std::string Name, bool& Handled) {
    Handled = !Name.empty() && Name[0] == 'H';
    if (Handled) Put("<" + Name + ">");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
    FuzzedDataProvider in(Bytes, Size);
    const std::string formData = in.ConsumeRandomLengthString(256);
    const std::string serverName = in.ConsumeRandomLengthString(16);
    const std::string serverValue = in.ConsumeRandomLengthString(64);
    const std::string text = in.ConsumeRemainingBytesAsString();

    calvane::testing::TMemoryEngine engine(formData, {{serverName, serverValue}});
    THttpMemoFilter filter(nullptr);

    // Without a handler the text passes unchanged.
    filter.PutString(text);
    FUZZ_REQUIRE(engine.Out == text);

    filter.SetOnHttpEntry(Entry);
    engine.Out.clear();
    filter.PutString(text);

    // The memo filter scans line by line and ends every line with CR LF.
    const auto lines = SplitString(text);
    filter.SetText(*lines);
    engine.Out.clear();
    filter.Put();
    FUZZ_REQUIRE(lines->Count() == 0 || engine.Out.size() >= 2);
    if (lines->Count() > 0) FUZZ_REQUIRE(engine.Out.compare(engine.Out.size() - 2, 2, "\r\n") == 0);
    return 0;
}
