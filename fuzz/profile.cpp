// The Windows CGI profile reader over arbitrary bytes. The first byte splits
// off a section name and a key (lengths 0-15 each) to look up; the rest is
// the profile text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <calvane/CgiWEng/CgiIniFile.h>

#include "FuzzCheck.h"

using namespace calvane;

namespace {

// A value read is trimmed and never spans a line.
void CheckValue(const std::string& Value) {
    FUZZ_REQUIRE(Value == Trim(Value));
    FUZZ_REQUIRE(Value.find('\r') == std::string::npos);
}

// Lookups ignore letter case and surrounding blanks.
void CheckLookup(const TCGIIniFile& Ini, const std::string& Section, const std::string& Key) {
    const std::string missing = " ";  // never a value: values are trimmed
    const std::string value = Ini.ReadValue(Section, Key, missing);
    if (value != missing) CheckValue(value);
    FUZZ_REQUIRE(Ini.ReadValue(" " + AnsiUpperCase(Section) + "\t", AnsiUpperCase(Key) + " ", missing) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
    if (Size == 0) return 0;
    const char* p = reinterpret_cast<const char*>(Bytes) + 1;
    const char* const end = reinterpret_cast<const char*>(Bytes) + Size;
    const size_t sectionLength = std::min<size_t>(Bytes[0] & 15, size_t(end - p));
    const std::string section(p, sectionLength);
    p += sectionLength;
    const size_t keyLength = std::min<size_t>(Bytes[0] >> 4, size_t(end - p));
    const std::string key(p, keyLength);
    p += keyLength;
    const std::string text(p, end);

    const TCGIIniFile ini = TCGIIniFile::FromText(text);
    CheckLookup(ini, section, key);
    const auto names = ini.FormFieldNames();
    for (int i = 0; i < names->Count(); ++i) {
        FUZZ_REQUIRE(!(*names)[i].empty());
        CheckLookup(ini, "Form Literal", (*names)[i]);
    }

    // Whatever came before, a section named again takes the later value of a key.
    const TCGIIniFile appended = TCGIIniFile::FromText(text + "\r[Fuzz]\rKey = value \r");
    FUZZ_REQUIRE(appended.ReadValue("FUZZ", "key", "") == "value");
    return 0;
}
