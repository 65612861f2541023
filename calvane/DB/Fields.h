// Field values and TField: one column of a dataset, seen through the
// dataset's current record.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include <calvane/Framework/Framework.h>

namespace calvane {

// Column types. The first eighteen keep this order, which the HTML
// components' cell-text rule follows; later types may be appended.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
    ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic
};
// The value names by ordinal, as form files and messages spell them.
const std::vector<std::string>& FieldTypeNames();

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// One stored value: null, a 64-bit integer, a double (date-time fields hold
// a TDateTime) or bytes (texts, blobs and the exact texts of decimals).
struct TFieldValue {
    enum TKind : uint8_t { vkNull, vkInteger, vkFloat, vkText };
    TKind Kind = vkNull;
    int64_t Int = 0;
    double Float = 0;
    std::string Text;

    TFieldValue() = default;
    TFieldValue(std::nullptr_t) {}
    TFieldValue(int Value) : Kind(vkInteger), Int(Value) {}
    TFieldValue(int64_t Value) : Kind(vkInteger), Int(Value) {}
    TFieldValue(bool Value) : Kind(vkInteger), Int(Value ? 1 : 0) {}
    TFieldValue(double Value) : Kind(vkFloat), Float(Value) {}
    TFieldValue(std::string Value) : Kind(vkText), Text(std::move(Value)) {}
    TFieldValue(const char* Value) : Kind(vkText), Text(Value) {}
    bool IsNull() const { return Kind == vkNull; }
};

class TDataSet;

class TField : public TPersistent {
    CALVANE_CLASS_INFO()
public:
    // Datasets create their fields; Size is the declared size (characters
    // of a text column, bytes of a byte column, digits of a decimal), 0 when
    // the column declares none. Type, alignment and width follow from the
    // declaration; the application may change each.
    TField(TDataSet* ADataSet, std::string AFieldName, TFieldType ADataType, int32_t ASize);

    TDataSet* DataSet() const { return FDataSet; }
    const std::string& FieldName() const { return FFieldName; }
    int Index() const { return FIndex; }
    int32_t Size() const { return FSize; }

    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value) { FDataType = Value; }
    // The column's name unless the application set a label.
    std::string DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    // A FormatFloat picture for numbers, a FormatDateTime pattern for dates;
    // empty means the plain value.
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& Value) { FDisplayFormat = Value; }
    int32_t DisplayWidth() const { return FDisplayWidth; }
    void SetDisplayWidth(int32_t Value) { FDisplayWidth = Value; }

    // The value in the dataset's current record. Raises Exception when the
    // dataset is closed.
    const TFieldValue& Value() const;
    bool IsNull() const { return Value().IsNull(); }
    // The value as text: integers in decimal, Booleans "True"/"False",
    // numbers in their shortest exact form, dates as "yyyy-mm-dd", times as
    // "hh:nn:ss", date-times as "yyyy-mm-dd hh:nn:ss", texts and bytes as
    // stored; "" for null.
    std::string AsString() const;
    // AsString into Out, reusing its storage (for writers of many rows).
    void AssignAsString(std::string& Out) const;
    // 0 for null; raises EConvertError for text that is not a number.
    double AsFloat() const;
    int64_t AsInteger() const;
    bool AsBoolean() const;
    // 0 for null; texts are read as "yyyy-mm-dd", "hh:nn[:ss[.zzz]]" or both
    // separated by a blank or "T" (a trailing zone offset is ignored).
    // Raises EConvertError for any other text.
    TDateTime AsDateTime() const;

private:
    friend class TDataSet;
    TDataSet* FDataSet;
    std::string FFieldName;
    int FIndex = 0;
    int32_t FSize;
    TFieldType FDataType;
    TFieldType FDeclaredType = ftUnknown;  // as the dataset declared it
    std::string FDisplayLabel;
    bool FVisible = true;
    TAlignment FAlignment;
    std::string FDisplayFormat;
    int32_t FDisplayWidth;
};

// Numbers right, everything else left.
TAlignment DefaultAlignment(TFieldType Type);
// Characters a column of the type usually needs; Size counts for texts and decimals.
int32_t DefaultDisplayWidth(TFieldType Type, int32_t Size);
// Reads the date-time texts that AsDateTime accepts; false for any other.
bool TryTextToDateTime(const std::string& S, TDateTime& Value);

}  // namespace calvane
