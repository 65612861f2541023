// JSON form files over arbitrary bytes, read into a form with the page
// components registered. Reading may only fail with calvane::Exception; any
// other exception escapes the target and aborts the run. A form that was
// read is written, read again and written again, which must give the same
// text, and its page components are made to write their HTML.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <calvane/HUtils/HUtils.h>

#include "FuzzCheck.h"
#include "HUtils/TestEngine.h"

using namespace calvane;

namespace {

// The page components and the framework classes; the engines stay out, as
// loading one starts serving the process's request.
void Setup() {
    HUtilsUnit::Initialization();
    RegisterHandler<TNotifyEvent>("Notify", [](TObject*) {});
    RegisterHandler<THttpEntryEvent>("Entry", [](std::string, bool& Handled) { Handled = false; });
    RegisterHandler<THtmlBodyEvent>("Page", [] {});
    RegisterHandler<TCustomiseOptionEvent>("Option", [](std::string& Text, bool&, bool& Disabled, std::string&) {
        Text += "!";
        Disabled = !Disabled;
    });
}

bool Read(TForm& Form, const std::string& Json) {
    try {
        ReadFormText(Form, Json, "fuzz.json");
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void PutComponents(TComponent& Owner) {
    for (int i = 0; i < Owner.ComponentCount(); ++i) {
        TComponent* c = Owner.Components(i);
        if (auto* select = dynamic_cast<THttpSelect*>(c)) select->Put();
        if (auto* input = dynamic_cast<THttpInput*>(c)) input->Put();
        if (auto* master = dynamic_cast<THttpMaster*>(c)) master->Put();
        if (auto* memo = dynamic_cast<THttpMemoFilter*>(c)) memo->Put();
        PutComponents(*c);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    const std::string json(reinterpret_cast<const char*>(Bytes), Size);

    auto form = std::make_unique<TForm>(nullptr);
    if (!Read(*form, json)) return 0;
    const std::string written = WriteFormText(*form);
    auto again = std::make_unique<TForm>(nullptr);
    FUZZ_REQUIRE(Read(*again, written));
    FUZZ_REQUIRE(WriteFormText(*again) == written);

    calvane::testing::TMemoryEngine engine("A=1&B=%3Cb%3E", {{"REMOTE_ADDR", "127.0.0.1"}});
    PutComponents(*form);
    return 0;
}
