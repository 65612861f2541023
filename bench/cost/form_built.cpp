// The form example's form compiled into the program from its form file by
// calvane_embed_form: no JSON is read or parsed at run time.
#include "FormHandlers.h"

extern const calvane::TFormImage OrderFormImage;

int main(int argc, char** argv) {
    using namespace calvane;
    Application.Initialize(argc, argv);
    costbench::RegisterFormHandlers();
    Application.CreateFormFromImage(OrderFormImage);
    Application.Run();
}
