// counter: what a resident server keeps between requests. The page shows a
// count held in memory and the process that served it. As a plain CGI
// program every request starts a new process, so the count stays at 1; in
// ServerMode or ServerThreadMode (the default here, or CGIMode in
// counter.json next to the program) one server process answers request
// after request and the count rises.
#include <unistd.h>

#include <calvane/calvane.h>

using namespace calvane;

namespace {

class TCounterForm : public TForm {
public:
    explicit TCounterForm(TComponent* AOwner) : TForm(AOwner) {
        auto* engine = new TGeneralHttpEngine(this);
        engine->SetName("Engine");
        engine->SetCGIMode(ServerMode);
        engine->SetOnExecRequest([this](TObject*) { PutPage(); });
    }
    ~TCounterForm() override {
        try {
            if (FLock) CriticalTerminate(FLock);
        } catch (...) {
            // No engine left to release it: the process is ending anyway.
        }
    }

private:
    // Request threads (ServerThreadMode) share the form: the count is
    // guarded with the engine's critical section.
    int NextCount() {
        if (!FLock) FLock = CriticalCreate();
        CriticalEnter(FLock);
        const int count = ++FCount;
        CriticalExit(FLock);
        return count;
    }

    void PutPage() {
        const int count = NextCount();
        PutLine("<HTML><HEAD><TITLE>Calvane counter</TITLE></HEAD><BODY>");
        PutLine("<H1>Calvane counter</H1>");
        PutLine("<P>Request <SPAN ID=\"count\">" + IntToStr(count) + "</SPAN> served by process <SPAN ID=\"pid\">" +
                IntToStr(getpid()) + "</SPAN>.</P>");
        // A client-chosen token, sent back as it came: lets a load test
        // match every answer to its request.
        const std::string echo = FormVariable("echo");
        if (echo != NotAvailable) PutLine("<P>Echo: <SPAN ID=\"echo\">" + EncodeSpecChar(echo) + "</SPAN></P>");
        PutLine("</BODY></HTML>");
    }

    int FCount = 0;
    void* FLock = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    SetUtf8Text(true);  // text is UTF-8 (see the README)
    Application.Initialize(argc, argv);
    Application.CreateForm<TCounterForm>(ProgramFormFile());
    Application.Run();  // a resident server lives here; a plain CGI process ended above
}
