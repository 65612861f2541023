// The handlers of bench/cost/form.json (the form example's form as a form
// file), shared by the program that reads the file and the one that has it
// built in. They find the components by name on the main form, which exists
// before the request runs (the request runs while the form loads).
#pragma once

#include <calvane/calvane.h>

namespace costbench {

using namespace calvane;

inline void Component(const char* Name, const std::function<void(TComponent&)>& Use) {
    if (TComponent* c = Application.MainForm()->FindComponent(Name)) Use(*c);
}

inline void RegisterFormHandlers() {
    RegisterHandler<THtmlBodyEvent>("PageBody", [] {
        Component("Template", [](TComponent& c) { static_cast<THttpFileFilter&>(c).Put(); });
    });
    RegisterHandler<THttpEntryEvent>("TemplateEntry", [](std::string Name, bool& Handled) {
        static const std::pair<const char*, const char*> kInputs[] = {{"NAME_FIELD", "Customer"},
                                                                      {"PASSWORD_FIELD", "Password"},
                                                                      {"ORIGIN_FIELD", "Origin"},
                                                                      {"NOTES_FIELD", "Notes"}};
        for (const auto& [entry, input] : kInputs)
            if (Name == entry)
                return Component(input, [](TComponent& c) { static_cast<THttpInput&>(c).Put(); });
        if (Name == "COLOUR_LIST") return Component("Colour", [](TComponent& c) { static_cast<THttpSelect&>(c).Put(); });
        if (Name == "SIZES_LIST") return Component("Sizes", [](TComponent& c) { static_cast<THttpSelect&>(c).Put(); });
        if (Name == "SUMMARY") return;
        Handled = false;
    });
    RegisterHandler<TExecRequestEvent>("EngineExec", [](TObject*) {
        Component("Page", [](TComponent& c) { static_cast<THttpMaster&>(c).Put(); });
    });
}

}  // namespace costbench
