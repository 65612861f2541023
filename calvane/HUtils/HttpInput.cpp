/*
 * Writes one form field as an INPUT tag or, when Rows exceeds one, a TEXTAREA, and reads the
 * submitted value back. Put first gathers the lines to show through Values: from the submitted
 * form variable when AutoRemember is set, otherwise from DefaultTextArea or DefaultText. It then
 * writes the opening tag, the closing bracket with an optional DISABLED, and, for a text area,
 * each line and the end tag. The lines are views, so the string holding the submitted value must
 * outlive them; Put keeps it in a local for the whole call. PutAs, GetAs and GetStringListAs run
 * the plain call under another variable name.
 */
#include "HttpInput.h"

#include <calvane/HttpEng/Engine.h>
#include <calvane/HttpEng/HtmlHelpers.h>
#include <calvane/HttpEng/RequestApi.h>

#include "PageText.h"
#include "VariableName.h"

namespace calvane {

const TClassInfo& THttpInput::StaticClassInfo() {
    using C = THttpInput;
    using AreaGetter = const TStringList& (C::*)() const;
    // The names are in the order of TInputType's values.
    static constexpr std::string_view kInputTypeNames[] = {"iHidden", "iPassword", "iText"};
    static constexpr auto info =
        TClassBuilder<C>("THttpInput", &TComponent::StaticClassInfo)
            .Bool<&C::AutoRemember, &C::SetAutoRemember>("AutoRemember")
            .String<&C::VariableName, &C::SetVariableName>("VariableName")
            .Enum<&C::InputType, &C::SetInputType>("InputType", kInputTypeNames)
            .Int<&C::Rows, &C::SetRows>("Rows")
            .Int<&C::Cols, &C::SetCols>("Cols")
            .Int<&C::MaxLength, &C::SetMaxLength>("MaxLength")
            .Bool<&C::Disabled, &C::SetDisabled>("Disabled")
            .String<&C::DefaultText, &C::SetDefaultText>("DefaultText")
            .Strings<static_cast<AreaGetter>(&C::DefaultTextArea), &C::SetDefaultTextArea>("DefaultTextArea")
            .Creatable()
            .Build();
    return info;
}

THttpInput::THttpInput(TComponent* AOwner) : TComponent(AOwner) {}

void THttpInput::SetName(const std::string& NewName) {
    TComponent::SetName(NewName);
    FollowComponentName(FVariableName, FPreviousName, NewName, Designing());
}

namespace {

bool IsBlank(std::string_view Line) {
    for (char c : Line)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

// The lines of a form value as FormMultiLineVariable gives them: split at
// CR, CR LF, and trailing blank lines dropped while more than one is left.
template <class TLines>
void SplitFormLines(std::string_view Value, TLines& Lines) {
    size_t cursor = 0;
    for (;;) {
        const size_t cr = Value.find('\r', cursor);
        if (cr == std::string_view::npos) break;
        Lines.Add(Value.substr(cursor, cr - cursor));
        cursor = cr + 1;
        // A LF right after a CR belongs to the same break: "a\r\nb\r\n" gives a and b, with no
        // empty third line because the cursor reaches the end.
        if (cursor < Value.size() && Value[cursor] == '\n') ++cursor;
    }
    if (cursor < Value.size()) Lines.Add(Value.substr(cursor));
    while (Lines.Count() > 1 && IsBlank(Lines.Last())) Lines.RemoveLast();
}

}  // namespace

// The lines the field shows, without trailing empty or absent lines, so a
// variable that was not submitted gives none. Submitted lines are views
// into Submitted, escaped when written (the sentinel holds none of the
// escaped characters, so it is recognised before escaping as after).
void THttpInput::TLines::Add(std::string_view Line) {
    // The first eight lines fill the array; the ninth and later lines go to the vector.
    if (FCount < kInline) FInline[FCount] = Line;
    else FMore.push_back(Line);
    ++FCount;
}

void THttpInput::TLines::RemoveLast() {
    // Only a count above eight has its last line in the vector; callers remove a line only while
    // Count is positive.
    if (FCount > kInline) FMore.pop_back();
    --FCount;
}

void THttpInput::Values(std::string& Submitted, TLines& Lines) const {
    if (FAutoRemember) {
        // Absent and empty show the same: no line.
        Submitted = FormVar(FVariableName, std::string());
        SplitFormLines(Submitted, Lines);
    } else if (FDefaultTextArea.Count() > 0) {
        for (int i = 0; i < FDefaultTextArea.Count(); ++i) Lines.Add(FDefaultTextArea[i]);
    } else if (!FDefaultText.empty()) {
        Lines.Add(FDefaultText);
    }
    while (Lines.Count() > 0 && (Lines.Last().empty() || Lines.Last() == NotAvailable)) Lines.RemoveLast();
}

// A line as the field shows it: a submitted one escaped.
std::string_view THttpInput::Shown(std::string_view Line, std::string& Escaped) const {
    // The result may be a view into Escaped, so it must be used before the next call reuses
    // Escaped; the text-area loop writes each line before moving on.
    if (!FAutoRemember || EncodeSpecCharKeeps(Line)) return Line;
    Escaped = EncodeSpecChar(std::string(Line));
    return Escaped;
}

void THttpInput::PutTextAreaTag(TPageText& Page) const {
    Page.Put({"<TEXTAREA NAME=\"", FVariableName, "\" ROWS=", TDecimal(FRows)});
    if (FCols > 0) Page.Append({" COLS=", TDecimal(FCols)});
}

void THttpInput::PutInputTag(TPageText& Page, const TLines& Lines) const {
    static const char* const types[] = {" TYPE=\"HIDDEN\"", " TYPE=\"PASSWORD\"", " TYPE=\"TEXT\""};
    // types is indexed by the enum's ordinal: iHidden 0, iPassword 1, iText 2.
    Page.Put({"<INPUT NAME=\"", FVariableName, "\"", types[FInputType]});
    std::string escaped;
    // An INPUT shows only the first line.
    if (Lines.Count() > 0) Page.Append({" VALUE=\"", Shown(Lines[0], escaped), "\""});
    if (FCols > 0) Page.Append({" SIZE=", TDecimal(FCols)});
    if (FMaxLength > 0) Page.Append({" MAXLENGTH=", TDecimal(FMaxLength)});
}

void THttpInput::Put() {
    std::string submitted;
    TLines lines;
    Values(submitted, lines);
    TPageText page;
    const bool area = FRows > 1;
    if (area) PutTextAreaTag(page);
    else PutInputTag(page, lines);
    // Closes whichever tag was opened.
    page.Put({FDisabled ? " DISABLED>" : ">"});
    if (area) {
        std::string escaped;
        for (size_t i = 0; i < lines.Count(); ++i) page.PutLine({Shown(lines[i], escaped)});
        page.Put({"</TEXTAREA>"});
    }
    page.Flush();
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
