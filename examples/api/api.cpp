// api: a small JSON endpoint. Every answer is JSON with its own status code:
//   GET  /cgi-bin/api              the service and how often this client came
//                                  (a cookie counts the visits)
//   GET  /cgi-bin/api/greeting?name=Zoe   {"greeting": "Hello, Zoe!"}
//   POST /cgi-bin/api/greeting     (form field name) answers 303 See Other
//                                  with the address of the greeting to GET
//   anything else: 404, 405, or 413 for a body over AutoReadLimit.
#include <calvane/calvane.h>

using namespace calvane;

namespace {

void Error(int32_t Code, const std::string& Message, const std::string& Allow = std::string()) {
    SetHttpStatus(Code);
    if (!Allow.empty()) PutHttpHeader("Allow", Allow);
    PutJson("{\"error\":" + JsonString(Message) + "}");
}

void Service() {
    const int32_t visits = StrToIntDef(CookieVar("visits", "0"), 0) + 1;
    TCookieOptions keep;
    keep.MaxAge = 30 * 24 * 3600;
    SetCookie("visits", IntToStr(visits), keep);
    PutJson("{\"service\":\"calvane api\",\"visits\":" + IntToStr(visits) + "}");
}

void Greeting() {
    if (RequestMethod() == "POST") {
        if (RequestBodyRefused()) return Error(413, "request body too large");
        const std::string name = FormVariable("name");
        if (name == NotAvailable || name.empty()) return Error(400, "name is missing");
        // Redirect after POST: the client asks for the result with GET.
        return HttpRedirect(ScriptName() + "/greeting?name=" + URLEncode(name));
    }
    const std::string name = FormVariable("name");
    PutJson("{\"greeting\":" + JsonString("Hello, " + (name == NotAvailable ? "stranger" : name) + "!") + "}");
}

class TApiForm : public TForm {
public:
    explicit TApiForm(TComponent* AOwner) : TForm(AOwner) {
        auto* engine = new TGeneralHttpEngine(this);
        engine->SetOnExecRequest([](TObject*) {
            const std::string path = PathInfo();
            const std::string method = RequestMethod();
            if (path == "/greeting") {
                if (method != "GET" && method != "POST") return Error(405, "GET or POST only", "GET, POST");
                return Greeting();
            }
            if (path.empty() || path == "/") {
                if (method != "GET") return Error(405, "GET only", "GET");
                return Service();
            }
            Error(404, "no such resource: " + path);
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    Application.Initialize(argc, argv);
    SetUtf8Text(true);  // text is UTF-8 (see the README)
    Application.CreateForm<TApiForm>();
    Application.Run();
}
