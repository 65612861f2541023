// hello: the smallest complete Calvane program. Install it as a CGI program;
// every request gets a small HTML page.
#include <calvane/calvane.h>

using namespace calvane;

class THelloForm : public TForm {
public:
    explicit THelloForm(TComponent* AOwner) : TForm(AOwner) {
        auto* engine = new TGeneralHttpEngine(this);
        engine->SetName("Engine");  // the name a form file uses for it
        engine->SetOnExecRequest([](TObject*) {
            PutLine("<HTML><BODY>");
            PutLine("<H1>Hello from Calvane</H1>");
            PutLine("<P>You asked for " + EncodeSpecChar(ScriptName() + PathInfo()) + "</P>");
            PutLine("</BODY></HTML>");
        });
    }
};

int main(int argc, char** argv) {
    Application.Initialize(argc, argv);
    // hello.json next to the program, when present, overrides settings (CGIMode...).
    Application.CreateForm<THelloForm>(ProgramFormFile());  // a plain CGI process ends here
    Application.Run();  // a resident server serves from here
}
