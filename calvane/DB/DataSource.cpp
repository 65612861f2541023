/*
 * Keeps a data source's pointer to its dataset in step with the dataset's lifetime through the
 * component free-notification mechanism.
 */
#include "DataSource.h"

namespace calvane {

const TClassInfo& TDataSource::StaticClassInfo() {
    static constexpr auto info = TClassBuilder<TDataSource>("TDataSource", &TComponent::StaticClassInfo)
                                     .Component<TDataSet, &TDataSource::DataSet, &TDataSource::SetDataSet>("DataSet")
                                     .Creatable()
                                     .Build();
    return info;
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (FDataSet == Value) return;
    // The old dataset stops notifying before the new one is registered, so only the current
    // dataset's removal clears FDataSet.
    if (FDataSet) RemoveFreeNotification(FDataSet);
    FDataSet = Value;
    if (FDataSet) FreeNotification(FDataSet);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

}  // namespace calvane
