/*
 * Gives a field its default presentation from its type. It converts the current record's stored
 * value, read through the dataset by column index, to text, numbers, Booleans and date-times.
 * Conversions choose by the value's kind first and the field's type second, so a date-typed
 * integer or double is shown as a date. A small hand-written reader turns the date and time texts
 * that fields may hold into TDateTime values.
 */
#include "Fields.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "DataSet.h"

namespace calvane {

const std::vector<std::string>& FieldTypeNames() {
    // The list is allocated once and never freed, so the names stay readable during static
    // destruction; its order must match the TFieldType ordinals.
    static const std::vector<std::string>* names = new std::vector<std::string>{
        "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency", "ftBCD",
        "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic"};
    return *names;
}

TAlignment DefaultAlignment(TFieldType Type) {
    switch (Type) {
        case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
            return taRightJustify;
        default: return taLeftJustify;
    }
}

int32_t DefaultDisplayWidth(TFieldType Type, int32_t Size) {
    switch (Type) {
        // Example: a string column with no declared size gets 20 and one of size 40 gets 40; a
        // decimal of size 10 gets 12.
        case ftString: return Size > 0 ? Size : 20;
        case ftSmallint: return 6;
        case ftInteger: case ftAutoInc: return 11;
        case ftWord: return 5;
        case ftBoolean: return 5;
        case ftFloat: case ftCurrency: return 10;
        case ftBCD: return Size > 0 ? Size + 2 : 10;
        case ftDate: return 10;
        case ftTime: return 8;
        case ftDateTime: return 19;
        default: return 10;
    }
}

const TClassInfo& TField::StaticClassInfo() {
    using C = TField;
    static constexpr std::string_view kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
    static constexpr auto info = TClassBuilder<C>("TField", &TPersistent::StaticClassInfo)
                                     .Enum<&C::Alignment, &C::SetAlignment>("Alignment", kAlignmentNames)
                                     .String<&C::DisplayLabel, &C::SetDisplayLabel>("DisplayLabel")
                                     .String<&C::DisplayFormat, &C::SetDisplayFormat>("DisplayFormat", "")
                                     .Int<&C::DisplayWidth, &C::SetDisplayWidth>("DisplayWidth")
                                     .Bool<&C::Visible, &C::SetVisible>("Visible", true)
                                     .Build();
    return info;
}

TField::TField(TDataSet* ADataSet, std::string AFieldName, TFieldType ADataType, int32_t ASize)
    : FDataSet(ADataSet),
      FFieldName(std::move(AFieldName)),
      FSize(ASize),
      FDataType(ADataType),
      FAlignment(DefaultAlignment(ADataType)),
      FDisplayWidth(DefaultDisplayWidth(ADataType, ASize)) {}

// The value comes through the dataset, so a closed dataset or one with no current record raises
// Exception.
const TFieldValue& TField::Value() const { return FDataSet->CurrentValue(FIndex); }

namespace {

bool IsDateType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

// An empty picture asks FormatFloat for the plain value.
std::string FloatText(double V) { return FormatFloat("", V); }

std::string DateText(TFieldType T, TDateTime D) {
    switch (T) {
        case ftDate: return FormatDateTime("yyyy-mm-dd", D);
        case ftTime: return FormatDateTime("hh:nn:ss", D);
        default: return FormatDateTime("yyyy-mm-dd hh:nn:ss", D);
    }
}

// Reads exactly Count digits at S[Pos]; advances Pos.
bool Digits(const std::string& S, size_t& Pos, int Count, int& Value) {
    // Pos moves past each digit read even when a later character fails, so callers give up on the
    // whole text after a false result.
    Value = 0;
    for (int i = 0; i < Count; ++i, ++Pos) {
        if (Pos >= S.size() || S[Pos] < '0' || S[Pos] > '9') return false;
        Value = Value * 10 + (S[Pos] - '0');
    }
    return true;
}

bool ReadTime(const std::string& S, size_t& Pos, TDateTime& T) {
    int h, n, s = 0, ms = 0;
    // Hours and minutes are required; seconds and a fraction are optional and default to 0.
    if (!Digits(S, Pos, 2, h) || Pos >= S.size() || S[Pos++] != ':' || !Digits(S, Pos, 2, n)) return false;
    if (Pos < S.size() && S[Pos] == ':') {
        ++Pos;
        if (!Digits(S, Pos, 2, s)) return false;
        if (Pos < S.size() && S[Pos] == '.') {
            ++Pos;
            // Milliseconds from however many fraction digits there are.
            double scale = 100;
            double frac = 0;
            while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9') {
                frac += (S[Pos++] - '0') * scale;
                scale /= 10;
            }
            ms = static_cast<int>(frac);
        }
    }
    // Ranges are checked only after the text is read, so "24:00" parses and then fails.
    if (h > 23 || n > 59 || s > 59) return false;
    T = EncodeTime(h, n, s, ms);
    return true;
}

// A zone offset ("+01", "-05:30", "Z") may end the text.
bool OnlyZoneLeft(const std::string& S, size_t Pos) {
    if (Pos == S.size()) return true;
    if (S[Pos] == 'Z') return Pos + 1 == S.size();
    if (S[Pos] != '+' && S[Pos] != '-') return false;
    // Any run of digits and colons after the sign passes, as long as at least one character
    // follows the sign.
    for (size_t i = Pos + 1; i < S.size(); ++i)
        if ((S[i] < '0' || S[i] > '9') && S[i] != ':') return false;
    return Pos + 1 < S.size();
}

}  // namespace

bool TryTextToDateTime(const std::string& S, TDateTime& Value) {
    size_t pos = 0;
    TDateTime date = 0, time = 0;
    // A colon as the third character marks a time alone, such as "12:30:00", which gives only a
    // fraction of a day.
    if (S.size() >= 5 && S[2] == ':') {
        if (!ReadTime(S, pos, time) || !OnlyZoneLeft(S, pos)) return false;
        Value = time;
        return true;
    }
    int y, m, d;
    if (!Digits(S, pos, 4, y) || pos >= S.size() || S[pos++] != '-' || !Digits(S, pos, 2, m) ||
        pos >= S.size() || S[pos++] != '-' || !Digits(S, pos, 2, d))
        return false;
    // EncodeDate rejects impossible dates such as month 13; that becomes false rather than an
    // exception.
    try {
        date = EncodeDate(y, m, d);
    } catch (const EConvertError&) {
        return false;
    }
    // The time part is optional; a date alone gives a whole day number.
    if (pos < S.size() && (S[pos] == ' ' || S[pos] == 'T')) {
        ++pos;
        if (!ReadTime(S, pos, time)) return false;
    }
    if (!OnlyZoneLeft(S, pos)) return false;
    // Before 1899-12-30 the fraction counts the other way.
    Value = date < 0 ? date - time : date + time;
    return true;
}

std::string TField::AsString() const {
    std::string s;
    AssignAsString(s);
    return s;
}

void TField::AssignAsString(std::string& Out) const {
    const TFieldValue& v = Value();
    switch (v.Kind) {
        case TFieldValue::vkNull: Out.clear(); return;
        case TFieldValue::vkInteger:
            // Any nonzero integer prints as True; integer values of date-type fields are read as
            // whole day numbers with no time.
            if (FDataType == ftBoolean) Out.assign(v.Int ? "True" : "False");
            else if (IsDateType(FDataType)) Out = DateText(FDataType, TDateTime(v.Int));
            else {
                // 24 bytes hold any int64 in decimal, sign included.
                char buf[24];
                const auto r = std::to_chars(buf, buf + sizeof buf, v.Int);
                Out.assign(buf, r.ptr);
            }
            return;
        case TFieldValue::vkFloat:
            Out = IsDateType(FDataType) ? DateText(FDataType, v.Float) : FloatText(v.Float);
            return;
        case TFieldValue::vkText: Out.assign(v.Text); return;
    }
}

double TField::AsFloat() const {
    const TFieldValue& v = Value();
    switch (v.Kind) {
        case TFieldValue::vkNull: return 0;
        case TFieldValue::vkInteger: return double(v.Int);
        case TFieldValue::vkFloat: return v.Float;
        case TFieldValue::vkText: {
            // Text in a date-type field is read as a date-time and returned as its serial number.
            if (IsDateType(FDataType)) return AsDateTime();
            const char* begin = v.Text.c_str();
            char* end = nullptr;
            const double d = std::strtod(begin, &end);
            // The whole text must be a number: "12abc" and "" both raise EConvertError.
            if (v.Text.empty() || end != begin + v.Text.size())
                throw EConvertError("'" + v.Text + "' is not a valid floating point value");
            return d;
        }
    }
    return 0;
}

int64_t TField::AsInteger() const {
    const TFieldValue& v = Value();
    if (v.Kind == TFieldValue::vkInteger) return v.Int;
    if (v.Kind == TFieldValue::vkText && !IsDateType(FDataType)) {
        const char* begin = v.Text.c_str();
        char* end = nullptr;
        const long long i = std::strtoll(begin, &end, 10);
        // Text that is not a whole integer, such as "12.7", goes through AsFloat and rounds to 13;
        // null gives 0.
        if (!v.Text.empty() && end == begin + v.Text.size()) return i;
    }
    return static_cast<int64_t>(std::llround(AsFloat()));
}

bool TField::AsBoolean() const {
    const TFieldValue& v = Value();
    if (v.Kind == TFieldValue::vkText) {
        // The comparison ignores case, so "yes" and "Yes" are both true, and empty text is false.
        const std::string t = AnsiUpperCase(v.Text);
        if (t == "TRUE" || t == "T" || t == "1" || t == "YES") return true;
        if (t == "FALSE" || t == "F" || t == "0" || t == "NO" || t.empty()) return false;
        throw EConvertError("'" + v.Text + "' is not a valid boolean value");
    }
    // Null reads as 0 through AsFloat and so gives false; any nonzero number gives true.
    return AsFloat() != 0;
}

TDateTime TField::AsDateTime() const {
    const TFieldValue& v = Value();
    switch (v.Kind) {
        case TFieldValue::vkNull: return 0;
        case TFieldValue::vkInteger: return TDateTime(v.Int);
        case TFieldValue::vkFloat: return v.Float;
        case TFieldValue::vkText: {
            TDateTime d;
            // Only the forms that TryTextToDateTime reads are accepted.
            if (!TryTextToDateTime(v.Text, d)) throw EConvertError("'" + v.Text + "' is not a valid date and time");
            return d;
        }
    }
    return 0;
}

}  // namespace calvane
