/*
 * Formats a double by a picture. FormatFloat splits the format into sections and parses each into
 * a Picture of placeholder and literal pieces, cached per thread by ParseFormat. It then picks a
 * section according to the value as the first section rounds it, and Render fills the chosen
 * picture. Digits supplies the rounded integer and fraction digit strings, which Render trims,
 * pads, groups and places. An empty format or a value that is not finite bypasses the pictures and
 * goes to General.
 */
#include "FloatFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace calvane {

namespace {

// One section of the picture, split into placeholders and literal text.
struct Piece {
    enum Kind { IntDigit, FracDigit, Point, Exponent, Literal } What;
    char Placeholder = 0;  // '0' or '#'
    std::string Text;      // Literal: the text; Exponent: "E+", "e-", ...
};

struct Picture {
    std::vector<Piece> Pieces;
    int IntPlaces = 0;   // placeholders before the point
    int IntZeros = 0;    // least integer digits
    int FracPlaces = 0;  // most decimals
    int FracZeros = 0;   // least decimals
    bool Thousands = false;
    bool Scientific = false;
    int ExpZeros = 0;    // least exponent digits
};

// The sections of Format, split at ';' outside quotes.
std::vector<std::string> Sections(const std::string& Format) {
    // The list starts with one section, so a format without ';' gives one section, while "0;;0"
    // gives three with an empty middle. Quote characters stay in the section text for Parse to
    // handle.
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : Format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

Picture Parse(const std::string& S) {
    Picture p;
    bool afterPoint = false;
    int intFirstZero = -1;
    for (size_t i = 0; i < S.size(); ++i) {
        const char c = S[i];
        if (c == '"' || c == '\'') {
            const size_t end = S.find(c, i + 1);
            const size_t stop = end == std::string::npos ? S.size() : end;
            p.Pieces.push_back({Piece::Literal, 0, S.substr(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++p.FracPlaces;
                // FracZeros is the position of the last '0', so ".0#0#" gives 3, and the '#'
                // between the two zeros is kept as well.
                if (c == '0') p.FracZeros = p.FracPlaces;
                p.Pieces.push_back({Piece::FracDigit, c, ""});
            } else {
                if (c == '0' && intFirstZero < 0) intFirstZero = p.IntPlaces;
                ++p.IntPlaces;
                p.Pieces.push_back({Piece::IntDigit, c, ""});
            }
        } else if (c == '.' && !afterPoint && !p.Scientific) {
            afterPoint = true;
            p.Pieces.push_back({Piece::Point, 0, ""});
        } else if (c == ',' && !afterPoint) {
            p.Thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < S.size() && (S[i + 1] == '+' || S[i + 1] == '-') &&
                   !p.Scientific) {
            p.Scientific = true;
            p.Pieces.push_back({Piece::Exponent, 0, S.substr(i, 2)});
            ++i;
            // The '0's right after "E+" or "E-" are consumed here as the exponent's least width;
            // they do not become digit placeholders.
            while (i + 1 < S.size() && S[i + 1] == '0') {
                ++p.ExpZeros;
                ++i;
            }
        } else {
            p.Pieces.push_back({Piece::Literal, 0, std::string(1, c)});
        }
    }
    // In "#0#0" the first '0' is at place 1 of 4, so IntZeros is 3, the same as for "#000".
    if (intFirstZero >= 0) p.IntZeros = p.IntPlaces - intFirstZero;
    return p;
}

std::string Group(const std::string& Digits) {
    std::string out;
    const size_t n = Digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += Digits[i];
    }
    return out;
}

// The integer and fraction digits of |Value| rounded to Places decimals.
void Digits(double Value, int Places, std::string& Int, std::string& Frac) {
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
                                    1e14, 1e15};
    // Rounding half away from zero, unlike printf's round-half-even on the
    // binary value: 0.125 with two places gives 0.13.
    const double v = std::fabs(Value);
    // The 9e15 limit keeps the scaled value below 2^53, where every integer is exact in a double.
    // Example: 0.125 with two places scales to 12.5 and rounds to 13, giving Int "0" and Frac
    // "13".
    if (Places <= 15 && v * kPow10[Places] < 9e15) {
        // Exact in integers: the common case, without printf.
        const uint64_t scaled = static_cast<uint64_t>(std::round(v * kPow10[Places]));
        const uint64_t unit = static_cast<uint64_t>(kPow10[Places]);
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, scaled / unit);
        Int.assign(buf, r.ptr);
        Frac.clear();
        if (Places == 0) return;
        r = std::to_chars(buf, buf + sizeof buf, scaled % unit);
        // The remainder is padded with leading zeros to Places digits: 1.05 with two places scales
        // to 105, the remainder is 5, and Frac is "05".
        Frac.assign(size_t(Places) - size_t(r.ptr - buf), '0');
        Frac.append(buf, r.ptr);
        return;
    }
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", Places, v);
    std::string s(buf);
    const size_t dot = s.find('.');
    Int = dot == std::string::npos ? s : s.substr(0, dot);
    Frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

std::string Render(const Picture& p, double Value, bool WithSign) {
    std::string intDigits, fracDigits;
    int exponent = 0;
    double v = std::fabs(Value);
    if (p.Scientific && v != 0) {
        const int lead = p.IntPlaces > 0 ? p.IntPlaces : 1;
        // Chooses the exponent that leaves lead digits before the point. Example: 12345 with
        // "0.00E+00" has lead 1 and exponent 4, so v becomes 1.2345 and the text is "1.23E+04".
        exponent = static_cast<int>(std::floor(std::log10(v))) - (lead - 1);
        v /= std::pow(10.0, exponent);
        Digits(v, p.FracPlaces, intDigits, fracDigits);
        // Example: 9.996 with two decimals rounds to "10", so the exponent becomes 1 and 0.9996
        // gives "1.00E+01".
        if (intDigits.size() > size_t(lead)) {  // rounding carried into a new digit
            ++exponent;
            Digits(std::fabs(Value) / std::pow(10.0, exponent), p.FracPlaces, intDigits, fracDigits);
        }
    } else {
        Digits(v, p.FracPlaces, intDigits, fracDigits);
    }
    // Tested before trimming, so a value that rounds to zero gets no minus sign: -0.001 with
    // "0.00" gives "0.00".
    const bool zero = intDigits.find_first_not_of('0') == std::string::npos &&
                      fracDigits.find_first_not_of('0') == std::string::npos;
    while (int(fracDigits.size()) > p.FracZeros && !fracDigits.empty() && fracDigits.back() == '0')
        fracDigits.pop_back();
    if (intDigits == "0" && p.IntZeros == 0) intDigits.clear();
    while (int(intDigits.size()) < p.IntZeros) intDigits.insert(intDigits.begin(), '0');
    if (p.Thousands) intDigits = Group(intDigits);

    // Integer digits fill the integer placeholders from the right; the
    // first placeholder takes whatever is left over. Grouped digits go
    // whole to the first placeholder.
    std::string out = WithSign && Value < 0 && !zero ? "-" : "";
    const int places = p.IntPlaces;
    const int len = int(intDigits.size());
    int intIndex = 0, fracIndex = 0, used = 0;
    for (const Piece& piece : p.Pieces) {
        switch (piece.What) {
            case Piece::IntDigit: {
                if (p.Thousands) {
                    if (intIndex++ == 0) out += intDigits;
                    break;
                }
                const int slot = intIndex++;
                // Example: "#0" (two places) with "1234": slot 0 takes 4 - 1 = 3 digits ("123")
                // and slot 1 takes "4". With "###0" and "5", slots 0 to 2 take nothing and slot 3
                // takes "5".
                const int take = slot == 0 ? std::max(0, len - (places - 1)) : (slot >= places - len ? 1 : 0);
                out += intDigits.substr(size_t(used), size_t(take));
                used += take;
                break;
            }
            case Piece::Point:
                if (!fracDigits.empty()) out += '.';
                break;
            case Piece::FracDigit:
                if (fracIndex < int(fracDigits.size())) out += fracDigits[size_t(fracIndex)];
                ++fracIndex;
                break;
            case Piece::Exponent: {
                out += piece.Text[0];
                if (exponent < 0) out += '-';
                else if (piece.Text[1] == '+') out += '+';
                std::string e = std::to_string(std::abs(exponent));
                while (int(e.size()) < p.ExpZeros) e.insert(e.begin(), '0');
                out += e;
                break;
            }
            case Piece::Literal: out += piece.Text; break;
        }
    }
    return out;
}

std::string General(double Value) {
    char buf[64];
    // The first precision whose text reads back as Value wins: 0.1 gives "0.1" at precision 1.
    // When none of the 15 precisions reads back, as for 1.0/3, the 15-digit text is returned.
    for (int precision = 1; precision <= 15; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, Value);
        if (std::strtod(buf, nullptr) == Value) return buf;
    }
    return buf;
}

}  // namespace

namespace {

// A format's parsed sections; an empty section stands for the first.
struct Parsed {
    std::string Format;
    std::vector<Picture> Sections;
    std::vector<bool> Given;  // false for an empty section, which means the first
};

// A column is formatted row after row with one picture, so the last one
// parsed on each thread is kept.
const Parsed& ParseFormat(const std::string& Format) {
    // One cached format per thread. The returned reference stays valid until this thread parses a
    // different format, and the empty-Sections test makes the first call on a thread parse.
    thread_local Parsed last;
    if (last.Format != Format || last.Sections.empty()) {
        last.Format = Format;
        last.Sections.clear();
        last.Given.clear();
        for (const std::string& s : Sections(Format)) {
            last.Sections.push_back(Parse(s));
            last.Given.push_back(!s.empty());
        }
    }
    return last;
}

}  // namespace

std::string FormatFloat(const std::string& Format, double Value) {
    if (Format.empty() || !std::isfinite(Value)) return General(Value);
    const Parsed& parsed = ParseFormat(Format);
    const std::vector<Picture>& sections = parsed.Sections;
    // Which section applies depends on the value as the first section
    // rounds it.
    std::string i, f;
    // Example: -0.001 with "0.00;(0.00);0" rounds to zero at two places, so the third section is
    // used and no sign is written.
    Digits(Value, sections[0].FracPlaces, i, f);
    const bool zero = i.find_first_not_of('0') == std::string::npos && f.find_first_not_of('0') == std::string::npos;
    if (zero && sections.size() >= 3 && parsed.Given[2]) return Render(sections[2], Value, false);
    // A negative value with a given second section is rendered without its sign. An empty second
    // section falls back to the first section, which writes the sign itself.
    if (Value < 0 && !zero && sections.size() >= 2 && parsed.Given[1]) return Render(sections[1], Value, false);
    return Render(sections[0], Value, true);
}

}  // namespace calvane
