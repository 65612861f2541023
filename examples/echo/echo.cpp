// echo: a diagnostic CGI program. It answers every request with the values
// the library sees: one line per getter of the request API, the remote user,
// the interface that started it, and every form variable. It runs under
// standard CGI, under Windows CGI (the profile file as its argument) and
// under FastCGI (linked with the FastCGI engine).
#include <calvane/calvane.h>

using namespace calvane;

namespace {

const char* InterfaceName(THttpInterface I) {
    switch (I) {
        case StdCgi: return "StdCgi";
        case WinCgi: return "WinCgi";
        case FastCgi: return "FastCgi";
        default: return "ifUnknown";
    }
}

// Every value (and form variable name) is written HTML-escaped.
void Item(const std::string& Label, const std::string& Value) {
    PutLine(EncodeSpecChar(Label) + "=" + EncodeSpecChar(Value));
}

void Flag(const std::string& Label, bool Value) { Item(Label, Value ? "1" : "0"); }

void WriteRequestValues(TGeneralHttpEngine& Engine) {
    Item("AuthType", AuthType());
    Item("GatewayInterface", GatewayInterface());
    Item("ServerName", ServerName());
    Item("ServerPort", ServerPort());
    Flag("ServerPortSecure", ServerPortSecure());
    Item("ServerSoftware", ServerSoftware());
    Item("ServerProtocol", ServerProtocol());
    Item("RequestMethod", RequestMethod());
    Item("PathInfo", PathInfo());
    Item("PathTranslated", PathTranslated());
    Item("ScriptName", ScriptName());
    Item("QueryString", QueryString());
    Item("RemoteHost", RemoteHost());
    Item("RemoteAddr", RemoteAddr());
    Item("RemoteAddress", RemoteAddress());
    Item("RemoteIdent", RemoteIdent());
    Item("ContentType", ContentType());
    Item("ContentLength", IntToStr(ContentLength()));
    Item("URL", URL());
    Item("UserAgent", UserAgent());
    Item("HttpCookie", HttpCookie());
    Item("ExecutablePath", ExecutablePath());
    Item("RemoteUser", Engine.GetRemoteUser());
    Item("HttpInterface", InterfaceName(HttpInterface()));
}

void WriteFormValues() {
    std::unique_ptr<TStringList> names = FormVariableNames();
    for (int i = 0; i < names->Count(); ++i) {
        const std::string& name = (*names)[i];
        Item("Form:" + name, FormVariable(name));
        std::unique_ptr<TStringList> lines = FormMultiLineVariable(name);
        std::string joined;
        for (int j = 0; j < lines->Count(); ++j) joined += (j ? "|" : "") + (*lines)[j];
        Item("Lines:" + name, joined);
    }
}

class TEchoForm : public TForm {
public:
    explicit TEchoForm(TComponent* AOwner) : TForm(AOwner) {
        auto* engine = new TGeneralHttpEngine(this);
        engine->SetName("Engine");  // the name a form file uses for it
        engine->SetOnExecRequest([engine](TObject*) {
            PutLine("<HTML><BODY><PRE>");
            WriteRequestValues(*engine);
            WriteFormValues();
            PutLine("</PRE></BODY></HTML>");
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    Application.Initialize(argc, argv);
    // echo.json next to the program, when present, overrides settings (CGIMode...).
    Application.CreateForm<TEchoForm>(ProgramFormFile());  // a plain CGI process ends here
    Application.Run();  // a resident server serves from here
}
