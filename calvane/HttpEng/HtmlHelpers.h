// HTML and HTTP text helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <calvane/Framework/Framework.h>

namespace calvane {

using TColor = int32_t;
constexpr TColor clNone = 0x1FFFFFFF;

// '"#RRGGBB"' (quotes included) for a colour with red in its lowest byte.
std::string WWWColor(TColor Color);
// 'Mon,  07 Dec 2026 20:39:18 GMT' for a local date-time.
std::string HttpDate(TDateTime D);
// Replaces '"', '&', '<', '>' and bytes 160..255 by "&#<code>;". Under
// SetUtf8Text(true) only the four markup characters are replaced; valid
// UTF-8 sequences are copied and invalid bytes become U+FFFD
// (Framework/TextEncoding.h).
std::string EncodeSpecChar(const std::string& S);
// True when S is ASCII without the four markup characters, which
// EncodeSpecChar leaves as it is in either mode: a writer can then write S
// itself instead of an escaped copy.
bool EncodeSpecCharKeeps(std::string_view S);
// The content type as the automatic header sends it: under SetUtf8Text(true)
// a text type ("text/...") without a charset gets "; charset=utf-8"; any
// other type, and every type by default, is sent as given.
std::string ContentTypeWithCharset(const std::string& ContentType);
void StartForm(const std::string& Action);
void SubmitButton(const std::string& Name, const std::string& Value);
void ResetButton(const std::string& Name, const std::string& Value);
void EndForm();
void RadioButton(const std::string& Name, const std::string& Value, bool Checked);
void CheckBox(const std::string& Name, const std::string& Value, bool Checked);

}  // namespace calvane
