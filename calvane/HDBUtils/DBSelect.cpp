/*
 * Binds a selection list to one field of a data source. Put checks the engine, the data source and
 * the dataset in turn, and remembers the current record. It then writes the static items, walks
 * the dataset from first to end writing one option per record, and returns to the remembered
 * record. ListField picks the field, and Notification drops a freed data source.
 */
#include "DBSelect.h"

#include <calvane/HttpEng/RequestApi.h>

#include "FieldText.h"

namespace calvane {

const TClassInfo& THttpDBSelect::StaticClassInfo() {
    using C = THttpDBSelect;
    static constexpr auto info = TClassBuilder<C>("THttpDBSelect", &THttpSelect::StaticClassInfo)
                                     .String<&C::GetDataField, &C::SetDataField>("DataField")
                                     .Component<TDataSource, &C::GetDataSource, &C::SetDataSource>("DataSource")
                                     .Creatable()
                                     .Build();
    return info;
}

THttpDBSelect::THttpDBSelect(TComponent* AOwner) : THttpSelect(AOwner), FDataLink(new TFieldDataLink) {}

THttpDBSelect::~THttpDBSelect() {
    delete FDataLink;
    FDataLink = nullptr;
}

// The free notification moves to the new source, so Notification hears when that source is freed;
// setting the same source again does nothing.
void THttpDBSelect::SetDataSource(TDataSource* Value) {
    TDataSource* old = FDataLink->DataSource();
    if (old == Value) return;
    if (old) RemoveFreeNotification(old);
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
}

void THttpDBSelect::Notification(TComponent* AComponent, TOperation Operation) {
    THttpSelect::Notification(AComponent, Operation);
    // FDataLink is tested because the destructor sets it to null.
    if (Operation == TOperation::opRemove && FDataLink && AComponent == FDataLink->DataSource())
        FDataLink->SetDataSource(nullptr);
}

// The last field whose name matches, visible or not.
TField* THttpDBSelect::ListField() const {
    TDataSet* ds = FDataLink->DataSet();
    const std::string wanted = AnsiUpperCase(FDataLink->FieldName());
    TField* found = nullptr;
    // A later match replaces an earlier one: fields Name and NAME with DataField name give NAME.
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (AnsiUpperCase(ds->Fields(i)->FieldName()) == wanted) found = ds->Fields(i);
    return found;
}

void THttpDBSelect::Put() {
    if (!CurrentHttpEngine()) throw Exception(Name() + ": No CurrentHttpEngine Assigned");
    TDataSource* source = FDataLink->DataSource();
    if (!source) throw Exception(Name() + ": No datasource Assigned");
    TDataSet* ds = source->DataSet();
    if (!ds) throw Exception(source->Name() + ": No dataset Assigned");
    TBookmarkKeeper bookmark(*ds);
    StartSelect();
    for (int i = 0; i < Items().Count(); ++i) PutOption(Items()[i]);
    // With no matching field, only the static items are written and the records are not walked.
    if (TField* field = ListField()) {
        for (ds->First(); !ds->Eof(); ds->Next()) PutDataOption(FieldText(*field));
    }
    EndSelect();
    bookmark.Restore();
}

}  // namespace calvane
