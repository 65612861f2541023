// TDataSet: the abstract dataset. It walks records by number and keeps the
// begin and end flags; concrete datasets supply the fields and fetch
// records by number (see the protected part).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Fields.h"

namespace calvane {

// A remembered record: taken with GetBookmark, owned by the caller, valid
// until FreeBookmark releases it.
struct TBookmarkData;
using TBookmark = TBookmarkData*;

class TDataSet : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;

    // Opening runs the dataset's query (or takes its rows) and stands on
    // the first record. Stored as a property, Active opens the dataset once
    // the form is loaded.
    void Open();
    void Close();
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    void Loaded() override;

    // The fields, in column order. They keep the application's settings
    // (label, visibility, format, width...) when the dataset is closed and
    // opened again, as long as a column of the same name and declared type
    // comes back.
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField* Fields(int Index) const { return FFields.at(size_t(Index)).get(); }
    // Case-insensitive; nullptr when there is no such field.
    TField* FindField(const std::string& FieldName) const;
    // As FindField, but raises Exception "<Name>: Field '<FieldName>' not found".
    TField* FieldByName(const std::string& FieldName) const;

    // Navigation. Next on the last record and MoveBy past it set Eof and
    // stay on the last record; Prior on the first and MoveBy before it set
    // Bof and stay on the first. First sets Bof, Last sets Eof; an empty
    // dataset has both. Each raises Exception on a closed dataset.
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves Distance records forward (negative: backward); returns how far
    // it moved.
    int64_t MoveBy(int64_t Distance);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const { return FActive && FRecIndex < 0; }
    // The number of the current record, from 1; 0 when there is none.
    int64_t RecNo() const { return FRecIndex + 1; }
    // All records; may fetch the rest of a query's rows.
    int64_t RecordCount();

    virtual TBookmark GetBookmark();
    virtual void GotoBookmark(TBookmark Bookmark);
    virtual void FreeBookmark(TBookmark Bookmark);

    // The value of the field at Index in the current record; raises
    // Exception on a closed or empty dataset.
    const TFieldValue& CurrentValue(int Index) const;

protected:
    // What a concrete dataset supplies. InternalOpen declares the columns
    // with AddField (in column order); InternalGoto makes record Index
    // (from 0) current and is false when there is no such record;
    // InternalRecordCount counts every record; InternalValue reads a field
    // of the current record.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool InternalGoto(int64_t Index) = 0;
    virtual int64_t InternalRecordCount() = 0;
    virtual const TFieldValue& InternalValue(int Index) const = 0;
    void AddField(const std::string& FieldName, TFieldType DataType, int32_t Size);
    // Raises Exception with the dataset's name before Text.
    [[noreturn]] void Error(const std::string& Text) const;

private:
    void CheckActive() const;
    void StandOn(int64_t Index);
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<std::unique_ptr<TField>> FOldFields;  // kept for reuse while opening
    bool FActive = false;
    bool FStreamedActive = false;
    int64_t FRecIndex = -1;
    bool FBof = true;
    bool FEof = true;
};

// Takes a bookmark of the dataset's current record and returns to it:
// Restore() when the work is done (its failure is raised), or the
// destructor when the work raised (its failure is swallowed, since the
// exception already on its way matters more). The bookmark is released
// either way.
class TBookmarkKeeper {
public:
    explicit TBookmarkKeeper(TDataSet& DataSet) : FDataSet(DataSet), FBookmark(DataSet.GetBookmark()) {}
    ~TBookmarkKeeper();
    void Restore();
    TBookmarkKeeper(const TBookmarkKeeper&) = delete;
    TBookmarkKeeper& operator=(const TBookmarkKeeper&) = delete;

private:
    TDataSet& FDataSet;
    TBookmark FBookmark;
    bool FDone = false;
};

}  // namespace calvane
