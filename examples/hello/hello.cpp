// hello: the smallest complete Calvane program. Install it as a CGI program;
// every request gets a small HTML page. (The other examples also read a form
// file next to the program; hello stays minimal, as the measure of what a
// plain CGI request costs.)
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
    SetUtf8Text(true);  // the program's text is UTF-8: escaping keeps it, pages say so
    Application.Initialize(argc, argv);
    Application.CreateForm<THelloForm>();  // a plain CGI process ends here
    Application.Run();                     // reached only by a process that lives on
}
