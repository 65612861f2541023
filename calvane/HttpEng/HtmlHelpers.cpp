#include "HtmlHelpers.h"

#include <cstdio>
#include <ctime>

#include "RequestApi.h"

namespace calvane {

std::string WWWColor(TColor Color) {
    // Red sits in the lowest byte and moves to the top; the signed division
    // keeps the arithmetic of the colour layout for colours with flag bits
    // in the high byte (0x8000000F gives 0x0E8001).
    const int64_t c = Color;
    const int64_t v = (c & 255) * 65536 + c / 65536 + (c & 65280);
    // Upper-case hexadecimal of the low 32 bits, at least six digits.
    static const char kHex[] = "0123456789ABCDEF";
    char buf[11];
    char* p = buf + sizeof buf;
    *--p = '"';
    uint32_t x = static_cast<uint32_t>(v);
    for (int digits = 0; digits < 6 || x != 0; ++digits, x >>= 4) *--p = kHex[x & 15];
    *--p = '#';
    *--p = '"';
    return std::string(p, static_cast<size_t>(buf + sizeof buf - p));
}

std::string HttpDate(TDateTime D) {
    static const char kDays[] = "MonTueWedThuFriSatSun";
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The zone offset in effect now, not at D: HTTP dates are produced for
    // moments close to the present.
    const TDateTime gmt = D - LocalUtcOffsetMinutes(std::time(nullptr)) / 1440.0;
    int year, month, day, hour, minute, second, msec;
    DecodeDate(gmt, year, month, day);
    DecodeTime(gmt, hour, minute, second, msec);
    const int weekday = (DayOfWeek(gmt) + 5) % 7;  // 0 = Monday
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3s,  %02d %.3s %04d %02d:%02d:%02d GMT", kDays + 3 * weekday, day,
                  kMonths + 3 * (month - 1), year, hour, minute, second);
    return buf;
}

namespace {

bool IsMarkup(unsigned c) { return c == '"' || c == '&' || c == '<' || c == '>'; }

// "&#<code>;" for a byte.
void AppendReference(std::string& Out, unsigned c) {
    char ref[7] = {'&', '#'};
    size_t n = 2;
    if (c >= 100) ref[n++] = static_cast<char>('0' + c / 100);
    ref[n++] = static_cast<char>('0' + c / 10 % 10);
    ref[n++] = static_cast<char>('0' + c % 10);
    ref[n++] = ';';
    Out.append(ref, n);
}

// UTF-8 text: only the markup characters become references; valid
// sequences are copied, and each maximal invalid part becomes U+FFFD, so
// that the page is valid UTF-8 whatever bytes the request held.
std::string EncodeUtf8(const std::string& S) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(S.size() + S.size() / 8);
    size_t plainFrom = 0, i = 0;
    while (i < S.size()) {
        const unsigned c = static_cast<unsigned char>(S[i]);
        if (c < 0x80 && !IsMarkup(c)) {
            ++i;
            continue;
        }
        const size_t length = c < 0x80 ? 1 : Utf8SequenceLength(S, i);
        if (length > 1) {
            i += length;
            continue;
        }
        out.append(S, plainFrom, i - plainFrom);
        if (length == 1) {
            AppendReference(out, c);
            i += 1;
        } else {
            out.append(kReplacement, 3);
            i += Utf8InvalidLength(S, i);
        }
        plainFrom = i;
    }
    out.append(S, plainFrom, std::string::npos);
    return out;
}

}  // namespace

bool EncodeSpecCharKeeps(std::string_view S) {
    for (char ch : S) {
        const unsigned c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || IsMarkup(c)) return false;
    }
    return true;
}

std::string EncodeSpecChar(const std::string& S) {
    if (EncodeSpecCharKeeps(S)) return S;
    if (Utf8Text()) return EncodeUtf8(S);
    std::string out;
    out.reserve(S.size() + S.size() / 8);
    size_t plainFrom = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        const unsigned c = static_cast<unsigned char>(S[i]);
        if (!IsMarkup(c) && c < 160) continue;
        // Copy the run of plain characters before it in one piece.
        out.append(S, plainFrom, i - plainFrom);
        plainFrom = i + 1;
        AppendReference(out, c);
    }
    out.append(S, plainFrom, std::string::npos);
    return out;
}

std::string ContentTypeWithCharset(const std::string& ContentType) {
    if (!Utf8Text()) return ContentType;
    // The first "TEXT/" is at 0 exactly when the type starts with it.
    if (AnsiUpperFind(ContentType, "TEXT/") != 0 || AnsiUpperFind(ContentType, "CHARSET") != std::string::npos)
        return ContentType;
    return ContentType + "; charset=utf-8";
}

// The form helpers write through the calling thread's current engine, so
// the first of them in a request completes the automatic header.

void StartForm(const std::string& Action) { PutLine("<FORM METHOD=\"POST\" ACTION=\"" + Action + "\">"); }

namespace {

void Button(const char* Type, const std::string& Name, const std::string& Value) {
    std::string tag = std::string("<INPUT TYPE=") + Type + " NAME=\"" + Name + "\"";
    if (!Value.empty()) tag += " VALUE=\"" + Value + "\"";
    Put(tag + ">");
}

void Choice(const char* Type, const std::string& Name, const std::string& Value, bool Checked) {
    Put(std::string("<INPUT TYPE=") + Type + " NAME=\"" + Name + "\" VALUE=\"" + Value + "\"" +
        (Checked ? " CHECKED>" : ">"));
}

}  // namespace

void SubmitButton(const std::string& Name, const std::string& Value) { Button("SUBMIT", Name, Value); }
void ResetButton(const std::string& Name, const std::string& Value) { Button("RESET", Name, Value); }
void EndForm() { PutLine("</FORM>"); }
void RadioButton(const std::string& Name, const std::string& Value, bool Checked) {
    Choice("RADIO", Name, Value, Checked);
}
void CheckBox(const std::string& Name, const std::string& Value, bool Checked) {
    Choice("CHECKBOX", Name, Value, Checked);
}

}  // namespace calvane
