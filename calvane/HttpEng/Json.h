// Writing JSON text for PutJson answers.
#pragma once

#include <string>

namespace calvane {

// S, the program's text, as a JSON string literal, quotes included: always
// valid UTF-8 JSON. Quote, backslash and control characters are escaped. In
// a UTF-8 program (SetUtf8Text) valid UTF-8 passes unchanged and each
// invalid part becomes \ufffd; otherwise every byte from 0x80 up is a
// Windows-1252 character, written as its \u escape.
std::string JsonString(const std::string& S);

}  // namespace calvane
