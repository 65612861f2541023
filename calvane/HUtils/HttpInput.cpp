#include "HttpInput.h"

#include <calvane/HttpEng/Engine.h>
#include <calvane/HttpEng/HtmlHelpers.h>
#include <calvane/HttpEng/RequestApi.h>

#include "VariableName.h"

namespace calvane {

const TClassInfo& THttpInput::StaticClassInfo() {
    using C = THttpInput;
    using AreaGetter = const TStringList& (C::*)() const;
    static const TClassInfo info =
        TClassBuilder<C>("THttpInput", &TComponent::StaticClassInfo())
            .Bool("AutoRemember", &C::AutoRemember, &C::SetAutoRemember)
            .String("VariableName", &C::VariableName, &C::SetVariableName)
            .Enum("InputType", &C::InputType, &C::SetInputType, {"iHidden", "iPassword", "iText"})
            .Int("Rows", &C::Rows, &C::SetRows)
            .Int("Cols", &C::Cols, &C::SetCols)
            .Int("MaxLength", &C::MaxLength, &C::SetMaxLength)
            .Bool("Disabled", &C::Disabled, &C::SetDisabled)
            .String("DefaultText", &C::DefaultText, &C::SetDefaultText)
            .Strings("DefaultTextArea", static_cast<AreaGetter>(&C::DefaultTextArea), &C::SetDefaultTextArea)
            .Creatable()
            .Build();
    return info;
}

THttpInput::THttpInput(TComponent* AOwner) : TComponent(AOwner) {}

void THttpInput::SetName(const std::string& NewName) {
    TComponent::SetName(NewName);
    FollowComponentName(FVariableName, FPreviousName, NewName, Designing());
}

// The lines the field shows, without trailing empty or absent lines, so a
// variable that was not submitted gives none.
std::unique_ptr<TStringList> THttpInput::Values() {
    auto lines = std::make_unique<TStringList>();
    if (FAutoRemember) {
        std::unique_ptr<TStringList> submitted = FormMultiLineVariable(FVariableName);
        for (int i = 0; i < submitted->Count(); ++i) lines->Add(EncodeSpecChar((*submitted)[i]));
    } else if (FDefaultTextArea.Count() > 0) {
        lines->Assign(FDefaultTextArea);
    } else if (!FDefaultText.empty()) {
        lines->Add(FDefaultText);
    }
    // The sentinel holds none of the escaped characters, so it is still
    // recognised after escaping.
    while (lines->Count() > 0) {
        const std::string& last = (*lines)[lines->Count() - 1];
        if (!last.empty() && last != NotAvailable) break;
        lines->Delete(lines->Count() - 1);
    }
    return lines;
}

void THttpInput::PutTextAreaTag() {
    std::string tag = "<TEXTAREA NAME=\"" + FVariableName + "\" ROWS=" + IntToStr(FRows);
    if (FCols > 0) tag += " COLS=" + IntToStr(FCols);
    calvane::Put(tag);
}

void THttpInput::PutInputTag(const TStringList& Lines) {
    static const char* const types[] = {" TYPE=\"HIDDEN\"", " TYPE=\"PASSWORD\"", " TYPE=\"TEXT\""};
    std::string tag = "<INPUT NAME=\"" + FVariableName + "\"" + types[FInputType];
    if (Lines.Count() > 0) tag += " VALUE=\"" + Lines[0] + "\"";
    if (FCols > 0) tag += " SIZE=" + IntToStr(FCols);
    if (FMaxLength > 0) tag += " MAXLENGTH=" + IntToStr(FMaxLength);
    calvane::Put(tag);
}

void THttpInput::Put() {
    const std::unique_ptr<TStringList> lines = Values();
    const bool area = FRows > 1;
    if (area) PutTextAreaTag();
    else PutInputTag(*lines);
    calvane::Put(FDisabled ? " DISABLED>" : ">");
    if (!area) return;
    for (int i = 0; i < lines->Count(); ++i) PutLine((*lines)[i]);
    calvane::Put("</TEXTAREA>");
}

void THttpInput::PutAs(const std::string& AVariableName) {
    TVariableNameOverride as(FVariableName, AVariableName);
    Put();
}

std::string THttpInput::Get() { return FormVar(FVariableName, ""); }

std::string THttpInput::GetAs(const std::string& AVariableName) {
    TVariableNameOverride as(FVariableName, AVariableName);
    return Get();
}

std::unique_ptr<TStringList> THttpInput::GetStringList() { return FormMultiLineVariable(FVariableName); }

std::unique_ptr<TStringList> THttpInput::GetStringListAs(const std::string& AVariableName) {
    TVariableNameOverride as(FVariableName, AVariableName);
    return GetStringList();
}

}  // namespace calvane
