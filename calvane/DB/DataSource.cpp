#include "DataSource.h"

namespace calvane {

const TClassInfo& TDataSource::StaticClassInfo() {
    static const TClassInfo& info = TClassBuilder<TDataSource>("TDataSource", &TComponent::StaticClassInfo())
                                       .Component<TDataSet>("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
                                       .Creatable()
                                       .BuildStatic();
    return info;
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (FDataSet == Value) return;
    if (FDataSet) RemoveFreeNotification(FDataSet);
    FDataSet = Value;
    if (FDataSet) FreeNotification(FDataSet);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

}  // namespace calvane
