/*
 * Implements the record walk shared by all datasets. FRecIndex counts records from 0 and is -1
 * when there is none, and it moves together with the Bof and Eof flags. The descendant is reached
 * only through InternalGoto and InternalRecordCount. Open sets the previous fields aside so that
 * AddField, called from InternalOpen, can reuse them.
 */
#include "DataSet.h"

namespace calvane {

// The bookmark holds only the record index; -1 stands for an empty dataset.
struct TBookmarkData {
    int64_t Index;
};

const TClassInfo& TDataSet::StaticClassInfo() {
    static constexpr auto info = TClassBuilder<TDataSet>("TDataSet", &TComponent::StaticClassInfo)
                                     .Bool<&TDataSet::Active, &TDataSet::SetActive>("Active", false)
                                     .Build();
    return info;
}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// Descendants close in their own destructors, while their state exists.
TDataSet::~TDataSet() = default;

void TDataSet::Error(const std::string& Text) const { throw Exception(Name() + ": " + Text); }

void TDataSet::CheckActive() const {
    if (!FActive) Error("Cannot perform this operation on a closed dataset");
}

void TDataSet::SetActive(bool Value) {
    // A stored Active opens the dataset only once the whole form is read.
    if (Loading()) {
        FStreamedActive = Value;
        return;
    }
    if (Value) Open();
    else Close();
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (FStreamedActive) Open();
}

void TDataSet::Open() {
    if (FActive) return;
    // The previous fields wait in FOldFields so that AddField can take them back with their
    // settings; any that are not reused are freed once opening succeeds.
    FOldFields = std::move(FFields);
    FFields.clear();
    try {
        InternalOpen();
    } catch (...) {
        FFields.clear();
        FFields = std::move(FOldFields);
        InternalClose();
        throw;
    }
    FOldFields.clear();
    FActive = true;
    First();
}

void TDataSet::Close() {
    if (!FActive) return;
    // The fields stay in FFields, so the next Open can offer them to AddField.
    FActive = false;
    FRecIndex = -1;
    FBof = FEof = true;
    InternalClose();
}

void TDataSet::AddField(const std::string& FieldName, TFieldType DataType, int32_t Size) {
    std::unique_ptr<TField> field;
    // A taken field leaves a null entry, so two columns of the same name never share one old
    // field; the match uses the declared type, not a type the application set later.
    for (auto& old : FOldFields)
        if (old && AnsiSameText(old->FFieldName, FieldName) && old->FSize == Size &&
            old->FDeclaredType == DataType) {
            field = std::move(old);
            break;
        }
    if (!field) {
        field = std::make_unique<TField>(this, FieldName, DataType, Size);
        field->FDeclaredType = DataType;
    }
    // Index is the zero-based column position, which Value passes to CurrentValue.
    field->FIndex = FieldCount();
    FFields.push_back(std::move(field));
}

TField* TDataSet::FindField(const std::string& FieldName) const {
    for (const auto& f : FFields)
        if (AnsiSameText(f->FieldName(), FieldName)) return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    TField* f = FindField(FieldName);
    if (!f) Error("Field '" + FieldName + "' not found");
    return f;
}

void TDataSet::StandOn(int64_t Index) {
    // The message counts from 1: a missing Index 4 reads "Record 5 not found", and FRecIndex keeps
    // its old value.
    if (!InternalGoto(Index)) Error("Record " + IntToStr(Index + 1) + " not found");
    FRecIndex = Index;
}

void TDataSet::First() {
    CheckActive();
    FBof = true;
    if (InternalGoto(0)) {
        FRecIndex = 0;
        FEof = false;
    } else {
        FRecIndex = -1;
        FEof = true;
    }
}

void TDataSet::Last() {
    CheckActive();
    const int64_t count = InternalRecordCount();
    FEof = true;
    if (count == 0) {
        FRecIndex = -1;
        FBof = true;
        return;
    }
    StandOn(count - 1);
    FBof = false;
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

int64_t TDataSet::MoveBy(int64_t Distance) {
    CheckActive();
    // An empty dataset or a zero distance stays put and reports 0.
    if (FRecIndex < 0 || Distance == 0) return 0;
    const int64_t from = FRecIndex;
    // Example: on index 2 of five records, MoveBy(10) finds no record 12, stands on index 4, sets
    // Eof and returns 2; MoveBy(-5) from index 2 stands on index 0, sets Bof and returns -2.
    if (Distance > 0) {
        FBof = false;
        if (InternalGoto(from + Distance)) {
            FRecIndex = from + Distance;
            FEof = false;
        } else {
            StandOn(InternalRecordCount() - 1);
            FEof = true;
        }
    } else {
        FEof = false;
        if (from + Distance >= 0) {
            StandOn(from + Distance);
            FBof = false;
        } else {
            StandOn(0);
            FBof = true;
        }
    }
    return FRecIndex - from;
}

int64_t TDataSet::RecordCount() {
    CheckActive();
    const int64_t count = InternalRecordCount();
    // Counting may have moved a query's cursor; stand on the record again.
    if (FRecIndex >= 0) StandOn(FRecIndex);
    return count;
}

TBookmark TDataSet::GetBookmark() {
    CheckActive();
    return new TBookmarkData{FRecIndex};
}

void TDataSet::GotoBookmark(TBookmark Bookmark) {
    CheckActive();
    // A null bookmark leaves the position unchanged; one taken on an empty dataset goes to the
    // first record, if there is one now.
    if (!Bookmark) return;
    if (Bookmark->Index < 0) {
        First();
        return;
    }
    StandOn(Bookmark->Index);
    FBof = FEof = false;
}

void TDataSet::FreeBookmark(TBookmark Bookmark) { delete Bookmark; }

const TFieldValue& TDataSet::CurrentValue(int Index) const {
    CheckActive();
    if (FRecIndex < 0) Error("No current record");
    return InternalValue(Index);
}

TBookmarkKeeper::~TBookmarkKeeper() {
    if (FDone) return;
    try {
        // The failure is swallowed because the destructor may run while another exception is
        // unwinding.
        FDataSet.GotoBookmark(FBookmark);
    } catch (...) {
    }
    FDataSet.FreeBookmark(FBookmark);
}

void TBookmarkKeeper::Restore() {
    // FDone is set first so that the destructor neither moves again nor frees the bookmark a
    // second time, even when GotoBookmark raises.
    FDone = true;
    try {
        FDataSet.GotoBookmark(FBookmark);
    } catch (...) {
        FDataSet.FreeBookmark(FBookmark);
        throw;
    }
    FDataSet.FreeBookmark(FBookmark);
}

}  // namespace calvane
