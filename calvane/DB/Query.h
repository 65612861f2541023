// TCustomQuery: the base of the datasets that run an SQL text on a
// database, with parameters that are bound, never pasted into the text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DataSet.h"

namespace calvane {

// One parameter: written ":Name" in the SQL text, bound by its value.
class TParam {
public:
    explicit TParam(std::string AName) : FName(std::move(AName)) {}
    const std::string& Name() const { return FName; }
    const TFieldValue& Value() const { return FValue; }
    void SetValue(TFieldValue Value) { FValue = std::move(Value); }
    void SetAsString(const std::string& Value) { FValue = TFieldValue(Value); }
    void SetAsInteger(int64_t Value) { FValue = TFieldValue(Value); }
    void SetAsFloat(double Value) { FValue = TFieldValue(Value); }
    void Clear() { FValue = TFieldValue(); }
    bool IsNull() const { return FValue.IsNull(); }

private:
    std::string FName;
    TFieldValue FValue;
};

// Where a parameter stands in an SQL text: Text[Start, Start + Length) is
// ":Name".
struct TParamPlace {
    std::string Name;
    size_t Start;
    size_t Length;
};
// The parameters of an SQL text in order of appearance. A colon counts only
// outside quoted strings ('...'), quoted names ("..."), comments (-- to the
// line end, /* ... */) and casts ("::").
std::vector<TParamPlace> FindParams(const std::string& SQL);

class TCustomQuery : public TDataSet {
    CALVANE_CLASS_INFO()
public:
    explicit TCustomQuery(TComponent* AOwner) : TDataSet(AOwner) {}

    // Setting the text closes the query and makes its parameter list: one
    // parameter per distinct name (case-insensitive), values kept for names
    // that stay.
    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& Value);
    int ParamCount() const { return static_cast<int>(FParams.size()); }
    TParam& Params(int Index) { return FParams.at(size_t(Index)); }
    // Case-insensitive; raises Exception "<Name>: Parameter '<Name>' not found".
    TParam& ParamByName(const std::string& ParamName);
    TParam* FindParam(const std::string& ParamName);

    // Runs a text that returns no rows (one statement or several separated
    // by ';' where the database allows it); returns the number of rows it
    // changed.
    virtual int64_t ExecSQL() = 0;

private:
    std::string FSQL;
    std::vector<TParam> FParams;
};

}  // namespace calvane
