// The form and application operations that read form files and images.
// They live apart from the rest of Forms.cpp so that a program that builds
// its forms in code links neither the form-file reader nor, through its
// lookups by class name (FindClass), every class of the library.
#include "Forms.h"

#include "Files.h"
#include "FormFile.h"

namespace calvane {

void TForm::LoadFromFile(const std::string& FileName) { ReadFormFile(*this, FileName); }

void TApplication::LoadFormFileOrLoaded(TComponent& Form, const std::string& FormFile) {
    if (!FormFile.empty() && FileExists(FormFile)) ReadFormFile(Form, FormFile);
    else LoadedAll(Form);
}

TForm* TApplication::CreateFormFromFile(const std::string& FileName) {
    // A form that fails to read is freed again, and Notification then drops
    // it as the main form.
    return static_cast<TForm*>(
        CreateFromFormFile(FileName, this, TForm::StaticClassInfo(), [this](TComponent& f) { AddForm(&f); }));
}

TForm* TApplication::CreateFormFromImage(const TFormImage& Image) {
    return static_cast<TForm*>(
        CreateFromFormImage(Image, this, TForm::StaticClassInfo(), [this](TComponent& f) { AddForm(&f); }));
}

}  // namespace calvane
