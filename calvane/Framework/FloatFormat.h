// Formatting numbers by a picture: the display formats of numeric fields.
#pragma once

#include <string>

namespace calvane {

// Formats Value by Format, a picture of up to three sections separated by
// ';' (positive and zero; negative, written without its sign; zero):
//   0      a digit, always written (leading and trailing zeros kept)
//   #      a digit, left out when it would be a leading or trailing zero
//   .      the decimal point (the first one of the section)
//   ,      thousands separators in the integer part (anywhere in it)
//   E+ E-  scientific notation; the zeros after it give the exponent's
//          least number of digits; E+ writes "+" for positive exponents
//   "x" 'x' literal text; every other character is copied
// The value is rounded half away from zero to the number of decimal
// places. The separators are always "." and "," (the C locale), so a page
// does not change with the server's locale. An empty Format gives the
// shortest text that reads back as Value (up to 15 significant digits).
std::string FormatFloat(const std::string& Format, double Value);

}  // namespace calvane
