// URL codec and form-data parsers over arbitrary bytes. The first byte gives
// the length (0-15) of the variable name that follows it; the rest is the
// form data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <calvane/HttpEng/HtmlHelpers.h>
#include <calvane/HttpEng/HttpEng.h>

#include "FuzzCheck.h"

using namespace calvane;

namespace {

bool StartsWith(const std::string& S, const std::string& Prefix) { return S.compare(0, Prefix.size(), Prefix) == 0; }

// The inverse of EncodeSpecChar: every '&' it leaves starts a "&#N;" it wrote.
bool DecodeSpecChar(const std::string& S, std::string& Out) {
    Out.clear();
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] != '&') {
            Out += S[i];
            continue;
        }
        if (i + 1 >= S.size() || S[i + 1] != '#') return false;
        unsigned value = 0;
        size_t j = i + 2;
        for (; j < S.size() && S[j] >= '0' && S[j] <= '9' && j < i + 5; ++j) value = value * 10 + unsigned(S[j] - '0');
        if (j == i + 2 || j >= S.size() || S[j] != ';' || value > 255) return false;
        Out += static_cast<char>(value);
        i = j;
    }
    return true;
}

void CheckCodec(const std::string& Data) {
    const std::string decoded = URLDecode(Data);
    FUZZ_REQUIRE(decoded.size() <= Data.size());
    FUZZ_REQUIRE(decoded.find('\0') == std::string::npos);

    // Encoding keeps only letters, digits and '.', and decoding undoes it up
    // to the first NUL, where decoded text ends.
    const std::string encoded = URLEncode(Data);
    FUZZ_REQUIRE(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.+%") ==
                 std::string::npos);
    FUZZ_REQUIRE(URLDecode(encoded) == Data.substr(0, Data.find('\0')));

    const std::string html = EncodeSpecChar(Data);
    FUZZ_REQUIRE(html.find_first_of("\"<>") == std::string::npos);
    std::string back;
    FUZZ_REQUIRE(DecodeSpecChar(html, back));
    FUZZ_REQUIRE(back == Data);
}

// Lines end at CR or CR LF; joining them again gives the text with every
// CR LF made a CR (a final line break adds no empty line).
void CheckSplit(const std::string& Data) {
    const auto lines = SplitString(Data);
    std::string joined;
    for (int i = 0; i < lines->Count(); ++i) {
        FUZZ_REQUIRE((*lines)[i].find('\r') == std::string::npos);
        if (i > 0) joined += '\r';
        joined += (*lines)[i];
    }
    std::string normal;
    for (size_t i = 0; i < Data.size(); ++i) {
        normal += Data[i];
        if (Data[i] == '\r' && i + 1 < Data.size() && Data[i + 1] == '\n') ++i;
    }
    if (!normal.empty() && normal.back() == '\r') joined += '\r';
    FUZZ_REQUIRE(joined == normal);
}

void CheckForm(const std::string& Name, const std::string& Data) {
    // A value is trimmed, so it never starts with byte 1: this default
    // tells "not found" apart from every value.
    const std::string missing = "\x01";
    const std::string all = URLParseString(Name, Data, missing);
    const std::string first = URLParseQueryString(Name, Data);
    if (all == missing) {
        FUZZ_REQUIRE(first == NotAvailable);
    } else {
        FUZZ_REQUIRE(StartsWith(all, first));
    }
    URLParseQueryStringMultiLine(Name, Data);
    // The per-request index answers exactly as the scan does.
    const TFormIndex index(Data);
    FUZZ_REQUIRE(index.Values(Name, missing) == all);

    // Direct repeats are dropped, and with them leading empty names.
    const auto names = GetFormVarNames(Data);
    for (int i = 0; i < names->Count(); ++i) FUZZ_REQUIRE((*names)[i] != (i == 0 ? std::string() : (*names)[i - 1]));
    // The index lists them from its own pass, exactly as the scan does.
    FUZZ_REQUIRE(*index.Names() == *names);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
    if (Size == 0) return 0;
    const FuzzNameAndData input(Bytes, Size);
    const std::string& name = input.Name;
    const std::string& data = input.Data;
    CheckCodec(data);
    CheckSplit(data);
    CheckForm(name, data);
    return 0;
}
