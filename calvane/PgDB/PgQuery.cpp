#include "PgDB.h"

#include <libpq-fe.h>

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

// Money in the server's monetary format ("$1,234.50", "-$1.00"): the
// digits, the point and the sign.
double MoneyValue(const char* Text) {
    std::string digits;
    for (const char* p = Text; *p; ++p)
        if ((*p >= '0' && *p <= '9') || *p == '.' || *p == '-') digits += *p;
    return std::strtod(digits.c_str(), nullptr);
}

TFieldValue Convert(unsigned Oid, const char* Text, int Length) {
    switch (Oid) {
        case kBool: return TFieldValue(Text[0] == 't');
        case kInt2: case kInt4: case kInt8: case kOid: return TFieldValue(int64_t(std::strtoll(Text, nullptr, 10)));
        case kFloat4: case kFloat8: return TFieldValue(std::strtod(Text, nullptr));
        case kBytea: return TFieldValue(ByteaBytes(Text, Length));
        case kMoney: return TFieldValue(MoneyValue(Text));
        // Decimals, dates and texts keep the server's text: exact,
        // and read as numbers or dates on demand.
        default: return TFieldValue(std::string(Text, size_t(Length)));
    }
}

}  // namespace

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
    static const TClassInfo info = TClassBuilder<C>("TPgQuery", &TCustomQuery::StaticClassInfo())
                                       .String("ConnectionString", &C::ConnectionString, &C::SetConnectionString, "")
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

void TPgQuery::Disconnect() {
    if (FConn) PQfinish(FConn);
    FConn = nullptr;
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

// Runs Text with the query's parameters; the caller owns the result.
pg_result* TPgQuery::Run(const std::string& Text, bool Rows) {
    PGconn* conn = Handle();
    std::vector<std::string> names;
    const std::string sql = PgPlaceholders(Text, names);
    PGresult* r;
    if (names.empty() && !Rows) {
        r = PQexec(conn, sql.c_str());
    } else {
        std::vector<std::string> texts(names.size());
        std::vector<const char*> values(names.size());
        std::vector<int> lengths(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            const TParam* p = FindParam(names[i]);
            const TFieldValue v = p ? p->Value() : TFieldValue();
            char buf[40];
            switch (v.Kind) {
                case TFieldValue::vkNull: continue;
                case TFieldValue::vkInteger: texts[i] = std::to_string(v.Int); break;
                case TFieldValue::vkFloat:
                    std::snprintf(buf, sizeof buf, "%.17g", v.Float);
                    texts[i] = buf;
                    break;
                case TFieldValue::vkText: texts[i] = v.Text; break;
            }
            values[i] = texts[i].c_str();
            lengths[i] = int(texts[i].size());
        }
        r = PQexecParams(conn, sql.c_str(), int(names.size()), nullptr, values.data(), lengths.data(), nullptr, 0);
    }
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
        PQclear(r);
        Error("SQL error: " + TrimRight(msg));
    }
    return r;
}

int64_t TPgQuery::ExecSQL() {
    Close();
    PGresult* r = Run(SQL(), false);
    const int64_t changed = std::strtoll(PQcmdTuples(r), nullptr, 10);
    PQclear(r);
    return changed;
}

void TPgQuery::InternalOpen() {
    if (Trim(SQL()).empty()) Error("No SQL statement given");
    FResult = Run(SQL(), true);
    if (PQresultStatus(FResult) != PGRES_TUPLES_OK) Error("The statement returns no rows");
    const int n = PQnfields(FResult);
    for (int i = 0; i < n; ++i) {
        int32_t size = 0;
        const unsigned oid = PQftype(FResult, i);
        const TFieldType type = PgFieldType(oid, PQfmod(FResult, i), size);
        FOids.push_back(oid);
        FTypes.push_back(type);
        AddField(PQfname(FResult, i), type, size);
    }
}

bool TPgQuery::InternalGoto(int64_t Index) {
    if (Index < 0 || Index >= PQntuples(FResult)) return false;
    const int row = int(Index);
    FRow.resize(FOids.size());
    for (size_t i = 0; i < FOids.size(); ++i) {
        const int col = int(i);
        FRow[i] = PQgetisnull(FResult, row, col)
                      ? TFieldValue()
                      : Convert(FOids[i], PQgetvalue(FResult, row, col), PQgetlength(FResult, row, col));
    }
    return true;
}

int64_t TPgQuery::InternalRecordCount() { return PQntuples(FResult); }

void TPgQuery::InternalClose() {
    if (FResult) PQclear(FResult);
    FResult = nullptr;
    FOids.clear();
    FTypes.clear();
    FRow.clear();
}

}  // namespace calvane
