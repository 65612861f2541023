#include "FieldText.h"

namespace calvane {

std::string FieldText(const TField& Field) {
    if (Field.IsNull()) return std::string();
    switch (Field.DataType()) {
        case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
            if (!Field.DisplayFormat().empty()) return FormatFloat(Field.DisplayFormat(), Field.AsFloat());
            return Field.AsString();
        case ftDate: case ftDateTime:
            if (!Field.DisplayFormat().empty()) return FormatDateTime(Field.DisplayFormat(), Field.AsDateTime());
            return Field.AsString();
        case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: return std::string();
        default: return Field.AsString();
    }
}

}  // namespace calvane
