// The rule by which a form component's VariableName follows its component
// name, shared by the selection list and the input field.
#pragma once

#include <string>

#include <calvane/Framework/SysUtils.h>

namespace calvane {

// Called after a rename to NewName. VariableName takes the new name while it
// still equals the previous name (ANSI case-insensitively), or when it is
// empty in the designer; a name the developer typed in is kept. Then the
// previous name becomes NewName.
inline void FollowComponentName(std::string& VariableName, std::string& PreviousName, const std::string& NewName,
                                bool Designing) {
    if ((Designing && VariableName.empty()) || AnsiSameText(VariableName, PreviousName))
        VariableName = NewName;
    PreviousName = NewName;
}

// Sets VariableName for the length of a scope (PutAs, GetAs and
// GetStringListAs) and restores it also when the call raises.
class TVariableNameOverride {
public:
    TVariableNameOverride(std::string& VariableName, const std::string& Temporary)
        : FVariableName(VariableName), FSaved(VariableName) {
        FVariableName = Temporary;
    }
    ~TVariableNameOverride() { FVariableName = FSaved; }
    TVariableNameOverride(const TVariableNameOverride&) = delete;
    TVariableNameOverride& operator=(const TVariableNameOverride&) = delete;

private:
    std::string& FVariableName;
    std::string FSaved;
};

}  // namespace calvane
