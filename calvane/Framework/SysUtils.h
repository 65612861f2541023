// Basic run-time services: the exception classes, integer conversion, and the
// single-byte text rules (ANSI upper-casing, trimming) that every unit shares.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace calvane {

// The library's general exception class. Everything the library raises on
// purpose derives from it; Message() is the text given at construction.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
    std::string Message() const { return what(); }
};

// Raised when a text does not convert to the requested type.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Raised when a file cannot be created or opened.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// Raised by operations of a class that leaves them to its descendants.
class EAbstractError : public Exception {
public:
    using Exception::Exception;
};

// Decimal (optionally signed, optionally "$"/"0x" hexadecimal) text to a
// 32-bit integer. Leading and trailing blanks are not accepted, as in the
// conversion the rest of the library expects. Raises EConvertError with the
// message '"<text>" is not a valid integer value'.
int32_t StrToInt(const std::string& S);
// The same conversion without raising: false leaves Value untouched.
bool TryStrToInt(const std::string& S, int32_t& Value);
// StrToInt, but Default instead of an error.
int32_t StrToIntDef(const std::string& S, int32_t Default);
std::string IntToStr(int64_t Value);

// Windows-1252 upper-casing of single bytes: a-z, 0xE0-0xFE except 0xF7 (minus
// 0x20), 0x9A->0x8A, 0x9C->0x8C, 0x9E->0x8E, 0xFF->0x9F; all else unchanged.
// Under SetUtf8Text(true) a single byte from 0x80 up is no character and
// stays unchanged.
unsigned char AnsiUpperChar(unsigned char C);
// Upper-cases a text with the table above; under SetUtf8Text(true) the same
// letters in their UTF-8 form, never changing a sequence's length or any
// byte of another sequence (TextEncoding.h).
std::string AnsiUpperCase(const std::string& S);
// The same, changing S itself.
void AnsiUpperCaseInPlace(std::string& S);
// Where Upper (upper-case ASCII) first occurs in AnsiUpperCase(S), or npos;
// found without a copy: in either text mode a byte from 0x80 up never
// upper-cases to ASCII and an ASCII byte's upper case needs no neighbours.
size_t AnsiUpperFind(const std::string& S, const char* Upper);
// Case-insensitive comparison under AnsiUpperCase, byte by byte: <0, 0, >0.
// Views, so that names kept as views compare without a copy.
int AnsiCompareText(std::string_view A, std::string_view B);
// Lengths first, then the first letters (names of one length mostly differ
// there), then the same bytes (names are mostly written alike). In the
// header, as most calls compare names of other lengths.
inline bool AnsiSameText(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    if (A.empty()) return true;
    // Two ASCII bytes are the same letter only if they are equal once a
    // lower-case letter is made upper-case; no byte from 0x80 up
    // upper-cases to ASCII.
    const auto up = [](unsigned c) { return c - 'a' < 26u ? c - 32 : c; };
    const unsigned char a = static_cast<unsigned char>(A[0]), b = static_cast<unsigned char>(B[0]);
    if (a < 0x80 && b < 0x80 && up(a) != up(b)) return false;
    return A == B || AnsiCompareText(A, B) == 0;
}

// Removes leading and trailing bytes 0 to 32 (never part of a UTF-8
// sequence, so trimming UTF-8 text never splits one).
std::string Trim(const std::string& S);
// Trim on S itself, without a new allocation (for hot parsing paths).
void TrimInPlace(std::string& S);
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);

// The text up to (not including) its first NUL byte.
std::string CutAtNul(const std::string& S);

}  // namespace calvane
