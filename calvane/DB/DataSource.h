// TDataSource, the component that connects data-aware components to a
// dataset, and TFieldDataLink, a data source plus the name of one field.
#pragma once

#include <string>

#include "DataSet.h"

namespace calvane {

class TDataSource : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

    // Not owned; forgotten when the dataset is freed, whoever owns it.
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TDataSet* FDataSet = nullptr;
};

class TFieldDataLink {
public:
    // Not owned; the component that holds the link clears it when the data
    // source goes (see THttpDBSelect).
    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value) { FDataSource = Value; }
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value) { FFieldName = Value; }
    // The data source's dataset, or nullptr.
    TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

private:
    TDataSource* FDataSource = nullptr;
    std::string FFieldName;
};

}  // namespace calvane
