// Shared fixtures of the HttpEng tests: an engine that serves requests from
// memory, a scratch directory, and scoped environment changes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include <calvane/HttpEng/HttpEng.h>

namespace calvane_test {

using namespace calvane;

// A concrete engine whose request lives in memory: server variables under
// their generic names, encoded form data, and a body for ReadBinary. What
// the request writes goes to a buffer of the calling thread, so several
// threads can run requests on one engine and each see only its own bytes.
class TMemoryEngine : public THttpEngine {
public:
    explicit TMemoryEngine(TComponent* AOwner = nullptr) : THttpEngine(AOwner) {}

    std::map<std::string, std::string> Vars;
    std::string FormData;
    std::string Body;
    bool Valid = true;

    static std::string& Output() {
        thread_local std::string out;
        return out;
    }

    void InitRequest() override {
        if (!FServed.exchange(true) && OnFirstExecRequest()) OnFirstExecRequest()(this);
        if (OnExecRequest()) OnExecRequest()(this);
        if (OnLastExecRequest()) OnLastExecRequest()(this);
    }
    void Put(const std::string& Text) override {
        THttpEngine::Put(Text);
        Output() += Text;
    }
    void PutBinary(const void* Buffer, int32_t Count) override {
        THttpEngine::PutBinary(Buffer, Count);
        Output().append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
    }
    int32_t ReadBinary(void* Buffer, int32_t Count) override {
        const size_t n = std::min(Body.size() - FRead, static_cast<size_t>(Count));
        Body.copy(static_cast<char*>(Buffer), n, FRead);
        FRead += n;
        return static_cast<int32_t>(n);
    }
    std::string ServerVar(const std::string& Name) override {
        auto it = Vars.find(Name);
        return it == Vars.end() ? std::string() : it->second;
    }
    std::string FormVar(const std::string& Name, const std::string& Default) override {
        return URLParseString(Name, FormData, Default);
    }
    std::unique_ptr<TStringList> FormVarNames() override { return GetFormVarNames(FormData); }
    bool ValidEngine() override { return Valid; }

    // Runs one request whose handler is Handler and returns what it sent.
    std::string Run(std::function<void()> Handler) {
        SetOnExecRequest([Handler](TObject*) {
            if (Handler) Handler();
        });
        Output().clear();
        ExecuteRequest();
        return Output();
    }

private:
    std::atomic<bool> FServed{false};
    size_t FRead = 0;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test.
class TScratchDir {
public:
    TScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/calvane-httpeng-XXXXXX";
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        FPath = tmpl;
    }
    ~TScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Rel) const { return FPath + "/" + Rel; }

private:
    std::string FPath;
};

inline std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

// Sets (or, with nullptr, removes) an environment variable for one scope.
class TScopedEnv {
public:
    TScopedEnv(const char* Name, const char* Value) : FName(Name) {
        const char* old = std::getenv(Name);
        FHad = old != nullptr;
        if (FHad) FOld = old;
        if (Value) setenv(Name, Value, 1);
        else unsetenv(Name);
    }
    ~TScopedEnv() {
        if (FHad) setenv(FName.c_str(), FOld.c_str(), 1);
        else unsetenv(FName.c_str());
    }

private:
    std::string FName, FOld;
    bool FHad = false;
};

// Lets two threads take turns: Wait(n) blocks until Step(n) was called.
class TTurns {
public:
    void Step(int N) {
        {
            std::lock_guard<std::mutex> g(FLock);
            FStep = N;
        }
        FCond.notify_all();
    }
    void Wait(int N) {
        std::unique_lock<std::mutex> lk(FLock);
        FCond.wait(lk, [&] { return FStep >= N; });
    }

private:
    std::mutex FLock;
    std::condition_variable FCond;
    int FStep = 0;
};

inline std::vector<std::string> Lines(const TStringList& L) { return L.ToVector(); }

// The automatic header for the default content type.
inline const std::string kStatus = "HTTP/1.0 200 OK\r\n";
inline const std::string kContentType = "content-type:text/html\r\n\r\n";
// The page of a request that failed before it wrote anything.
inline const std::string kInternalErrorPage =
    "<HTML><HEAD><TITLE>500 Internal Server Error</TITLE></HEAD><BODY><H1>Internal Server Error</H1>"
    "<P>The request could not be answered.</P></BODY></HTML>\r\n";

}  // namespace calvane_test
