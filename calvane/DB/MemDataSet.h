// TMemDataSet: a dataset whose rows the application builds in code.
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
    std::vector<Def> FDefs;
    std::vector<std::vector<TFieldValue>> FRows;
    size_t FCurrent = 0;
};

}  // namespace calvane
