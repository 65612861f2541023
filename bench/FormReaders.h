// Reading every field of a request body, shared by the time benchmark
// (FormIndexBench.cpp) and the instruction count (cost/read_fields.cpp):
// through Calvane's lookups the way the echo example reads (the names,
// then each value by name), and, when libcgicc-dev is installed
// (CALVANE_HAVE_CGICC), through cgicc's eager parse.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include <calvane/HttpEng/HttpEng.h>

#ifdef CALVANE_HAVE_CGICC
#include <cgicc/CgiInput.h>
#include <cgicc/Cgicc.h>
#endif

namespace benchdata {

// An engine over form data in memory whose lookups work as the CGI
// engines' do: a per-request TFormLookup over the request's form data.
class TBenchEngine : public calvane::THttpEngine {
public:
    explicit TBenchEngine(std::string Data) : THttpEngine(nullptr), FData(std::move(Data)) {}
    void NewRequest() { FLookup.Reset(); }
    void InitRequest() override {}
    bool ValidEngine() override { return true; }
    std::string ServerVar(const std::string&) override { return std::string(); }
    std::string FormVar(const std::string& Name, const std::string& Default) override {
        return FLookup.Values(Name, FData, Default);
    }
    std::unique_ptr<calvane::TStringList> FormVarNames() override { return FLookup.Names(FData); }

private:
    std::string FData;
    calvane::TFormLookup FLookup;
};

// One request's worth: every name, then every value by name. Returns the
// bytes read, so that nothing can be left out.
inline size_t ReadEveryFieldOnce(TBenchEngine& Engine) {
    Engine.NewRequest();
    size_t bytes = 0;
    const std::unique_ptr<calvane::TStringList> names = Engine.FormVariableNames();
    for (int i = 0; i < names->Count(); ++i) bytes += Engine.FormVariable((*names)[i]).size();
    return bytes;
}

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

// cgicc's eager parse of Body, then every name and value read.
inline size_t CgiccReadEveryField(const std::string& Body) {
    size_t bytes = 0;
    TBodyInput input(Body);
    const cgicc::Cgicc cgi(&input);
    for (const cgicc::FormEntry& e : cgi.getElements()) bytes += e.getName().size() + e.getValue().size();
    return bytes;
}
#endif

}  // namespace benchdata
