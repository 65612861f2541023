// The text that the database HTML components show for a field.
#pragma once

#include <string>

#include <calvane/DB/DB.h>

namespace calvane {

// The field's text in the current record, unescaped: empty for null and for
// byte, blob and graphic fields; numbers through FormatFloat and dates
// through FormatDateTime when the field has a display format; otherwise the
// field's string value.
std::string FieldText(const TField& Field);
// The same into Out, reusing its storage.
void AssignFieldText(const TField& Field, std::string& Out);

}  // namespace calvane
