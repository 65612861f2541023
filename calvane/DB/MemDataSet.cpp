#include "MemDataSet.h"

namespace calvane {

const TClassInfo& TMemDataSet::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TMemDataSet>("TMemDataSet", &TDataSet::StaticClassInfo()).Creatable().Build();
    return info;
}

void TMemDataSet::AddFieldDef(const std::string& FieldName, TFieldType DataType, int32_t Size) {
    if (Active()) Error("Cannot change the columns of an open dataset");
    FDefs.push_back({FieldName, DataType, Size});
}

void TMemDataSet::AppendRecord(std::vector<TFieldValue> Values) {
    Values.resize(FDefs.size());
    FRows.push_back(std::move(Values));
}

void TMemDataSet::ClearRecords() {
    FRows.clear();
    if (Active()) First();
}

void TMemDataSet::InternalOpen() {
    for (const Def& d : FDefs) AddField(d.Name, d.Type, d.Size);
}

bool TMemDataSet::InternalGoto(int64_t Index) {
    if (Index < 0 || Index >= static_cast<int64_t>(FRows.size())) return false;
    FCurrent = size_t(Index);
    return true;
}

}  // namespace calvane
