/*
 * Turns a field's value into the text the database components show, choosing by null state and
 * then by data type.
 */
#include "FieldText.h"

namespace calvane {

std::string FieldText(const TField& Field) {
    std::string s;
    AssignFieldText(Field, s);
    return s;
}

void AssignFieldText(const TField& Field, std::string& Out) {
    // Null is tested before the type, so a null number or date gives empty text even when it has a
    // display format.
    if (Field.IsNull()) {
        Out.clear();
        return;
    }
    switch (Field.DataType()) {
        // Integer types also go through AsFloat when a display format is set.
        case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
            if (!Field.DisplayFormat().empty()) Out = FormatFloat(Field.DisplayFormat(), Field.AsFloat());
            else Field.AssignAsString(Out);
            return;
        case ftDate: case ftDateTime:
            if (!Field.DisplayFormat().empty()) Out = FormatDateTime(Field.DisplayFormat(), Field.AsDateTime());
            else Field.AssignAsString(Out);
            return;
        case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: Out.clear(); return;
        default: Field.AssignAsString(Out);
    }
}

}  // namespace calvane
