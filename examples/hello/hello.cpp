// hello: the smallest complete Calvane program. Install it as a CGI program;
// every request gets a small HTML page.
#include <calvane/calvane.h>

using namespace calvane;

class THelloForm : public TForm {
public:
    explicit THelloForm(TComponent* AOwner) : TForm(AOwner) {
        auto* engine = new TGeneralHttpEngine(this);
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
    Application.CreateForm<THelloForm>();  // answers the request and ends the process
    Application.Run();                     // reached only by a process that lives on
}
