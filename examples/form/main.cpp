// form: an order form built from the HTML page components. A THttpMaster
// writes the page frame; its body is the template form.htm (a file filter,
// found next to the program), whose entry tags place THttpInput fields and
// THttpSelect lists. The fields and lists remember what was submitted, so
// the page that answers a submit shows the user's choices again. The form
// is sent as multipart/form-data, so that it can carry an attached file,
// whose name, size and type the answer shows.
#include <calvane/calvane.h>

using namespace calvane;

namespace {

constexpr int32_t kMaxBody = 1000000;

TStringList Lines(std::initializer_list<const char*> Texts) {
    TStringList l;
    for (const char* t : Texts) l.Add(t);
    return l;
}

class TOrderForm : public TForm {
public:
    explicit TOrderForm(TComponent* AOwner) : TForm(AOwner) {
        CreateFields();
        FPage = new THttpMaster(this);
        FPage->SetName("Page");
        FPage->SetTitle("Calvane order form");
        FPage->Colors().SetBackGround(0xF0FFFF);  // ivory: red lowest, blue highest
        FPage->SetOnHtmlBody([this] { FTemplate->Put(); });

        // An empty FileName means the template next to the program: form.htm.
        FTemplate = new THttpFileFilter(this);
        FTemplate->SetName("Template");
        FTemplate->SetOnHttpEntry([this](std::string Name, bool& Handled) { PutEntry(Name, Handled); });

        auto* engine = new TGeneralHttpEngine(this);
        engine->SetName("Engine");
        // The whole body, attachment included, is read up to this size.
        engine->SetAutoReadLimit(kMaxBody);
        engine->SetOnExecRequest([this](TObject*) { FPage->Put(); });
    }

private:
    void CreateFields() {
        FName = new THttpInput(this);
        FName->SetName("Customer");  // the field's variable name follows: "Customer"
        FName->SetAutoRemember(true);
        FName->SetCols(30);
        FName->SetMaxLength(80);

        // Passwords are never sent back to the browser.
        FPassword = new THttpInput(this);
        FPassword->SetName("Password");
        FPassword->SetInputType(iPassword);
        FPassword->SetCols(12);

        FOrigin = new THttpInput(this);
        FOrigin->SetName("Origin");
        FOrigin->SetInputType(iHidden);
        FOrigin->SetDefaultText("order-form");

        FNotes = new THttpInput(this);
        FNotes->SetName("Notes");
        FNotes->SetAutoRemember(true);
        FNotes->SetRows(4);
        FNotes->SetCols(40);

        FColour = new THttpSelect(this);
        FColour->SetName("Colour");
        FColour->SetItems(Lines({"red", "green", "blue"}));
        FColour->SetSelection("green");
        FColour->SetAutoRemember(true);

        FSizes = new THttpSelect(this);
        FSizes->SetName("Sizes");
        FSizes->SetItems(Lines({"S", "M", "L", "XL"}));
        FSizes->SetMultipleChoice(true);
        FSizes->SetNumberShown(4);
        FSizes->SetAutoRemember(true);
    }

    // The template's own entries; every other tag is left to the filter
    // (server and form variables, DATE, RANDOM_HIDDEN_INPUT).
    void PutEntry(const std::string& Name, bool& Handled) {
        if (Name == "NAME_FIELD") FName->Put();
        else if (Name == "PASSWORD_FIELD") FPassword->Put();
        else if (Name == "ORIGIN_FIELD") FOrigin->Put();
        else if (Name == "NOTES_FIELD") FNotes->Put();
        else if (Name == "COLOUR_LIST") FColour->Put();
        else if (Name == "SIZES_LIST") FSizes->Put();
        else if (Name == "SUMMARY") PutSummary();
        else if (Name == "UPLOAD") PutUpload();
        else Handled = false;
    }

    // What was submitted, read back through the components. These values
    // come from the client, so they are escaped before they are written.
    void PutSummary() {
        if (AnsiUpperCase(RequestMethod()) != "POST") return;
        std::string sizes;
        std::unique_ptr<TStringList> chosen = FSizes->GetStringList();
        for (int i = 0; i < chosen->Count(); ++i)
            if ((*chosen)[i] != NotAvailable) sizes += (sizes.empty() ? "" : ", ") + (*chosen)[i];
        PutLine("<P ID=\"summary\">Order for " + EncodeSpecChar(FName->Get()) + ": colour " +
                EncodeSpecChar(FColour->Get()) + ", sizes " + EncodeSpecChar(sizes) + ".</P>");
    }

    // The attached file, as its form value describes it. The engine stored
    // it in a temporary file that is deleted when the request ends; a
    // program that keeps uploads copies that file. The client's file name
    // is shown, never used as a path.
    void PutUpload() {
        if (AnsiUpperCase(RequestMethod()) != "POST") return;
        TFormFileParts file;
        if (!UploadedFile("Attachment", file)) {
            PutLine("<P ID=\"upload\">No file attached.</P>");
            return;
        }
        PutLine("<P ID=\"upload\">Attached: <SPAN ID=\"upload-name\">" + EncodeSpecChar(file.OriginalName) +
                "</SPAN>, <SPAN ID=\"upload-size\">" + std::to_string(file.Length) +
                "</SPAN> bytes, <SPAN ID=\"upload-type\">" + EncodeSpecChar(file.ContentType) + "</SPAN>.</P>");
    }

    THttpMaster* FPage = nullptr;
    THttpFileFilter* FTemplate = nullptr;
    THttpInput* FName = nullptr;
    THttpInput* FPassword = nullptr;
    THttpInput* FOrigin = nullptr;
    THttpInput* FNotes = nullptr;
    THttpSelect* FColour = nullptr;
    THttpSelect* FSizes = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    SetUtf8Text(true);  // text is UTF-8 (see the README)
    Application.Initialize(argc, argv);
    // form.json next to the program, when present, overrides settings (CGIMode...).
    Application.CreateForm<TOrderForm>(ProgramFormFile());  // a plain CGI process ends here
    Application.Run();  // a resident server serves from here
}
