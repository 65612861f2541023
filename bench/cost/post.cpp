// post: the hello page with a read limit that admits a 1 MB body, so that
// the cost of reading a large POST can be measured. It reads one field.
#include <calvane/calvane.h>

using namespace calvane;

class TPostForm : public TForm {
public:
    explicit TPostForm(TComponent* AOwner) : TForm(AOwner) {
        auto* engine = new TGeneralHttpEngine(this);
        engine->SetAutoReadLimit(2 << 20);
        engine->SetOnExecRequest([](TObject*) {
            PutLine("<HTML><BODY>");
            PutLine("<P>First field: " + EncodeSpecChar(FormVariable("f0")) + "</P>");
            PutLine("</BODY></HTML>");
        });
    }
};

int main(int argc, char** argv) {
    Application.Initialize(argc, argv);
    Application.CreateForm<TPostForm>();
    Application.Run();
}
