#include "HttpSelect.h"

#include <calvane/HttpEng/HtmlHelpers.h>
#include <calvane/HttpEng/RequestApi.h>
#include <calvane/HttpEng/UrlCodec.h>

#include "VariableName.h"

namespace calvane {

const TClassInfo& THttpSelect::StaticClassInfo() {
    using C = THttpSelect;
    using ItemsGetter = const TStringList& (C::*)() const;
    static const TClassInfo info =
        TClassBuilder<C>("THttpSelect", &TComponent::StaticClassInfo())
            .Bool("AutoRemember", &C::AutoRemember, &C::SetAutoRemember)
            .Strings("Items", static_cast<ItemsGetter>(&C::Items), &C::SetItems)
            .Bool("MultipleChoice", &C::MultipleChoice, &C::SetMultipleChoice)
            .String("VariableName", &C::VariableName, &C::SetVariableName)
            .String("Selection", &C::Selection, &C::SetSelection)
            .Int("NumberShown", &C::NumberShown, &C::SetNumberShown)
            .Int("Width", &C::Width, &C::SetWidth)
            .Int("Height", &C::Height, &C::SetHeight)
            .Enum("Units", &C::Units, &C::SetUnits, {"uPixel", "uChar"})
            .Event<TCustomiseOptionEvent>("OnCustomiseOption", &C::OnCustomiseOption, &C::SetOnCustomiseOption,
                                          "TCustomiseOptionEvent")
            .Creatable()
            .Build();
    return info;
}

THttpSelect::THttpSelect(TComponent* AOwner) : TComponent(AOwner) {}

THttpSelect::~THttpSelect() = default;

void THttpSelect::SetName(const std::string& NewName) {
    TComponent::SetName(NewName);
    FollowComponentName(FVariableName, FPreviousName, NewName, Designing());
}

void THttpSelect::StartSelect() {
    // A list left behind by an exception in an earlier list goes here.
    FRemembered.reset();
    if (FAutoRemember) FRemembered = SplitString(FormVar(FVariableName, ""));
    std::string tag = "<SELECT NAME=\"" + FVariableName + "\"";
    if (FMultipleChoice) tag += " MULTIPLE";
    if (FNumberShown > 0) tag += " SIZE=" + IntToStr(FNumberShown);
    if (FWidth > 0) tag += " WIDTH=" + IntToStr(FWidth);
    if (FHeight > 0) tag += " HEIGHT=" + IntToStr(FHeight);
    if (FWidth > 0 || FHeight > 0) tag += FUnits == uChar ? " UNITS=EN" : " UNITS=PIXEL";
    calvane::Put(tag);
    PutLine(">");
}

void THttpSelect::PutOption(const std::string& Value) { PutOptionText(Value, false); }

void THttpSelect::PutDataOption(const std::string& Value) { PutOptionText(Value, true); }

void THttpSelect::PutOptionText(const std::string& Value, bool Escape) {
    calvane::Put("<OPTION VALUE=\"" + (Escape ? EncodeSpecChar(Value) : Value) + "\"");
    std::string shown = Value;
    bool selected = false;
    bool disabled = false;
    std::string error;
    // Remembered values compare exactly; Selection decides, case-insensitively,
    // only when nothing was remembered.
    if (FAutoRemember && FRemembered) selected = FRemembered->IndexOf(Value) >= 0;
    if (!FAutoRemember || !FRemembered || FRemembered->Count() == 0)
        selected = AnsiUpperCase(Value) == AnsiUpperCase(FSelection);
    if (FOnCustomiseOption) FOnCustomiseOption(shown, selected, disabled, error);
    if (Escape && shown == Value) shown = EncodeSpecChar(Value);
    std::string tail;
    if (selected) tail += " SELECTED";
    if (disabled) tail += " DISABLED";
    if (!error.empty()) tail += " ERROR=\"" + error + "\"";
    if (!tail.empty()) calvane::Put(tail);
    PutLine(">" + shown + "</OPTION>");
}

void THttpSelect::EndSelect() {
    PutLine("</SELECT>");
    FRemembered.reset();
}

void THttpSelect::Put() {
    StartSelect();
    for (int i = 0; i < FItems.Count(); ++i) PutOption(FItems[i]);
    EndSelect();
}

void THttpSelect::PutAs(const std::string& AVariableName) {
    TVariableNameOverride as(FVariableName, AVariableName);
    Put();
}

std::string THttpSelect::Get() { return FormVar(FVariableName, ""); }

std::string THttpSelect::GetAs(const std::string& AVariableName) {
    TVariableNameOverride as(FVariableName, AVariableName);
    return Get();
}

std::unique_ptr<TStringList> THttpSelect::GetStringList() { return FormMultiLineVariable(FVariableName); }

std::unique_ptr<TStringList> THttpSelect::GetStringListAs(const std::string& AVariableName) {
    TVariableNameOverride as(FVariableName, AVariableName);
    return GetStringList();
}

}  // namespace calvane
