// An engine for the benchmarks that counts the bytes written instead of
// sending them anywhere.
#pragma once

#include <memory>
#include <string>

#include <calvane/HttpEng/HttpEng.h>

namespace calvane_bench {

class TCountingEngine : public calvane::THttpEngine {
public:
    // Automatic headers are off, so Put sees only what callers write. The engine registers itself
    // as the current engine, and the destructor clears that registration.
    TCountingEngine() : THttpEngine(nullptr) {
        SetAutoHttpHeader(false);
        calvane::SetCurrentHttpEngine(this);
    }
    ~TCountingEngine() override { calvane::SetCurrentHttpEngine(nullptr); }
    // Running total of every Put's length. Nothing resets it, so it sums all iterations.
    size_t Bytes = 0;
    void InitRequest() override {}
    bool ValidEngine() override { return true; }
    void Put(const std::string& Text) override { Bytes += Text.size(); }
    // There are no server or form variables: lookups give empty text or the caller's default, and
    // no names.
    std::string ServerVar(const std::string&) override { return std::string(); }
    std::string FormVar(const std::string&, const std::string& Default) override { return Default; }
    std::unique_ptr<calvane::TStringList> FormVarNames() override { return std::make_unique<calvane::TStringList>(); }
};

}  // namespace calvane_bench
