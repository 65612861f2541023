// TMemDataSet: a dataset whose rows the application builds in code, or
// declares in a form file.
#pragma once

#include <string>
#include <vector>

#include "DataSet.h"

namespace calvane {

class TMemDataSet : public TDataSet {
    CALVANE_CLASS_INFO()
public:
    explicit TMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {}
    ~TMemDataSet() override { Close(); }

    // Declares a column; the fields are made from the declarations when
    // the dataset opens. Raises Exception while the dataset is open.
    void AddFieldDef(const std::string& FieldName, TFieldType DataType, int32_t Size = 0);
    // Appends one row, a value per declared column (missing ones are null).
    // Dates and times are TDateTime doubles. Rows may be added while the
    // dataset is open; the current record stays where it was.
    void AppendRecord(std::vector<TFieldValue> Values);
    // Removes all rows (not the column declarations).
    void ClearRecords();

    // The columns as text, one per line: "NAME=ftString(40)", "PRICE=ftCurrency"
    // (a type name of TFieldType, with the size in parentheses where it has
    // one). Setting them replaces every declaration; raises Exception for a
    // line of another form and while the dataset is open.
    TStringList FieldDefs() const;
    void SetFieldDefs(const TStringList& Value);
    // The rows as text, one per line, the values in column order separated
    // by commas: an empty value is null, a value in double quotes is text
    // as it stands (quotes inside doubled; "" is the empty text). Numbers
    // are written with a point ("2.5"), Booleans "True"/"False" (also "1"/"0"),
    // dates "yyyy-mm-dd", times "hh:nn:ss", date-times "yyyy-mm-dd hh:nn:ss".
    // Setting them replaces every row; raises Exception naming the record
    // and column of a value that does not fit its column. In a form file the
    // rows are read once the whole form is, so the order of FieldDefs and
    // Records there does not matter.
    TStringList Records() const;
    void SetRecords(const TStringList& Value);
    void Loaded() override;

protected:
    void InternalOpen() override;
    void InternalClose() override {}
    bool InternalGoto(int64_t Index) override;
    int64_t InternalRecordCount() override { return static_cast<int64_t>(FRows.size()); }
    const TFieldValue& InternalValue(int Index) const override { return FRows[FCurrent][size_t(Index)]; }

private:
    struct Def {
        std::string Name;
        TFieldType Type;
        int32_t Size;
    };
    void ReadRecords(const std::vector<std::string>& Lines);
    std::vector<Def> FDefs;
    std::vector<std::vector<TFieldValue>> FRows;
    size_t FCurrent = 0;
    std::vector<std::string> FStreamedRecords;
    bool FHasStreamedRecords = false;
};

// One record line of TMemDataSet::Records split into its values; a null
// value is the empty text with Quoted false. False when a quote is not
// closed or text follows a closing quote.
struct TRecordValue {
    std::string Text;
    bool Quoted = false;
};
bool SplitRecordLine(const std::string& Line, std::vector<TRecordValue>& Values);
// A value as a record line writes it: null empty, texts quoted where they
// must be (empty, or holding a comma, a quote or a line break).
std::string RecordLineValue(const TFieldValue& Value, TFieldType Type);

}  // namespace calvane
