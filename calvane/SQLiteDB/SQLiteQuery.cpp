#include "SQLiteDB.h"

#include <sqlite3.h>

#include <algorithm>

#include <calvane/HttpEng/ProcessHelpers.h>

namespace calvane {

// ---- column declarations -------------------------------------------------------

namespace {

bool Has(const std::string& S, const char* Part) { return S.find(Part) != std::string::npos; }
bool Starts(const std::string& S, const char* Part) { return S.rfind(Part, 0) == 0; }

// The first number in parentheses ("NUMERIC(8,2)" -> 8), 0 when none.
int32_t DeclaredSize(const std::string& Upper) {
    const size_t open = Upper.find('(');
    if (open == std::string::npos) return 0;
    int32_t n = 0;
    for (size_t i = open + 1; i < Upper.size() && Upper[i] >= '0' && Upper[i] <= '9'; ++i) {
        n = n * 10 + (Upper[i] - '0');
        if (n > 1000000) return 0;
    }
    return n;
}

}  // namespace

TFieldType SQLiteFieldType(const std::string& Declared, int32_t& Size) {
    const std::string d = AnsiUpperCase(Trim(Declared));
    const std::string base = Trim(d.substr(0, d.find('(')));
    Size = DeclaredSize(d);
    // Better-known names first, then SQLite's affinity rules.
    if (Has(base, "AUTOINC")) return ftAutoInc;
    if (Starts(base, "BOOL")) return ftBoolean;
    if (base == "SMALLINT" || base == "TINYINT" || base == "INT2") return ftSmallint;
    if (base == "WORD" || base == "UNSIGNED SMALLINT") return ftWord;
    if (base == "DATETIME" || Starts(base, "TIMESTAMP")) return ftDateTime;
    if (base == "DATE") return ftDate;
    if (base == "TIME") return ftTime;
    if (base == "MONEY" || base == "CURRENCY") return ftCurrency;
    if (base == "NUMERIC" || base == "DECIMAL") return ftBCD;
    if (Has(base, "INT")) return ftInteger;
    if (Has(base, "VARBINARY")) return ftVarBytes;
    if (Has(base, "BINARY") || base == "BYTES") return ftBytes;
    if (base == "GRAPHIC" || base == "IMAGE" || base == "PICTURE") return ftGraphic;
    if (Has(base, "BLOB")) return ftBlob;
    if (Has(base, "TEXT") || Has(base, "CLOB") || base == "MEMO") return ftMemo;
    if (Has(base, "CHAR")) return ftString;
    if (Has(base, "REAL") || Has(base, "FLOA") || Has(base, "DOUB")) return ftFloat;
    Size = 0;
    return base.empty() ? ftUnknown : ftString;
}

namespace {

// A column without a declaration (an expression) takes its type from the
// value in the first row.
TFieldType TypeOfValue(int StorageClass) {
    switch (StorageClass) {
        case SQLITE_INTEGER: return ftInteger;
        case SQLITE_FLOAT: return ftFloat;
        case SQLITE_BLOB: return ftBlob;
        default: return ftString;
    }
}

bool IsDateType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

// SQLite's date functions store numbers as Julian days (REAL) or Unix times
// (INTEGER); a date-time field holds them as TDateTime.
constexpr double kJulianDayOfTDateTimeZero = 2415018.5;

// A whole number in a date column: SQLite keeps a Julian day that has no
// fraction as an integer (a column declared DATE or DATETIME has numeric
// affinity), so small numbers are Julian days (below 10,000,000, which is
// in the year 22666) and larger ones Unix times (after April 1970).
TDateTime IntegerDate(int64_t V) {
    if (V > -10000000 && V < 10000000) return double(V) - kJulianDayOfTDateTimeZero;
    return UnixToDateTime(time_t(V));
}

}  // namespace

// ---- the query -------------------------------------------------------------------

const TClassInfo& TSQLiteQuery::StaticClassInfo() {
    using C = TSQLiteQuery;
    static constexpr auto info = TClassBuilder<C>("TSQLiteQuery", &TCustomQuery::StaticClassInfo)
                                     .String<&C::DatabaseName, &C::SetDatabaseName>("DatabaseName", "")
                                     .Int<&C::BusyTimeout, &C::SetBusyTimeout>("BusyTimeout", 5000)
                                     .Int<&C::MmapSize, &C::SetMmapSize>("MmapSize", 268435456)
                                     .Creatable()
                                     .Build();
    return info;
}

void SQLiteDB::Register() { RegisterClass("TSQLiteQuery", &TSQLiteQuery::StaticClassInfo); }

TSQLiteQuery::~TSQLiteQuery() {
    Close();
    Disconnect();
}

void TSQLiteQuery::SetDatabaseName(const std::string& Value) {
    if (Value == FDatabaseName) return;
    Close();
    Disconnect();
    FDatabaseName = Value;
}

void TSQLiteQuery::SetMmapSize(int64_t Value) {
    if (Value == FMmapSize) return;
    Close();
    Disconnect();
    FMmapSize = Value < 0 ? 0 : Value;
}

void TSQLiteQuery::Disconnect() {
    if (FDb) sqlite3_close_v2(FDb);
    FDb = nullptr;
}

void TSQLiteQuery::Fail(const std::string& What) {
    Error(What + (FDb ? std::string(": ") + sqlite3_errmsg(FDb) : std::string()));
}

sqlite3* TSQLiteQuery::Handle() {
    if (FDb) return FDb;
    if (FDatabaseName.empty()) Error("No DatabaseName given");
    std::string path = FDatabaseName;
    if (path != ":memory:" && path[0] != '/') {
        const std::string exe = ExeOrDllPath();
        path = exe.substr(0, exe.rfind('/') + 1) + path;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        Error("Cannot open " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db, FBusyTimeout);
    const std::string mmap = "PRAGMA mmap_size=" + std::to_string(FMmapSize);
    sqlite3_exec(db, mmap.c_str(), nullptr, nullptr, nullptr);
    FDb = db;
    return FDb;
}

// Prepares the statement at Text and advances Text past it; nullptr when
// only blanks or comments are left.
sqlite3_stmt* TSQLiteQuery::Prepare(const char*& Text) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(Handle(), Text, -1, &stmt, &tail) != SQLITE_OK) Fail("SQL error");
    Text = tail;
    return stmt;
}

// Binds the query's parameters by name; SQLite's own names keep the colon.
void TSQLiteQuery::Bind(sqlite3_stmt* Statement) {
    const int n = sqlite3_bind_parameter_count(Statement);
    for (int i = 1; i <= n; ++i) {
        const char* name = sqlite3_bind_parameter_name(Statement, i);
        TParam* p = name && name[0] == ':' ? FindParam(name + 1) : nullptr;
        const TFieldValue v = p ? p->Value() : TFieldValue();
        int rc = SQLITE_OK;
        switch (v.Kind) {
            case TFieldValue::vkNull: rc = sqlite3_bind_null(Statement, i); break;
            case TFieldValue::vkInteger: rc = sqlite3_bind_int64(Statement, i, v.Int); break;
            case TFieldValue::vkFloat: rc = sqlite3_bind_double(Statement, i, v.Float); break;
            case TFieldValue::vkText:
                rc = sqlite3_bind_text(Statement, i, v.Text.data(), int(v.Text.size()), SQLITE_TRANSIENT);
                break;
        }
        if (rc != SQLITE_OK) Fail("Cannot bind parameter " + std::string(name ? name : "?"));
    }
}

int64_t TSQLiteQuery::ExecSQL() {
    Close();
    const std::string sql = SQL();
    const char* text = sql.c_str();
    int64_t changed = 0;
    while (*text) {
        sqlite3_stmt* stmt = Prepare(text);
        if (!stmt) break;
        BindOrFinalize(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) Fail("SQL error");
        changed += sqlite3_changes(FDb);
    }
    return changed;
}

namespace {

// Up to this many rows are stepped over; further ones are skipped by
// running the query again with an OFFSET, which costs a prepare.
constexpr int64_t kStepLimit = 100;
// Rows held while walking forward before the older half is dropped, and
// rows held behind a record reached by walking back.
constexpr size_t kWindow = 256;
constexpr int64_t kBackBlock = 64;

// The statement Text[0, Length) without trailing blanks and semicolons.
std::string StatementText(const char* Text, size_t Length) {
    while (Length > 0 && (static_cast<unsigned char>(Text[Length - 1]) <= ' ' || Text[Length - 1] == ';'))
        --Length;
    return std::string(Text, Length);
}

}  // namespace

void TSQLiteQuery::InternalOpen() {
    const std::string sql = SQL();
    const char* text = sql.c_str();
    FStmt = Prepare(text);
    if (!FStmt) Error("No SQL statement given");
    FText = StatementText(sql.c_str(), size_t(text - sql.c_str()));
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) > ' ' && *text != ';') Error("A query runs one statement only");
    // Running a statement that writes again would write again.
    FCanWrap = sqlite3_stmt_readonly(FStmt) != 0;
    Bind(FStmt);
    FRows.clear();
    FBase = FStmtBase = FNext = 0;
    FExact = true;
    FDone = false;
    FCount = -1;
    const bool any = Step();
    DeclareFields();
    if (any) {
        FRows.emplace_back();
        ReadRow(FRows.back());
    }
}

void TSQLiteQuery::DeclareFields() {
    const int n = sqlite3_column_count(FStmt);
    FTypes.clear();
    for (int i = 0; i < n; ++i) {
        const char* decl = sqlite3_column_decltype(FStmt, i);
        int32_t size = 0;
        TFieldType type = decl ? SQLiteFieldType(decl, size) : ftUnknown;
        if (type == ftUnknown) type = FNext > 0 ? TypeOfValue(sqlite3_column_type(FStmt, i)) : ftString;
        // "INTEGER PRIMARY KEY AUTOINCREMENT" declares plain INTEGER.
        const char* table = sqlite3_column_table_name(FStmt, i);
        const char* column = sqlite3_column_origin_name(FStmt, i);
        int autoinc = 0;
        if (type == ftInteger && table && column &&
            sqlite3_table_column_metadata(FDb, sqlite3_column_database_name(FStmt, i), table, column, nullptr,
                                          nullptr, nullptr, nullptr, &autoinc) == SQLITE_OK &&
            autoinc)
            type = ftAutoInc;
        FTypes.push_back(type);
        AddField(sqlite3_column_name(FStmt, i), type, size);
    }
}

void TSQLiteQuery::ReadRow(Row& Into) const {
    const int n = static_cast<int>(FTypes.size());
    Into.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        TFieldValue& v = Into[size_t(i)];
        const TFieldType type = FTypes[size_t(i)];
        switch (sqlite3_column_type(FStmt, i)) {
            case SQLITE_NULL: v = TFieldValue(); break;
            case SQLITE_INTEGER:
                if (IsDateType(type)) v = TFieldValue(IntegerDate(sqlite3_column_int64(FStmt, i)));
                else v = TFieldValue(int64_t(sqlite3_column_int64(FStmt, i)));
                break;
            case SQLITE_FLOAT:
                if (IsDateType(type)) v = TFieldValue(sqlite3_column_double(FStmt, i) - kJulianDayOfTDateTimeZero);
                else v = TFieldValue(sqlite3_column_double(FStmt, i));
                break;
            default: {
                // Texts and blobs alike: the bytes as stored.
                const void* p = sqlite3_column_blob(FStmt, i);
                const int len = sqlite3_column_bytes(FStmt, i);
                v.Kind = TFieldValue::vkText;
                v.Text.assign(static_cast<const char*>(p ? p : ""), size_t(len));
            }
        }
    }
}

bool TSQLiteQuery::Step() {
    if (FDone || (FCount >= 0 && FNext >= FCount)) return false;
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) {
        ++FNext;
        FExact = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        FDone = true;
        if (FExact) FCount = FNext;
        return false;
    }
    Fail("SQL error");
}

// Reads the row just stepped as the next held row; a long forward walk
// keeps only the newer rows.
void TSQLiteQuery::Append() {
    if (FRows.size() >= kWindow) {
        FRows.erase(FRows.begin(), FRows.begin() + kWindow / 2);
        FBase += int64_t(kWindow / 2);
    }
    FRows.emplace_back();
    ReadRow(FRows.back());
}

void TSQLiteQuery::BindOrFinalize(sqlite3_stmt* Statement) {
    try {
        Bind(Statement);
    } catch (...) {
        sqlite3_finalize(Statement);
        throw;
    }
}

sqlite3_stmt* TSQLiteQuery::PrepareWrapped(const std::string& Text) {
    if (!FCanWrap) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(Handle(), Text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        FCanWrap = false;
        return nullptr;
    }
    BindOrFinalize(stmt);
    return stmt;
}

sqlite3_stmt* TSQLiteQuery::PrepareFrom(int64_t Offset) {
    if (Offset > 0)
        // The line breaks end a trailing "--" comment of the query.
        return PrepareWrapped("SELECT * FROM (\n" + FText + "\n) LIMIT -1 OFFSET " + std::to_string(Offset));
    const char* text = FText.c_str();
    sqlite3_stmt* stmt = Prepare(text);
    BindOrFinalize(stmt);
    return stmt;
}

void TSQLiteQuery::FinalizeStatement() {
    if (FStmt) sqlite3_finalize(FStmt);
    FStmt = nullptr;
}

void TSQLiteQuery::Rerun(int64_t Offset) {
    sqlite3_stmt* stmt = PrepareFrom(Offset);
    if (!stmt) {
        Offset = 0;
        stmt = PrepareFrom(0);
    }
    FinalizeStatement();
    FStmt = stmt;
    FStmtBase = FNext = Offset;
    FExact = Offset == 0;
    FDone = false;
}

bool TSQLiteQuery::Seek(int64_t Start) {
    if (Start < FNext) {
        if (Start >= FStmtBase && (Start - FStmtBase <= kStepLimit || !FCanWrap)) {
            sqlite3_reset(FStmt);
            FNext = FStmtBase;
            FExact = FStmtBase == 0;
            FDone = false;
        } else {
            Rerun(Start);
        }
    } else if (Start - FNext > kStepLimit && FCanWrap) {
        Rerun(Start);
    }
    while (FNext < Start)
        if (!Step()) return false;
    return true;
}

bool TSQLiteQuery::InternalGoto(int64_t Index) {
    if (Index < 0 || (FCount >= 0 && Index >= FCount)) return false;
    const int64_t end = FBase + int64_t(FRows.size());
    if (Index >= FBase && Index < end) {
        FCurrent = &FRows[size_t(Index - FBase)];
        return true;
    }
    FCurrent = nullptr;
    if (Index == end && FNext == end) {
        if (!Step()) return false;
        Append();
        FCurrent = &FRows.back();
        return true;
    }
    // Going back, hold the rows before the record too: a backward walk
    // (Prior, a reversed grid) then finds them held.
    const int64_t start = Index < FBase ? std::max<int64_t>(0, Index - kBackBlock + 1) : Index;
    FRows.clear();
    FBase = start;
    if (!Seek(start)) return false;
    while (FNext <= Index) {
        if (!Step()) return false;
        Append();
    }
    FCurrent = &FRows.back();
    return true;
}

int64_t TSQLiteQuery::InternalRecordCount() {
    if (FCount >= 0) return FCount;
    sqlite3_stmt* count = PrepareWrapped("SELECT count(*) FROM (\n" + FText + "\n)");
    if (!count) {
        // Step to the end from where the end counts the rows; the dataset
        // stands on its record again after.
        if (FDone || !FExact) Rerun(0);
        while (Step()) {
        }
        return FCount;
    }
    const int rc = sqlite3_step(count);
    if (rc == SQLITE_ROW) FCount = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    if (rc != SQLITE_ROW) Fail("SQL error");
    return FCount;
}

void TSQLiteQuery::InternalClose() {
    FinalizeStatement();
    FRows.clear();
    FCurrent = nullptr;
    FTypes.clear();
}

}  // namespace calvane
