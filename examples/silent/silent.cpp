// silent: a program whose request handler writes nothing. The engine still
// completes the HTTP header when the request ends, so the client gets a
// valid, empty page; the integration tests check exactly that.
#include <calvane/calvane.h>

using namespace calvane;

class TSilentForm : public TForm {
public:
    explicit TSilentForm(TComponent* AOwner) : TForm(AOwner) {
        auto* engine = new TGeneralHttpEngine(this);
        engine->SetName("Engine");  // the name a form file uses for it
        engine->SetOnExecRequest([](TObject*) {});
    }
};

int main(int argc, char** argv) {
    Application.Initialize(argc, argv);
    // silent.json next to the program, when present, overrides settings (CGIMode...).
    Application.CreateForm<TSilentForm>(ProgramFormFile());  // a plain CGI process ends here
    Application.Run();  // a resident server serves from here
}
