#include "PgDB.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace calvane {

namespace {

// Built-in type OIDs (pg_type.h; stable across server versions).
enum : unsigned {
    kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25,
    kOid = 26, kFloat4 = 700, kFloat8 = 701, kMoney = 790, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
    kTime = 1083, kTimestamp = 1114, kTimestamptz = 1184, kTimetz = 1266, kNumeric = 1700
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// bytea in the server's hex output form ("\x4142"); other text as it is.
std::string ByteaBytes(const char* Text, int Length) {
    if (Length < 2 || Text[0] != '\\' || Text[1] != 'x') return std::string(Text, size_t(Length));
    std::string out;
    out.reserve(size_t(Length - 2) / 2);
    for (int i = 2; i + 1 < Length; i += 2) {
        const int hi = HexDigit(Text[i]), lo = HexDigit(Text[i + 1]);
        if (hi < 0 || lo < 0) break;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

TFieldValue Convert(unsigned Oid, const char* Text, int Length, int MoneyDigits) {
    switch (Oid) {
        case kBool: return TFieldValue(Text[0] == 't');
        case kInt2: case kInt4: case kInt8: case kOid: return TFieldValue(int64_t(std::strtoll(Text, nullptr, 10)));
        case kFloat4: case kFloat8: return TFieldValue(std::strtod(Text, nullptr));
        case kBytea: return TFieldValue(ByteaBytes(Text, Length));
        case kMoney: return TFieldValue(PgMoneyValue(std::string(Text, size_t(Length)), MoneyDigits));
        // Decimals, dates and texts keep the server's text: exact,
        // and read as numbers or dates on demand.
        default: return TFieldValue(std::string(Text, size_t(Length)));
    }
}

}  // namespace

double PgMoneyValue(const std::string& Text, int FractionDigits) {
    uint64_t units = 0;
    bool negative = false;
    for (const char c : Text) {
        if (c >= '0' && c <= '9') units = units * 10 + uint64_t(c - '0');
        else if (c == '-' || c == '(') negative = true;
    }
    double v = double(units);
    for (int i = 0; i < FractionDigits; ++i) v /= 10;
    return negative ? -v : v;
}

TFieldType PgFieldType(unsigned Oid, int Modifier, int32_t& Size) {
    Size = 0;
    switch (Oid) {
        case kBool: return ftBoolean;
        case kInt2: return ftSmallint;
        case kInt4: case kInt8: case kOid: return ftInteger;
        case kFloat4: case kFloat8: return ftFloat;
        case kMoney: return ftCurrency;
        case kNumeric:
            if (Modifier >= 4) Size = ((Modifier - 4) >> 16) & 0xFFFF;
            return ftBCD;
        case kDate: return ftDate;
        case kTime: case kTimetz: return ftTime;
        case kTimestamp: case kTimestamptz: return ftDateTime;
        case kBytea: return ftBlob;
        case kText: return ftMemo;
        case kChar: Size = 1; return ftString;
        case kName: Size = 63; return ftString;
        case kBpchar: case kVarchar:
            if (Modifier >= 4) Size = Modifier - 4;
            return ftString;
        default: return ftString;
    }
}

std::string PgPlaceholders(const std::string& SQL, std::vector<std::string>& Names) {
    Names.clear();
    std::string out;
    size_t from = 0;
    for (const TParamPlace& p : FindParams(SQL)) {
        size_t n = 0;
        while (n < Names.size() && !AnsiSameText(Names[n], p.Name)) ++n;
        if (n == Names.size()) Names.push_back(p.Name);
        out.append(SQL, from, p.Start - from);
        out += "$" + std::to_string(n + 1);
        from = p.Start + p.Length;
    }
    out.append(SQL, from, std::string::npos);
    return out;
}

const TClassInfo& TPgQuery::StaticClassInfo() {
    using C = TPgQuery;
    static constexpr auto info = TClassBuilder<C>("TPgQuery", &TCustomQuery::StaticClassInfo)
                                     .String<&C::ConnectionString, &C::SetConnectionString>("ConnectionString", "")
                                     .Int<&C::FetchSize, &C::SetFetchSize>("FetchSize", 100)
                                     .Creatable()
                                     .Build();
    return info;
}

void PgDB::Register() { RegisterClass("TPgQuery", &TPgQuery::StaticClassInfo); }

TPgQuery::~TPgQuery() {
    Close();
    Disconnect();
}

void TPgQuery::SetConnectionString(const std::string& Value) {
    if (Value == FConnectionString) return;
    Close();
    Disconnect();
    FConnectionString = Value;
}

void TPgQuery::SetFetchSize(int32_t Value) {
    Close();
    FFetchSize = Value < 0 ? 0 : Value;
}

void TPgQuery::Disconnect() {
    if (FConn) PQfinish(FConn);
    FConn = nullptr;
    FAutoInc.clear();
}

pg_conn* TPgQuery::Handle() {
    if (FConn) return FConn;
    PGconn* c = PQconnectdb(FConnectionString.c_str());
    if (!c) Error("Cannot connect: out of memory");
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string msg = PQerrorMessage(c);
        PQfinish(c);
        Error("Cannot connect: " + TrimRight(msg));
    }
    // Notices ("table does not exist, skipping") are not failures; a CGI
    // program's standard error is the web server's error log, which they
    // would only clutter.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    FConn = c;
    return FConn;
}

// The parameter values of one statement as libpq takes them.
struct TPgQuery::Bound {
    std::vector<std::string> Texts;
    std::vector<const char*> Values;
    std::vector<int> Lengths;
    std::vector<int> Formats;  // 1: the bytes of a bytea parameter
    int Count() const { return int(Values.size()); }
};

namespace {

bool HasNul(const TFieldValue& V) { return V.Kind == TFieldValue::vkText && V.Text.find('\0') != std::string::npos; }

}  // namespace

// Sql already has $n placeholders for Names. A text holding NUL is sent as
// bytes when the server says the parameter is bytea.
void TPgQuery::Bind(const std::string& Sql, const std::vector<std::string>& Names, Bound& Out) {
    const size_t n = Names.size();
    Out.Texts.assign(n, std::string());
    Out.Values.assign(n, nullptr);
    Out.Lengths.assign(n, 0);
    Out.Formats.assign(n, 0);
    PGresult* described = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const TParam* p = FindParam(Names[i]);
        const TFieldValue v = p ? p->Value() : TFieldValue();
        char buf[40];
        switch (v.Kind) {
            case TFieldValue::vkNull: continue;
            case TFieldValue::vkInteger: Out.Texts[i] = std::to_string(v.Int); break;
            case TFieldValue::vkFloat:
                std::snprintf(buf, sizeof buf, "%.17g", v.Float);
                Out.Texts[i] = buf;
                break;
            case TFieldValue::vkText: Out.Texts[i] = v.Text; break;
        }
        if (HasNul(v)) {
            if (!described) {
                PGresult* prepared = PQprepare(Handle(), "", Sql.c_str(), int(n), nullptr);
                const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
                const std::string msg = ok ? std::string() : TrimRight(PQresultErrorMessage(prepared));
                PQclear(prepared);
                if (!ok) Error("SQL error: " + msg);
                described = PQdescribePrepared(Handle(), "");
            }
            if (PQresultStatus(described) != PGRES_COMMAND_OK || PQparamtype(described, int(i)) != kBytea) {
                PQclear(described);
                Error("Parameter '" + Names[i] +
                      "' holds a NUL byte, which PostgreSQL text cannot store (only a bytea parameter can)");
            }
            Out.Formats[i] = 1;
        }
        Out.Values[i] = Out.Texts[i].data();
        Out.Lengths[i] = int(Out.Texts[i].size());
    }
    PQclear(described);
}

// Runs Text; Params (for $n placeholders) may be null. Raises the server's
// message; the caller owns the result.
pg_result* TPgQuery::Exec(const std::string& Text, const Bound* Params) {
    PGconn* conn = Handle();
    PGresult* r = Params ? PQexecParams(conn, Text.c_str(), Params->Count(), nullptr, Params->Values.data(),
                                        Params->Lengths.data(), Params->Formats.data(), 0)
                         : PQexec(conn, Text.c_str());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
        PQclear(r);
        Error("SQL error: " + TrimRight(msg));
    }
    return r;
}

// Runs Text with the query's parameters; the caller owns the result.
pg_result* TPgQuery::Run(const std::string& Text, bool Rows) {
    std::vector<std::string> names;
    const std::string sql = PgPlaceholders(Text, names);
    if (names.empty() && !Rows) return Exec(sql, nullptr);
    Bound params;
    Bind(sql, names, params);
    return Exec(sql, &params);
}

int64_t TPgQuery::ExecSQL() {
    Close();
    PGresult* r = Run(SQL(), false);
    const int64_t changed = std::strtoll(PQcmdTuples(r), nullptr, 10);
    PQclear(r);
    return changed;
}

namespace {

constexpr const char* kCursor = "calvane_rows";

// A statement that a cursor can run: a query, after blanks, comments and
// opening parentheses.
bool IsQuery(const std::string& Sql) {
    size_t i = 0;
    for (;;) {
        while (i < Sql.size() && (static_cast<unsigned char>(Sql[i]) <= ' ' || Sql[i] == '(')) ++i;
        if (Sql.compare(i, 2, "--") == 0) {
            i = Sql.find('\n', i);
            if (i == std::string::npos) return false;
        } else if (Sql.compare(i, 2, "/*") == 0) {
            i = Sql.find("*/", i + 2);
            if (i == std::string::npos) return false;
            i += 2;
        } else {
            break;
        }
    }
    size_t j = i;
    while (j < Sql.size() && std::isalpha(static_cast<unsigned char>(Sql[j]))) ++j;
    const std::string word = AnsiUpperCase(Sql.substr(i, j - i));
    return word == "SELECT" || word == "VALUES" || word == "TABLE" || word == "WITH";
}

// The number that ends a command tag ("MOVE 42").
int64_t TagCount(PGresult* R) { return std::strtoll(PQcmdTuples(R), nullptr, 10); }

}  // namespace

void TPgQuery::InternalOpen() {
    if (Trim(SQL()).empty()) Error("No SQL statement given");
    FBase = FNext = 0;
    FCount = -1;
    std::vector<std::string> names;
    std::string sql = PgPlaceholders(SQL(), names);
    // One statement: a trailing ';' would end the DECLARE early.
    while (!sql.empty() && (static_cast<unsigned char>(sql.back()) <= ' ' || sql.back() == ';')) sql.pop_back();
    Bound params;
    Bind(sql, names, params);
    const bool cursor = FFetchSize > 0 && IsQuery(sql) && OpenCursor(sql, params);
    if (!cursor) {
        FResult = Exec(sql, &params);
        if (PQresultStatus(FResult) != PGRES_TUPLES_OK) Error("The statement returns no rows");
        FCount = PQntuples(FResult);
    }
    DeclareFields();
}

bool TPgQuery::OpenCursor(const std::string& Sql, const Bound& Params) {
    // A cursor lives in a transaction; begin one unless the application's
    // own is open on this connection.
    if (PQtransactionStatus(Handle()) == PQTRANS_IDLE) {
        PQclear(Exec("BEGIN", nullptr));
        FOwnTransaction = true;
    }
    // In the application's transaction a savepoint keeps a refused cursor
    // from aborting it.
    const bool savepoint = !FOwnTransaction;
    if (savepoint) PQclear(Exec("SAVEPOINT calvane_cursor", nullptr));
    FCursor = true;
    try {
        PQclear(Exec(std::string("DECLARE ") + kCursor + " SCROLL CURSOR FOR " + Sql, &Params));
    } catch (const Exception&) {
        // Some queries cannot be a scrollable cursor (a WITH that writes,
        // FOR UPDATE): the query runs again without one, and a query that
        // fails anyway then fails with its own message.
        PQclear(PQexec(FConn, savepoint ? "ROLLBACK TO SAVEPOINT calvane_cursor; RELEASE SAVEPOINT calvane_cursor"
                                        : "ROLLBACK"));
        FCursor = FOwnTransaction = false;
        return false;
    }
    if (savepoint) PQclear(Exec("RELEASE SAVEPOINT calvane_cursor", nullptr));
    Fetch(0);
    return true;
}

// Fetches the block of rows that starts at row Start.
bool TPgQuery::Fetch(int64_t Start) {
    std::string text;
    if (Start != FNext) text = "MOVE ABSOLUTE " + std::to_string(Start) + " IN " + kCursor + "; ";
    text += "FETCH FORWARD " + std::to_string(FFetchSize) + " FROM " + kCursor;
    PGresult* r = Exec(text, nullptr);
    if (FResult) PQclear(FResult);
    FResult = r;
    FBase = Start;
    const int got = PQntuples(r);
    FNext = Start + got;
    // Fewer rows than asked: the result ends here, unless the cursor was
    // moved past its end (then the end lies somewhere before Start).
    if (got < FFetchSize && (got > 0 || Start == 0)) FCount = FNext;
    return got > 0;
}

void TPgQuery::DeclareFields() {
    const int n = PQnfields(FResult);
    for (int i = 0; i < n; ++i) {
        int32_t size = 0;
        const unsigned oid = PQftype(FResult, i);
        FOids.push_back(oid);
        FTypes.push_back(PgFieldType(oid, PQfmod(FResult, i), size));
    }
    MarkAutoIncrements();
    for (int i = 0; i < n; ++i) {
        int32_t size = 0;
        PgFieldType(FOids[size_t(i)], PQfmod(FResult, i), size);
        AddField(PQfname(FResult, i), FTypes[size_t(i)], size);
    }
}

// Integer columns taken straight from a table column that a sequence
// (SERIAL) or an identity fills become ftAutoInc. The catalogue is asked
// once per table and connection.
void TPgQuery::MarkAutoIncrements() {
    std::string tables;
    for (size_t i = 0; i < FTypes.size(); ++i) {
        const unsigned table = PQftable(FResult, int(i));
        if ((FTypes[i] != ftInteger && FTypes[i] != ftSmallint) || table == InvalidOid) continue;
        if (FAutoInc.count({table, PQftablecol(FResult, int(i))})) continue;
        tables += (tables.empty() ? "" : ",") + std::to_string(table);
    }
    if (!tables.empty()) {
        Bound p;
        p.Texts = {"{" + tables + "}"};
        p.Values = {p.Texts[0].c_str()};
        p.Lengths = {int(p.Texts[0].size())};
        p.Formats = {0};
        PGresult* r = Exec(
            "SELECT a.attrelid, a.attnum, a.attidentity <> '' OR"
            " coalesce(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false)"
            " FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
            " WHERE a.attrelid = ANY($1::oid[]) AND a.attnum > 0",
            &p);
        for (int row = 0; row < PQntuples(r); ++row)
            FAutoInc[{unsigned(std::strtoul(PQgetvalue(r, row, 0), nullptr, 10)), std::atoi(PQgetvalue(r, row, 1))}] =
                PQgetvalue(r, row, 2)[0] == 't';
        PQclear(r);
    }
    for (size_t i = 0; i < FTypes.size(); ++i) {
        if (FTypes[i] != ftInteger && FTypes[i] != ftSmallint) continue;
        const auto it = FAutoInc.find({PQftable(FResult, int(i)), PQftablecol(FResult, int(i))});
        if (it != FAutoInc.end() && it->second) FTypes[i] = ftAutoInc;
    }
}

// The fraction digits of the session's monetary format: one money unit
// written out has that many digits after its single integer digit.
int TPgQuery::MoneyDigits() {
    if (FMoneyDigits >= 0) return FMoneyDigits;
    PGresult* r = Exec("SELECT '1'::money::text", nullptr);
    int digits = 0;
    for (const char* p = PQgetvalue(r, 0, 0); *p; ++p) digits += *p >= '0' && *p <= '9';
    PQclear(r);
    FMoneyDigits = digits > 0 ? digits - 1 : 2;
    return FMoneyDigits;
}

bool TPgQuery::InternalGoto(int64_t Index) {
    if (Index < 0 || (FCount >= 0 && Index >= FCount)) return false;
    if (Index < FBase || Index >= FBase + PQntuples(FResult)) {
        if (!FCursor) return false;
        // Going back, fetch the block that ends at the record, so that a
        // backward walk finds the rows before it held.
        if (!Fetch(Index < FBase ? std::max<int64_t>(0, Index - FFetchSize + 1) : Index)) return false;
        if (Index >= FBase + PQntuples(FResult)) return false;
    }
    const int row = int(Index - FBase);
    FRow.resize(FOids.size());
    for (size_t i = 0; i < FOids.size(); ++i) {
        const int col = int(i);
        if (PQgetisnull(FResult, row, col)) {
            FRow[i] = TFieldValue();
            continue;
        }
        const int money = FOids[i] == kMoney ? MoneyDigits() : 0;
        FRow[i] = Convert(FOids[i], PQgetvalue(FResult, row, col), PQgetlength(FResult, row, col), money);
    }
    return true;
}

int64_t TPgQuery::InternalRecordCount() {
    if (FCount >= 0) return FCount;
    PGresult* r = Exec(std::string("MOVE ABSOLUTE 0 IN ") + kCursor + "; MOVE FORWARD ALL IN " + kCursor, nullptr);
    FCount = FNext = TagCount(r);
    PQclear(r);
    return FCount;
}

void TPgQuery::InternalClose() {
    if (FResult) PQclear(FResult);
    FResult = nullptr;
    if (FConn && FCursor) {
        // Ending the transaction closes the cursor; in the application's
        // own transaction the cursor is closed by name. A failure here (a
        // transaction already aborted) leaves nothing to close.
        PQclear(PQexec(FConn, FOwnTransaction ? "COMMIT" : (std::string("CLOSE ") + kCursor).c_str()));
    }
    FCursor = FOwnTransaction = false;
    FMoneyDigits = -1;
    FOids.clear();
    FTypes.clear();
    FRow.clear();
}

}  // namespace calvane
