// THttpDBGrid: the records of a dataset as an HTML table, with its four
// groups of settings (TGridStyle, TGridContent, TGridTitle, TGridHeader)
// and two events that colour rows and reshape cells.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <calvane/DB/DB.h>
#include <calvane/Framework/Framework.h>
#include <calvane/HttpEng/HtmlHelpers.h>

namespace calvane {

enum THAlign { haDefault, haLeft, haRight, haCenter };
enum TVAlign { vaDefault, vaTop, vaBottom };
enum TFieldWidthType { fwAuto, fwRelative, fwPixel };
// The HTML font size written is the ordinal.
enum TFontSize { fsDefault, fsSize1, fsSize2, fsSize3, fsSize4, fsSize5, fsSize6, fsSize7 };

// Border and spacing of the table.
class TGridStyle : public TPersistent {
    CALVANE_CLASS_INFO()
public:
    int32_t BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int32_t Value) { FBorderWidth = Value; }
    int32_t CellSpacingWidth() const { return FCellSpacingWidth; }
    void SetCellSpacingWidth(int32_t Value) { FCellSpacingWidth = Value; }
    int32_t CellPaddingWidth() const { return FCellPaddingWidth; }
    void SetCellPaddingWidth(int32_t Value) { FCellPaddingWidth = Value; }
    bool Border() const { return FBorder; }
    void SetBorder(bool Value) { FBorder = Value; }
    bool CellSpacing() const { return FCellSpacing; }
    void SetCellSpacing(bool Value) { FCellSpacing = Value; }
    bool CellPadding() const { return FCellPadding; }
    void SetCellPadding(bool Value) { FCellPadding = Value; }

private:
    int32_t FBorderWidth = 1;
    int32_t FCellSpacingWidth = 1;
    int32_t FCellPaddingWidth = 1;
    bool FBorder = true;
    bool FCellSpacing = false;
    bool FCellPadding = false;
};

// Which records: a column of row numbers, the direction, and the range.
class TGridContent : public TPersistent {
    CALVANE_CLASS_INFO()
public:
    bool RecordNumber() const { return FRecordNumber; }
    void SetRecordNumber(bool Value) { FRecordNumber = Value; }
    // Walk from the last record backwards.
    bool Reversed() const { return FReversed; }
    void SetReversed(bool Value) { FReversed = Value; }
    // Most rows to write; 0 or less: up to row number 65000.
    int32_t MaxRows() const { return FMaxRows; }
    void SetMaxRows(int32_t Value) { FMaxRows = Value; }
    // Number of the first row, counted from the first record (the last when
    // Reversed); 1 or less: the first.
    int32_t StartRow() const { return FStartRow; }
    void SetStartRow(int32_t Value) { FStartRow = Value; }

private:
    bool FRecordNumber = false;
    bool FReversed = false;
    int32_t FMaxRows = -1;
    int32_t FStartRow = -1;
};

// Bold, italic and underlined text, as the caption and the header row have it.
class TTextStyleFlags {
public:
    bool Bold() const { return FBold; }
    void SetBold(bool Value) { FBold = Value; }
    bool Underline() const { return FUnderline; }
    void SetUnderline(bool Value) { FUnderline = Value; }
    bool Italic() const { return FItalic; }
    void SetItalic(bool Value) { FItalic = Value; }

private:
    bool FBold = false;
    bool FUnderline = false;
    bool FItalic = false;
};

// The caption; empty means none.
class TGridTitle : public TPersistent, public TTextStyleFlags {
    CALVANE_CLASS_INFO()
public:
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    TVAlign VAlign() const { return FVAlign; }
    void SetVAlign(TVAlign Value) { FVAlign = Value; }

private:
    std::string FCaption;
    TVAlign FVAlign = vaDefault;
};

// The header row of display labels.
class TGridHeader : public TPersistent, public TTextStyleFlags {
    CALVANE_CLASS_INFO()
public:
    THAlign Align() const { return FAlign; }
    void SetAlign(THAlign Value) { FAlign = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value) { FTextColor = Value; }
    TColor BGColor() const { return FBGColor; }
    void SetBGColor(TColor Value) { FBGColor = Value; }
    TFontSize Size() const { return FSize; }
    void SetSize(TFontSize Value) { FSize = Value; }

private:
    THAlign FAlign = haDefault;
    bool FVisible = true;
    TColor FTextColor = clNone;
    TColor FBGColor = clNone;
    TFontSize FSize = fsDefault;
};

// Called once per record with the row's colours, which it may change.
using TCustomiseRowEvent = std::function<void(TObject* Sender, TColor& TextColor, TColor& BGColor)>;
// Called once per visible field of each record with the cell's values.
// FieldString arrives as the field's text (unescaped); a handler that
// changes it, or sets Link or Image, writes HTML of its own choosing.
using TCustomiseFieldEvent = std::function<void(
    TObject* Sender, TField* Field, std::string& FieldString, std::string& Link, std::string& Image,
    TFieldWidthType& FieldWidthType, TColor& TextColor, TColor& BGColor, TFontSize& FontSize, bool& Bold,
    bool& Italic, bool& NoFlow, bool& NoWrap)>;

class THttpDBGrid : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit THttpDBGrid(TComponent* AOwner);

    THAlign Align() const { return FAlign; }
    void SetAlign(THAlign Value) { FAlign = Value; }
    // Not owned; forgotten when the dataset is freed, whoever owns it.
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    const std::string& BackGround() const { return FBackGround; }
    void SetBackGround(const std::string& Value) { FBackGround = Value; }
    TColor BGColor() const { return FBGColor; }
    void SetBGColor(TColor Value) { FBGColor = Value; }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value) { FTextColor = Value; }
    const TCustomiseRowEvent& OnCustomiseRow() const { return FOnCustomiseRow; }
    void SetOnCustomiseRow(TCustomiseRowEvent Value) { FOnCustomiseRow = std::move(Value); }
    const TCustomiseFieldEvent& OnCustomiseField() const { return FOnCustomiseField; }
    void SetOnCustomiseField(TCustomiseFieldEvent Value) { FOnCustomiseField = std::move(Value); }
    // The grid's own sub-objects; the writers copy the given values.
    TGridTitle& Title() { return FTitle; }
    void SetTitle(const TGridTitle& Value) { FTitle.Assign(Value); }
    TGridHeader& Header() { return FHeader; }
    void SetHeader(const TGridHeader& Value) { FHeader.Assign(Value); }
    TGridStyle& Style() { return FStyle; }
    void SetStyle(const TGridStyle& Value) { FStyle.Assign(Value); }
    TGridContent& Content() { return FContent; }
    void SetContent(const TGridContent& Value) { FContent.Assign(Value); }

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Writes the table to the calling thread's current engine and returns
    // the dataset to the record that was current before, also when a step
    // raises. Raises Exception "<Name>: No CurrentHttpEngine Assigned" or
    // "<Name>: No dataset Assigned" before writing anything.
    void Put();

    // The number of the row being written on the calling thread (for event
    // handlers); shared by every grid on the thread.
    static int32_t RowNumber();

    // The four steps of Put; a descendant may override any of them.
    virtual void StartGrid();
    virtual void DrawTitles();
    // Writes the dataset's current record as one row.
    virtual void DrawRow();
    virtual void EndGrid();

private:
    void WalkRecords();
    void AppendCell(std::string& Line, TField& Field, TColor RowText, TColor RowBG);
    // " BGCOLOR=..." when Color is set and either differs from the grid's
    // BGColor or the browser is MSIE.
    void AppendRowColor(std::string& Line, TColor Color) const;

    THAlign FAlign = haDefault;
    TDataSet* FDataSet = nullptr;
    std::string FBackGround;
    TColor FBGColor = clNone;
    TColor FTextColor = clNone;
    TCustomiseRowEvent FOnCustomiseRow;
    TCustomiseFieldEvent FOnCustomiseField;
    TGridTitle FTitle;
    TGridHeader FHeader;
    TGridStyle FStyle;
    TGridContent FContent;
    // Reused for every row and cell.
    std::string FLine;
    std::string FFieldText;
    std::string FText;
    std::string FLink;
    std::string FImage;
};

// Published for applications; the library never reads or writes it.
extern int32_t NoDataSetAssigned;

}  // namespace calvane
