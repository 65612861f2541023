/*
 * Keeps an in-memory table: column declarations in FDefs and rows of TFieldValue in FRows, one
 * value per declared column. Columns are declared in code or as text lines through FieldDefs, and
 * become fields when the dataset opens. Rows come from AppendRecord, or from text lines that
 * ReadRecords parses with SplitRecordLine and ReadValue; Records writes them back with
 * RecordLineValue. Column declarations change only while the dataset is closed. Rows set while a
 * form loads are held until Loaded, so they are parsed against the final columns.
 */
#include "MemDataSet.h"

#include <charconv>
#include <utility>

namespace calvane {

const TClassInfo& TMemDataSet::StaticClassInfo() {
    using C = TMemDataSet;
    // Publishes FieldDefs and Records as string-list properties through their getter and setter
    // pairs, so a form file can carry both.
    static constexpr auto info = TClassBuilder<C>("TMemDataSet", &TDataSet::StaticClassInfo)
                                     .Strings<&C::FieldDefs, &C::SetFieldDefs>("FieldDefs")
                                     .Strings<&C::Records, &C::SetRecords>("Records")
                                     .Creatable()
                                     .Build();
    return info;
}

void TMemDataSet::AddFieldDef(const std::string& FieldName, TFieldType DataType, int32_t Size) {
    if (Active()) Error("Cannot change the columns of an open dataset");
    FDefs.push_back({FieldName, DataType, Size});
}

void TMemDataSet::AppendRecord(std::vector<TFieldValue> Values) {
    // Pads short rows with nulls and drops extra values: with three columns, {1, 2} becomes {1, 2,
    // null} and {1, 2, 3, 4} becomes {1, 2, 3}.
    Values.resize(FDefs.size());
    FRows.push_back(std::move(Values));
}

void TMemDataSet::ClearRecords() {
    FRows.clear();
    // The rows the cursor stood on are gone, so an open dataset moves back to the first position.
    if (Active()) First();
}

void TMemDataSet::InternalOpen() {
    // Fields are added in declaration order, so field index i reads column i of the current row
    // through InternalValue.
    for (const Def& d : FDefs) AddField(d.Name, d.Type, d.Size);
    // Rows appended before a column was declared get a null value there.
    for (auto& row : FRows) row.resize(FDefs.size());
}

bool TMemDataSet::InternalGoto(int64_t Index) {
    // An index outside the rows returns false and leaves FCurrent where it was.
    if (Index < 0 || Index >= static_cast<int64_t>(FRows.size())) return false;
    FCurrent = size_t(Index);
    return true;
}

// ---- columns and rows as text ----------------------------------------------------

namespace {

bool IsDateType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

// Strips only spaces and tabs, from both ends; other whitespace stays.
std::string Trimmed(const std::string& S) {
    size_t b = 0, e = S.size();
    while (b < e && (S[b] == ' ' || S[b] == '\t')) ++b;
    while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t')) --e;
    return S.substr(b, e - b);
}

// "NAME=ftString(40)" -> the declaration; false for any other form.
bool ReadFieldDef(const std::string& Line, std::string& Name, TFieldType& Type, int32_t& Size) {
    const size_t eq = Line.find('=');
    if (eq == std::string::npos) return false;
    Name = Trimmed(Line.substr(0, eq));
    std::string type = Trimmed(Line.substr(eq + 1));
    Size = 0;
    const size_t open = type.find('(');
    if (open != std::string::npos) {
        // Once a '(' appears, the type must end in ')', so 'ftString(40' is rejected.
        if (type.back() != ')') return false;
        // The text between the parentheses, trimmed: for 'ftString ( 40 )' the digits are '40' and
        // the type then becomes 'ftString'.
        const std::string digits = Trimmed(type.substr(open + 1, type.size() - open - 2));
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), Size);
        // Rejects an empty size, trailing characters, a value out of int32 range and a negative
        // one such as '-5'.
        if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || Size < 0) return false;
        type = Trimmed(type.substr(0, open));
    }
    const std::vector<std::string>& names = FieldTypeNames();
    // The declared type is the index of its name in FieldTypeNames, compared case-insensitively,
    // so 'FTSTRING' matches too.
    for (size_t i = 0; i < names.size(); ++i)
        if (AnsiSameText(names[i], type)) {
            Type = TFieldType(i);
            // A known type with an empty name, as in '=ftInteger', is still rejected.
            return !Name.empty();
        }
    return false;
}

bool ReadInteger(const std::string& S, int64_t& V) {
    // from_chars takes no leading blanks or '+' and reports overflow through ec; the end check
    // rejects trailing text such as '12a'.
    const auto r = std::from_chars(S.data(), S.data() + S.size(), V);
    return !S.empty() && r.ec == std::errc() && r.ptr == S.data() + S.size();
}

// Always with a point, whatever the process's locale.
bool ReadNumber(const std::string& S, double& V) {
    const auto r = std::from_chars(S.data(), S.data() + S.size(), V);
    return !S.empty() && r.ec == std::errc() && r.ptr == S.data() + S.size();
}

// The stored value of Text in a column of Type; false when it does not fit.
bool ReadValue(const std::string& Text, TFieldType Type, TFieldValue& Out) {
    switch (Type) {
        // Every integer kind is stored as a 64-bit integer value.
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: {
            int64_t v;
            if (!ReadInteger(Text, v)) return false;
            Out = TFieldValue(v);
            return true;
        }
        case ftBoolean: {
            // Upper-casing makes the words case-insensitive: 'true', 'True' and '1' all read as
            // true.
            const std::string t = AnsiUpperCase(Text);
            if (t != "TRUE" && t != "FALSE" && t != "1" && t != "0") return false;
            Out = TFieldValue(t == "TRUE" || t == "1");
            return true;
        }
        case ftFloat: case ftCurrency: {
            double v;
            if (!ReadNumber(Text, v)) return false;
            Out = TFieldValue(v);
            return true;
        }
        case ftBCD: {
            // Decimals keep their exact text.
            double v;
            // The text must still read as a number; it is parsed only to be checked.
            if (!ReadNumber(Text, v)) return false;
            Out = TFieldValue(Text);
            return true;
        }
        case ftDate: case ftTime: case ftDateTime: {
            TDateTime d;
            if (!TryTextToDateTime(Text, d)) return false;
            Out = TFieldValue(d);
            return true;
        }
        // Every other type stores the text unchanged.
        default: Out = TFieldValue(Text); return true;
    }
}

std::string IntegerText(int64_t V) {
    // 24 bytes hold the 20 characters of the longest int64, -9223372036854775808.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, V);
    return std::string(buf, r.ptr);
}

// The shortest text that reads back as exactly V.
std::string FloatText(double V) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, V);
    return std::string(buf, r.ptr);
}

std::string DateText(TFieldType T, TDateTime D) {
    switch (T) {
        case ftDate: return FormatDateTime("yyyy-mm-dd", D);
        case ftTime: return FormatDateTime("hh:nn:ss", D);
        // ftDateTime, and any other type that reaches here, gets the combined form.
        default: return FormatDateTime("yyyy-mm-dd hh:nn:ss", D);
    }
}

std::string Quoted(const std::string& S) {
    std::string out = "\"";
    for (const char c : S) {
        // Each quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Scans value by value: blanks before a value are skipped, a quoted value runs to its lone closing
// quote, and an unquoted one runs to the next comma and is trimmed. For ' a ,"x""y" ,,' the values
// are a, quoted x"y, null and null: a trailing comma adds a final empty value, and an empty line
// yields one null.
bool SplitRecordLine(const std::string& Line, std::vector<TRecordValue>& Values) {
    Values.clear();
    size_t i = 0;
    for (;;) {
        while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
        TRecordValue v;
        if (i < Line.size() && Line[i] == '"') {
            v.Quoted = true;
            for (++i;; ++i) {
                // The line ended inside the quotes.
                if (i >= Line.size()) return false;
                if (Line[i] != '"') {
                    v.Text += Line[i];
                } else if (i + 1 < Line.size() && Line[i + 1] == '"') {
                    v.Text += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
            // After the closing quote only blanks may come before the comma, so '"a"b' fails.
            if (i < Line.size() && Line[i] != ',') return false;
        } else {
            const size_t comma = Line.find(',', i);
            v.Text = Trimmed(Line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            i = comma == std::string::npos ? Line.size() : comma;
        }
        Values.push_back(std::move(v));
        // The line end after a value ends the scan; otherwise i stands on a comma.
        if (i >= Line.size()) return true;
        ++i;  // the comma
    }
}

std::string RecordLineValue(const TFieldValue& Value, TFieldType Type) {
    switch (Value.Kind) {
        // Null writes nothing, which ReadRecords reads back as null.
        case TFieldValue::vkNull: return std::string();
        case TFieldValue::vkInteger:
            if (Type == ftBoolean) return Value.Int ? "True" : "False";
            // A whole number in a date column is taken as that TDateTime, so it is written as a
            // date rather than as digits.
            if (IsDateType(Type)) return DateText(Type, TDateTime(Value.Int));
            return IntegerText(Value.Int);
        case TFieldValue::vkFloat:
            return IsDateType(Type) ? DateText(Type, Value.Float) : FloatText(Value.Float);
        case TFieldValue::vkText: {
            const std::string& t = Value.Text;
            // Quoting is needed for empty text, which would otherwise read back as null; for a
            // comma, quote or line break; and for leading or trailing blanks, which unquoted
            // reading would trim.
            const bool plain = !t.empty() && t.find_first_of(",\"\r\n") == std::string::npos && t.front() != ' ' &&
                               t.front() != '\t' && t.back() != ' ' && t.back() != '\t';
            return plain ? t : Quoted(t);
        }
    }
    // Only reached for a Kind outside the cases above.
    return std::string();
}

TStringList TMemDataSet::FieldDefs() const {
    TStringList out;
    for (const Def& d : FDefs)
        out.Add(d.Name + "=" + FieldTypeNames()[size_t(d.Type)] + (d.Size > 0 ? "(" + IntegerText(d.Size) + ")" : ""));
    return out;
}

void TMemDataSet::SetFieldDefs(const TStringList& Value) {
    if (Active()) Error("Cannot change the columns of an open dataset");
    // Parsed into a local list so a bad line raises before FDefs changes.
    std::vector<Def> defs;
    for (int i = 0; i < Value.Count(); ++i) {
        Def d;
        if (!ReadFieldDef(Value[i], d.Name, d.Type, d.Size))
            Error("'" + Value[i] + "' is no column declaration (NAME=ftType or NAME=ftType(Size))");
        defs.push_back(d);
    }
    FDefs = std::move(defs);
}

TStringList TMemDataSet::Records() const {
    TStringList out;
    for (const auto& row : FRows) {
        std::string line;
        for (size_t i = 0; i < FDefs.size(); ++i) {
            if (i > 0) line += ',';
            // A row shorter than FDefs leaves its remaining columns empty, that is null. Such a
            // row was appended before later declarations. Each line still has one comma fewer than
            // there are columns.
            if (i < row.size()) line += RecordLineValue(row[i], FDefs[i].Type);
        }
        out.Add(line);
    }
    return out;
}

void TMemDataSet::SetRecords(const TStringList& Value) {
    // A form file may give the rows before the columns.
    if (Loading()) {
        FStreamedRecords = Value.ToVector();
        FHasStreamedRecords = true;
        return;
    }
    ReadRecords(Value.ToVector());
}

void TMemDataSet::ReadRecords(const std::vector<std::string>& Lines) {
    // Rows are built aside and replace FRows only once every line has parsed, so an error keeps
    // the old rows.
    std::vector<std::vector<TFieldValue>> rows;
    std::vector<TRecordValue> values;
    for (size_t r = 0; r < Lines.size(); ++r) {
        // Records are numbered from 1 in messages.
        const std::string where = "Record " + IntegerText(int64_t(r + 1));
        if (!SplitRecordLine(Lines[r], values)) Error(where + ": a quoted value is not closed where it should be");
        if (values.size() > FDefs.size())
            Error(where + " has " + IntegerText(int64_t(values.size())) + " values for " +
                  IntegerText(int64_t(FDefs.size())) + " columns");
        // Columns that get no value in the line stay null.
        std::vector<TFieldValue> row(FDefs.size());
        for (size_t c = 0; c < values.size(); ++c) {
            // An unquoted empty value is null. A quoted "" goes on to ReadValue, where it is empty
            // text for a text column and an error for a number.
            if (values[c].Text.empty() && !values[c].Quoted) continue;  // null
            if (!ReadValue(values[c].Text, FDefs[c].Type, row[c]))
                Error(where + ", column " + FDefs[c].Name + ": '" + values[c].Text + "' is no value of type " +
                      FieldTypeNames()[size_t(FDefs[c].Type)]);
        }
        rows.push_back(std::move(row));
    }
    FRows = std::move(rows);
    if (Active()) First();
}

void TMemDataSet::Loaded() {
    if (FHasStreamedRecords) {
        FHasStreamedRecords = false;
        // exchange hands over the lines and leaves FStreamedRecords empty; the flag is cleared
        // first, so a ReadRecords that raises is not run again.
        ReadRecords(std::exchange(FStreamedRecords, {}));
    }
    // The base Loaded runs only after the rows are in place.
    TDataSet::Loaded();
}

}  // namespace calvane
