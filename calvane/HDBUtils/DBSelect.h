// THttpDBSelect: a selection list whose options, after the static ones of
// Items, are the values of one field over all records of a dataset.
#pragma once

#include <string>

#include <calvane/DB/DB.h>
#include <calvane/HUtils/HttpSelect.h>

namespace calvane {

class THttpDBSelect : public THttpSelect {
    CALVANE_CLASS_INFO()
public:
    explicit THttpDBSelect(TComponent* AOwner);
    ~THttpDBSelect() override;

    // The field whose values become options (matched case-insensitively).
    std::string GetDataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value) { FDataLink->SetFieldName(Value); }
    // Not owned; forgotten when the data source is freed, whoever owns it.
    TDataSource* GetDataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }
    void SetDataSource(TDataSource* Value);

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Start tag, the static options, one option per record (the field's
    // text as value and shown text, written escaped), end tag; the dataset
    // returns to the record that was current before. Raises Exception
    // "<Name>: No CurrentHttpEngine Assigned", "<Name>: No datasource
    // Assigned" or "<data source's name>: No dataset Assigned" before
    // writing anything.
    void Put() override;

private:
    TField* ListField() const;
    TFieldDataLink* FDataLink = nullptr;
};

}  // namespace calvane
