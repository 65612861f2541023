// An engine that serves one request from memory: server variables from a
// map, form variables from URL-encoded form data, output collected in a
// string. It makes itself the calling thread's current engine while it lives.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <calvane/HttpEng/HttpEng.h>

namespace calvane_fuzz {

class TMemoryEngine : public calvane::THttpEngine {
public:
    TMemoryEngine(std::string FormData, std::map<std::string, std::string> Server)
        : THttpEngine(nullptr), FormData(std::move(FormData)), Server(std::move(Server)) {
        SetAutoHttpHeader(false);
        FPrevious = calvane::CurrentHttpEngine();
        calvane::SetCurrentHttpEngine(this);
    }
    ~TMemoryEngine() override { calvane::SetCurrentHttpEngine(FPrevious); }

    std::string FormData;
    std::map<std::string, std::string> Server;
    std::string Out;

    void InitRequest() override {}
    bool ValidEngine() override { return true; }
    void Put(const std::string& Text) override {
        THttpEngine::Put(Text);
        Out += Text;
    }
    std::string ServerVar(const std::string& Name) override {
        auto it = Server.find(Name);
        return it == Server.end() ? std::string() : it->second;
    }
    std::string FormVar(const std::string& Name, const std::string& Default) override {
        return calvane::URLParseString(Name, FormData, Default);
    }
    std::unique_ptr<calvane::TStringList> FormVarNames() override { return calvane::GetFormVarNames(FormData); }

private:
    calvane::THttpEngine* FPrevious = nullptr;
};

}  // namespace calvane_fuzz
