// The form example's form read from its JSON form file on every request.
#include "FormHandlers.h"

int main(int argc, char** argv) {
    using namespace calvane;
    Application.Initialize(argc, argv);
    costbench::RegisterFormHandlers();
    Application.CreateFormFromFile(ExtractFilePath(Application.ParamStr(0)) + "form.json");
    Application.Run();
}
