// Writing JSON text for PutJson answers.
#pragma once

#include <string>

namespace calvane {

// S as a JSON string literal, quotes included. Quote, backslash and control
// characters are escaped; valid UTF-8 passes unchanged; any other byte is
// read as a Windows-1252 character and written as its \u escape, so the
// result is valid UTF-8 JSON whichever of the two the program's text is.
std::string JsonString(const std::string& S);

}  // namespace calvane
