// TPageText: the text an HTML writer produces between two calls of
// application code, gathered and handed to the engine in one Put. A page
// written one Put per tag or attribute paid the engine's per-call work (and
// a temporary string for every line) dozens of times.
//
// Gathering writes exactly the bytes that one Put per piece wrote: the
// engine's automatic header goes before the first Put whose text starts
// with '<', so a piece that starts with '<' is never joined to gathered text
// that does not (where the header could still be due, it then lands between
// the two as before). A writer flushes before it calls application code,
// which may write itself; gathered text also goes out once it reaches 16 KB.
#pragma once

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace calvane {

class TPageText {
public:
    explicit TPageText(size_t Reserve = 256) { FText.reserve(Reserve); }
    // What is left here was gathered before an exception left the writer:
    // it is written as one Put per piece had written it, quietly, since the
    // exception is already on its way.
    ~TPageText();
    TPageText(const TPageText&) = delete;
    TPageText& operator=(const TPageText&) = delete;

    // As calvane::Put of the parts joined.
    void Put(std::initializer_list<std::string_view> Parts);
    // As calvane::PutLine of the parts joined.
    void PutLine(std::initializer_list<std::string_view> Parts);
    // Continues the text of the latest Put (builds one piece in steps); also
    // adds a piece that does not start with '<', which the header never precedes.
    void Append(std::initializer_list<std::string_view> Parts);
    // Hands the gathered text to the engine.
    void Flush();

private:
    std::string FText;
};

// A number in decimal, as IntToStr writes it, without a string of its own.
class TDecimal {
public:
    explicit TDecimal(int64_t Value) : FEnd(std::to_chars(FDigits, FDigits + sizeof FDigits, Value).ptr) {}
    TDecimal(const TDecimal&) = delete;
    TDecimal& operator=(const TDecimal&) = delete;
    operator std::string_view() const { return std::string_view(FDigits, static_cast<size_t>(FEnd - FDigits)); }

private:
    char FDigits[24];
    char* FEnd;
};

}  // namespace calvane
