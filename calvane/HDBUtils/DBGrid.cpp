/*
 * Writes a dataset as an HTML table through the calling thread's current HTTP engine. Put checks
 * that an engine and a dataset exist, keeps the dataset's bookmark, notes whether the user agent
 * contains "MSIE", then calls StartGrid, DrawTitles and WalkRecords, which calls DrawRow and, for
 * each visible field, AppendCell. It ends with EndGrid and restores the bookmark. The row number
 * and MSIE position are thread-local, so every grid on one thread shares them. The style, content,
 * title and header sub-objects hold the settings read while drawing, and the two customise events
 * may change colours and cell contents row by row and cell by cell.
 */
#include "DBGrid.h"

#include <calvane/HttpEng/RequestApi.h>

#include "FieldText.h"

namespace calvane {

int32_t NoDataSetAssigned = 0;

namespace {

// Shared by all grids on one thread; each Put sets them anew.
thread_local int32_t tRowNumber = 0;
thread_local int32_t tMsie = 0;  // position of "MSIE" in the user agent, from 1

// These name tables give each enum value's name in order, so the order must match the enums'
// declared order.
constexpr std::string_view kHAlignNames[] = {"haDefault", "haLeft", "haRight", "haCenter"};
constexpr std::string_view kFontSizeNames[] = {"fsDefault", "fsSize1", "fsSize2", "fsSize3",
                                               "fsSize4",   "fsSize5", "fsSize6", "fsSize7"};
constexpr std::string_view kVAlignNames[] = {"vaDefault", "vaTop", "vaBottom"};

// clNone marks a colour as unset, and no attribute is written for it.
bool IsSet(TColor C) { return C != clNone; }

// Text without the characters that EncodeSpecChar replaces is appended as
// it is (most cells), the rest through EncodeSpecChar.
void AppendAsText(std::string& Out, const std::string& S) {
    for (const char ch : S) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Finding one character that needs encoding sends the whole string through EncodeSpecChar
        // and stops the scan. Bytes from 160 up count as well, which is why the char is read as
        // unsigned.
        if (c == '"' || c == '&' || c == '<' || c == '>' || c >= 160) {
            Out += EncodeSpecChar(S);
            return;
        }
    }
    Out += S;
}

// End picks the closing tags, written in the same B, I, U order as the opening ones.
void AppendTags(std::string& Line, bool Bold, bool Italic, bool Underline, bool End) {
    if (Bold) Line += End ? "</B>" : "<B>";
    if (Italic) Line += End ? "</I>" : "<I>";
    if (Underline) Line += End ? "</U>" : "<U>";
}

}  // namespace

// ---- sub-objects ------------------------------------------------------------

const TClassInfo& TGridStyle::StaticClassInfo() {
    using C = TGridStyle;
    static constexpr auto info = TClassBuilder<C>("TGridStyle", &TPersistent::StaticClassInfo)
                                     .Bool<&C::Border, &C::SetBorder>("Border", true)
                                     .Int<&C::BorderWidth, &C::SetBorderWidth>("BorderWidth", 1)
                                     .Bool<&C::CellPadding, &C::SetCellPadding>("CellPadding")
                                     .Int<&C::CellPaddingWidth, &C::SetCellPaddingWidth>("CellPaddingWidth", 1)
                                     .Bool<&C::CellSpacing, &C::SetCellSpacing>("CellSpacing")
                                     .Int<&C::CellSpacingWidth, &C::SetCellSpacingWidth>("CellSpacingWidth", 1)
                                     .Build();
    return info;
}

const TClassInfo& TGridContent::StaticClassInfo() {
    using C = TGridContent;
    // With the default of -1, WalkRecords treats MaxRows as unlimited and StartRow as the first
    // record, because it only acts on MaxRows above 0 and StartRow above 1.
    static constexpr auto info = TClassBuilder<C>("TGridContent", &TPersistent::StaticClassInfo)
                                     .Int<&C::MaxRows, &C::SetMaxRows>("MaxRows", -1)
                                     .Int<&C::StartRow, &C::SetStartRow>("StartRow", -1)
                                     .Bool<&C::RecordNumber, &C::SetRecordNumber>("RecordNumber")
                                     .Bool<&C::Reversed, &C::SetReversed>("Reversed")
                                     .Build();
    return info;
}

const TClassInfo& TGridTitle::StaticClassInfo() {
    using C = TGridTitle;
    static constexpr auto info = TClassBuilder<C>("TGridTitle", &TPersistent::StaticClassInfo)
                                     .Enum<&C::VAlign, &C::SetVAlign>("VAlign", kVAlignNames)
                                     .String<&C::Caption, &C::SetCaption>("Caption")
                                     .Bool<&C::Bold, &C::SetBold>("Bold")
                                     .Bool<&C::Italic, &C::SetItalic>("Italic")
                                     .Bool<&C::Underline, &C::SetUnderline>("Underline")
                                     .Build();
    return info;
}

const TClassInfo& TGridHeader::StaticClassInfo() {
    using C = TGridHeader;
    static constexpr auto info = TClassBuilder<C>("TGridHeader", &TPersistent::StaticClassInfo)
                                     .Enum<&C::Align, &C::SetAlign>("Align", kHAlignNames)
                                     .Int<&C::TextColor, &C::SetTextColor>("TextColor")
                                     .Int<&C::BGColor, &C::SetBGColor>("BGColor")
                                     .Enum<&C::Size, &C::SetSize>("Size", kFontSizeNames, fsDefault)
                                     .Bool<&C::Bold, &C::SetBold>("Bold")
                                     .Bool<&C::Italic, &C::SetItalic>("Italic")
                                     .Bool<&C::Underline, &C::SetUnderline>("Underline")
                                     .Bool<&C::Visible, &C::SetVisible>("Visible", true)
                                     .Build();
    return info;
}

// ---- the grid ---------------------------------------------------------------

const TClassInfo& THttpDBGrid::StaticClassInfo() {
    using C = THttpDBGrid;
    static constexpr auto info = TClassBuilder<C>("THttpDBGrid", &TComponent::StaticClassInfo)
                                     .Enum<&C::Align, &C::SetAlign>("Align", kHAlignNames, haDefault)
                                     .String<&C::BackGround, &C::SetBackGround>("BackGround")
                                     .Int<&C::BGColor, &C::SetBGColor>("BGColor", clNone)
                                     .Int<&C::TextColor, &C::SetTextColor>("TextColor", clNone)
                                     .Object<&C::Title>("Title")
                                     .Object<&C::Header>("Header")
                                     .Object<&C::Style>("Style")
                                     .Object<&C::Content>("Content")
                                     .Component<TDataSet, &C::DataSet, &C::SetDataSet>("DataSet")
                                     .Event<TCustomiseRowEvent, &C::OnCustomiseRow, &C::SetOnCustomiseRow>(
                                         "OnCustomiseRow", "TCustomiseRowEvent")
                                     .Event<TCustomiseFieldEvent, &C::OnCustomiseField, &C::SetOnCustomiseField>(
                                         "OnCustomiseField", "TCustomiseFieldEvent")
                                     .Creatable()
                                     .Build();
    return info;
}

THttpDBGrid::THttpDBGrid(TComponent* AOwner) : TComponent(AOwner) {}

// Returning early on the same dataset avoids registering twice. The free notification lets
// Notification clear FDataSet when the dataset is freed first.
void THttpDBGrid::SetDataSet(TDataSet* Value) {
    if (FDataSet == Value) return;
    if (FDataSet) RemoveFreeNotification(FDataSet);
    FDataSet = Value;
    if (FDataSet) FreeNotification(FDataSet);
}

void THttpDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

// During the customise events this is the number of the row being drawn, because DrawRow
// increments it before calling them. It is shared by every grid on the thread.
int32_t THttpDBGrid::RowNumber() { return tRowNumber; }

void THttpDBGrid::Put() {
    THttpEngine* engine = CurrentHttpEngine();
    if (!engine) throw Exception(Name() + ": No CurrentHttpEngine Assigned");
    if (!FDataSet) throw Exception(Name() + ": No dataset Assigned");
    TBookmarkKeeper bookmark(*FDataSet);
    // When "MSIE" is absent, find returns npos and npos + 1 wraps to 0. When "MSIE" starts at
    // index 25, tMsie becomes 26. Later tests therefore only ask whether it is above 0.
    tMsie = static_cast<int32_t>(engine->GetUserAgent().find("MSIE") + 1);
    StartGrid();
    DrawTitles();
    WalkRecords();
    EndGrid();
    bookmark.Restore();
}

// For example, with StartRow 3, MaxRows 5 and not reversed: First, then MoveBy(2), so first = 3
// and limit = 5 + 3 - 1 = 7. tRowNumber starts at 2, and rows 3 to 7 are drawn. With MaxRows 0 or
// less, at most 65000 rows are drawn.
void THttpDBGrid::WalkRecords() {
    TDataSet& ds = *FDataSet;
    const int32_t start = FContent.StartRow();
    const bool reversed = FContent.Reversed();
    int64_t first = 1;
    // Reversed walks from the last record backwards, so StartRow counts from the end and MoveBy
    // gets a negative step.
    if (reversed) ds.Last();
    else ds.First();
    if (start > 1) {
        ds.MoveBy(reversed ? -(int64_t(start) - 1) : int64_t(start) - 1);
        first = start;
    }
    const int64_t limit = FContent.MaxRows() > 0 ? FContent.MaxRows() + first - 1 : 65000;
    tRowNumber = static_cast<int32_t>(first - 1);
    // The walk stops at the end of the data in the walking direction, or when the row number
    // reaches the limit, whichever comes first.
    while ((reversed ? !ds.Bof() : !ds.Eof()) && tRowNumber < limit) {
        DrawRow();
        if (reversed) ds.Prior();
        else ds.Next();
    }
}

// Centre alignment wraps the table in CENTER tags, which EndGrid closes. Left and right become an
// ALIGN attribute on the table.
void THttpDBGrid::StartGrid() {
    if (FAlign == haCenter) PutLine("<CENTER>");
    std::string line = "<TABLE";
    if (FAlign == haLeft) line += " ALIGN=LEFT";
    else if (FAlign == haRight) line += " ALIGN=RIGHT";
    if (FStyle.Border() && FStyle.BorderWidth() >= 1) line += " BORDER=" + IntToStr(FStyle.BorderWidth());
    if (FStyle.CellSpacing() && FStyle.CellSpacingWidth() >= 1)
        line += " CellSpacing=" + IntToStr(FStyle.CellSpacingWidth());
    if (FStyle.CellPadding() && FStyle.CellPaddingWidth() >= 1)
        line += " CellPadding=" + IntToStr(FStyle.CellPaddingWidth());
    if (!FBackGround.empty()) line += " BACKGROUND=\"" + FBackGround + "\"";
    // For MSIE the table gets no BGCOLOR. AppendRowColor then gives each row the colour instead.
    if (IsSet(FBGColor) && tMsie <= 0) line += " BGCOLOR=" + WWWColor(FBGColor);
    line += ">";
    if (!FTitle.Caption().empty()) {
        line += "<CAPTION";
        if (FTitle.VAlign() == vaBottom) line += " ALIGN=BOTTOM";
        line += ">";
        AppendTags(line, FTitle.Bold(), FTitle.Italic(), FTitle.Underline(), false);
        // The caption is written as it is, not encoded, so it may carry its own HTML.
        line += FTitle.Caption();
        AppendTags(line, FTitle.Bold(), FTitle.Italic(), FTitle.Underline(), true);
        line += "</CAPTION>";
    }
    PutLine(line);
    tRowNumber = 0;
}

// A row colour equal to the table's BGCOLOR is inherited and left out. Under MSIE the table
// carries none, so every set colour is written.
void THttpDBGrid::AppendRowColor(std::string& Line, TColor Color) const {
    if (IsSet(Color) && (Color != FBGColor || tMsie > 0)) {
        Line += " BGCOLOR=";
        Line += WWWColor(Color);
    }
}

void THttpDBGrid::DrawTitles() {
    if (!FHeader.Visible()) return;
    // An unset header colour falls back to the grid's colour.
    const TColor bg = IsSet(FHeader.BGColor()) ? FHeader.BGColor() : FBGColor;
    const TColor text = IsSet(FHeader.TextColor()) ? FHeader.TextColor() : FTextColor;
    std::string line = "<TR";
    AppendRowColor(line, bg);
    line += ">";
    if (FContent.RecordNumber()) line += "<TH>#</TH>";
    // This table is indexed by the header's Align value, in the kHAlignNames order: default, left,
    // right, center.
    static const char* const kTh[] = {"<TH>", "<TH ALIGN=LEFT>", "<TH ALIGN=RIGHT>", "<TH ALIGN=CENTER>"};
    // A FONT tag is opened only for a header text colour that differs from the grid's, or for a
    // size other than the default.
    const bool color = IsSet(text) && text != FTextColor;
    const bool font = color || FHeader.Size() != fsDefault;
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        const TField& f = *FDataSet->Fields(i);
        if (!f.Visible()) continue;
        line += kTh[FHeader.Align()];
        if (font) {
            line += "<FONT";
            if (color) line += " COLOR=" + WWWColor(text);
            // The size is the enum's ordinal: fsSize3 gives SIZE=3, because fsDefault is 0.
            if (FHeader.Size() != fsDefault) line += " SIZE=" + IntToStr(FHeader.Size());
            line += ">";
        }
        AppendTags(line, FHeader.Bold(), FHeader.Italic(), FHeader.Underline(), false);
        line += f.DisplayLabel();
        AppendTags(line, FHeader.Bold(), FHeader.Italic(), FHeader.Underline(), true);
        if (font) line += "</FONT>";
        line += "</TH>";
    }
    line += "</TR>";
    PutLine(line);
}

// The row handler receives the grid's colours by reference and may change the row's text and
// background colour. The line is built in the member FLine, so its buffer is reused from row to
// row.
void THttpDBGrid::DrawRow() {
    ++tRowNumber;
    TColor rowText = FTextColor;
    TColor rowBG = FBGColor;
    if (FOnCustomiseRow) FOnCustomiseRow(this, rowText, rowBG);
    std::string& line = FLine;
    line.assign("<TR");
    AppendRowColor(line, rowBG);
    line += ">";
    if (FContent.RecordNumber()) {
        line += "<TD ALIGN=RIGHT>";
        line += IntToStr(tRowNumber);
        line += "</TD>";
    }
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        TField& f = *FDataSet->Fields(i);
        if (f.Visible()) AppendCell(line, f, rowText, rowBG);
    }
    line += "</TR>";
    PutLine(line);
}

// Field values are data, often entered by users: they are written as text.
// What an event handler puts in their place is its own HTML.
void THttpDBGrid::AppendCell(std::string& Line, TField& Field, TColor RowText, TColor RowBG) {
    // The cell's values, as the field event may change them.
    AssignFieldText(Field, FFieldText);
    // FText starts as a copy of the field's text, so the handler can replace it. A replacement
    // that differs is written raw as HTML. Unchanged text, even if the handler reassigned the same
    // value, is encoded.
    FText = FFieldText;
    FLink.clear();
    FImage.clear();
    TFieldWidthType width = fwAuto;
    TColor color = RowText, bg = RowBG;
    TFontSize size = fsDefault;
    bool bold = false, italic = false, noFlow = false, noWrap = false;
    // This table is indexed by the field's Alignment, in the order left, right, center.
    static const char* const kTd[] = {"<TD ALIGN=LEFT", "<TD ALIGN=RIGHT", "<TD ALIGN=CENTER"};
    Line += kTd[Field.Alignment()];
    if (FOnCustomiseField)
        FOnCustomiseField(this, &Field, FText, FLink, FImage, width, color, bg, size, bold, italic, noFlow, noWrap);
    const bool ownText = FText != FFieldText;
    // DisplayWidth becomes a percentage for fwRelative, or a pixel count for fwPixel. With fwAuto
    // no WIDTH is written.
    if (width == fwRelative) Line += " WIDTH=\"" + IntToStr(Field.DisplayWidth()) + "%\"";
    else if (width == fwPixel) Line += " WIDTH=" + IntToStr(Field.DisplayWidth());
    // A cell background is written only where it differs from the row's, whose colour the TR
    // already carries.
    if (bg != RowBG) AppendRowColor(Line, bg);
    if (noFlow) Line += " NOFLOW";
    if (noWrap) Line += " NOWRAP";
    Line += ">";
    // Unlike the headers, any set cell colour opens a FONT tag, even when it equals the grid's
    // text colour.
    const bool font = IsSet(color) || size != fsDefault;
    if (font) {
        Line += "<FONT";
        if (IsSet(color)) Line += " COLOR=" + WWWColor(color);
        if (size != fsDefault) Line += " SIZE=" + IntToStr(size);
        Line += ">";
    }
    if (bold) Line += "<B>";
    if (italic) Line += "<I>";
    if (!FLink.empty()) {
        Line += "<A HREF=\"";
        Line += FLink;
        Line += "\">";
    }
    // With an image, the cell text becomes the ALT attribute value, which the "\">" after the text
    // closes.
    if (!FImage.empty()) {
        Line += "<IMAGE SRC=\"";
        Line += FImage;
        Line += "\" ALT=\"";
    }
    if (ownText) Line += FText;
    else AppendAsText(Line, FFieldText);
    if (!FImage.empty()) Line += "\">";
    if (bold) Line += "</B>";
    if (italic) Line += "</I>";
    if (font) Line += "</FONT>";
    if (!FLink.empty()) Line += "</A>";
    Line += "</TD>";
}

// Without a dataset nothing is closed. Put throws before drawing when there is none.
void THttpDBGrid::EndGrid() {
    if (!FDataSet) return;
    PutLine("</TABLE>");
    if (FAlign == haCenter) PutLine("</CENTER>");
}

}  // namespace calvane
