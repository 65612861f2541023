/*
 * Writes one HTML SELECT element and its OPTION elements to the response, gathering the text in a
 * TPageText before handing it on. Each public writer makes its own page and flushes it before
 * returning, while Put runs StartSelect, one option per line of Items and EndSelect through a
 * single shared page. StartSelect loads the submitted values into FRemembered when AutoRemember is
 * set, PutOptionText reads them to mark options, and EndSelect drops them, so options belong
 * between those two calls. The ...As methods swap VariableName for one call through
 * TVariableNameOverride.
 */
#include "HttpSelect.h"

#include <calvane/HttpEng/HtmlHelpers.h>
#include <calvane/HttpEng/RequestApi.h>
#include <calvane/HttpEng/UrlCodec.h>

#include "PageText.h"
#include "VariableName.h"

namespace calvane {

const TClassInfo& THttpSelect::StaticClassInfo() {
    using C = THttpSelect;
    using ItemsGetter = const TStringList& (C::*)() const;
    // The order of these names must match TUnits, where uPixel is 0 and uChar is 1.
    static constexpr std::string_view kUnitsNames[] = {"uPixel", "uChar"};
    static constexpr auto info = TClassBuilder<C>("THttpSelect", &TComponent::StaticClassInfo)
                                     .Bool<&C::AutoRemember, &C::SetAutoRemember>("AutoRemember")
                                     .Strings<static_cast<ItemsGetter>(&C::Items), &C::SetItems>("Items")
                                     .Bool<&C::MultipleChoice, &C::SetMultipleChoice>("MultipleChoice")
                                     .String<&C::VariableName, &C::SetVariableName>("VariableName")
                                     .String<&C::Selection, &C::SetSelection>("Selection")
                                     .Int<&C::NumberShown, &C::SetNumberShown>("NumberShown")
                                     .Int<&C::Width, &C::SetWidth>("Width")
                                     .Int<&C::Height, &C::SetHeight>("Height")
                                     .Enum<&C::Units, &C::SetUnits>("Units", kUnitsNames)
                                     .Event<TCustomiseOptionEvent, &C::OnCustomiseOption, &C::SetOnCustomiseOption>(
                                         "OnCustomiseOption", "TCustomiseOptionEvent")
                                     .Creatable()
                                     .Build();
    return info;
}

THttpSelect::THttpSelect(TComponent* AOwner) : TComponent(AOwner) {}

THttpSelect::~THttpSelect() = default;

void THttpSelect::SetName(const std::string& NewName) {
    TComponent::SetName(NewName);
    // Passes both name fields and the design state so that VariableName keeps following the
    // component's name until the developer sets another one.
    FollowComponentName(FVariableName, FPreviousName, NewName, Designing());
}

void THttpSelect::StartSelect() {
    TPageText page;
    // A normal return flushes here; on an exception, the page's destructor writes what was
    // gathered.
    StartSelect(page);
    page.Flush();
}

void THttpSelect::StartSelect(TPageText& Page) {
    // A list left behind by an exception in an earlier list goes here.
    FRemembered.reset();
    if (FAutoRemember) {
        // Nothing submitted remembers nothing, as an empty list would.
        const std::string submitted = FormVar(FVariableName, std::string());
        // SplitString turns the submitted value into the list that PutOptionText searches.
        if (!submitted.empty()) FRemembered = SplitString(submitted);
    }
    Page.Put({"<SELECT NAME=\"", FVariableName, "\""});
    if (FMultipleChoice) Page.Append({" MULTIPLE"});
    // A zero or negative size leaves the attribute out, so the browser's default applies.
    if (FNumberShown > 0) Page.Append({" SIZE=", TDecimal(FNumberShown)});
    if (FWidth > 0) Page.Append({" WIDTH=", TDecimal(FWidth)});
    if (FHeight > 0) Page.Append({" HEIGHT=", TDecimal(FHeight)});
    // UNITS is written only beside a size: Width=200, Height=0 and uPixel give " WIDTH=200
    // UNITS=PIXEL".
    if (FWidth > 0 || FHeight > 0) Page.Append({FUnits == uChar ? " UNITS=EN" : " UNITS=PIXEL"});
    Page.PutLine({">"});
}

void THttpSelect::PutOption(const std::string& Value) {
    TPageText page;
    PutOptionText(page, Value, false);
    page.Flush();
}

void THttpSelect::PutDataOption(const std::string& Value) {
    TPageText page;
    PutOptionText(page, Value, true);
    page.Flush();
}

void THttpSelect::PutOptionText(TPageText& Page, const std::string& Value, bool Escape) {
    std::string escaped;
    if (Escape) escaped = EncodeSpecChar(Value);
    // Only the written text uses the escaped form; every comparison below uses the raw Value.
    const std::string& value = Escape ? escaped : Value;
    bool selected = false;
    bool disabled = false;
    // Remembered values compare exactly; Selection decides, case-insensitively,
    // only when nothing was remembered.
    if (FAutoRemember && FRemembered) selected = FRemembered->IndexOf(Value) >= 0;
    // With no remembered values, Selection "Red" still marks the option "RED", because
    // AnsiSameText ignores case.
    if (!FAutoRemember || !FRemembered || FRemembered->Count() == 0) selected = AnsiSameText(Value, FSelection);
    if (!FOnCustomiseOption) {
        Page.Put({"<OPTION VALUE=\"", value, selected ? "\" SELECTED>" : "\">", value, "</OPTION>\r\n"});
        return;
    }
    // The handler is application code and may write itself: what comes
    // before it goes out first.
    Page.Put({"<OPTION VALUE=\"", value, "\""});
    std::string shown = Value;
    std::string error;
    // Without this flush, text the handler writes itself would go out before this option's opening
    // tag.
    Page.Flush();
    FOnCustomiseOption(shown, selected, disabled, error);
    // If the handler leaves the text as it was, the escaped form is shown; a changed text is
    // written exactly as the handler set it.
    if (Escape && shown == Value) shown = escaped;
    PutOptionTail(Page, shown, selected, disabled, error);
}

// The marks and the shown text after an option's value. The marks are one
// Put in their own right, the text the next.
void THttpSelect::PutOptionTail(TPageText& Page, const std::string& Shown, bool Selected, bool Disabled,
                                const std::string& Error) {
    if (Selected || Disabled || !Error.empty()) {
        // Put starts a new piece even when the SELECTED part is empty, and DISABLED and ERROR
        // extend that piece.
        Page.Put({Selected ? " SELECTED" : ""});
        if (Disabled) Page.Append({" DISABLED"});
        if (!Error.empty()) Page.Append({" ERROR=\"", Error, "\""});
    }
    Page.PutLine({">", Shown, "</OPTION>"});
}

void THttpSelect::EndSelect() {
    TPageText page;
    EndSelect(page);
    page.Flush();
}

void THttpSelect::EndSelect(TPageText& Page) {
    Page.PutLine({"</SELECT>"});
    // Once the list is gone, an option written after EndSelect is marked by Selection alone.
    FRemembered.reset();
}

void THttpSelect::Put() {
    TPageText page;
    StartSelect(page);
    // Lines from Items go out unescaped, as PutOption writes them.
    for (int i = 0; i < FItems.Count(); ++i) PutOptionText(page, FItems[i], false);
    EndSelect(page);
    page.Flush();
}

void THttpSelect::PutAs(const std::string& AVariableName) {
    // The override restores the old name when as leaves scope, after Put returns.
    TVariableNameOverride as(FVariableName, AVariableName);
    Put();
}

// The empty default makes a missing variable read as "".
std::string THttpSelect::Get() { return FormVar(FVariableName, ""); }

std::string THttpSelect::GetAs(const std::string& AVariableName) {
    TVariableNameOverride as(FVariableName, AVariableName);
    return Get();
}

// The list comes from FormMultiLineVariable, and ownership passes to the caller.
std::unique_ptr<TStringList> THttpSelect::GetStringList() { return FormMultiLineVariable(FVariableName); }

std::unique_ptr<TStringList> THttpSelect::GetStringListAs(const std::string& AVariableName) {
    TVariableNameOverride as(FVariableName, AVariableName);
    return GetStringList();
}

}  // namespace calvane
