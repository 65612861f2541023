// TPgQuery: an SQL query on a PostgreSQL server, for programs whose data
// lives on a database server shared by several web servers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <calvane/DB/DB.h>

struct pg_conn;
struct pg_result;

namespace calvane {

class TPgQuery : public TCustomQuery {
    CALVANE_CLASS_INFO()
public:
    explicit TPgQuery(TComponent* AOwner) : TCustomQuery(AOwner) {}
    ~TPgQuery() override;

    // A libpq connection string ("host=/run/db port=5432 dbname=shop" or a
    // "postgresql://" URI); empty takes everything from the PG* environment
    // variables.
    const std::string& ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const std::string& Value);
    // Rows fetched at a time. A query (SELECT, VALUES, TABLE, WITH) runs in
    // a scrollable cursor: opening fetches the first FetchSize rows, a
    // distant record is reached by moving the cursor on the server (the
    // rows before it never travel), and a backward walk fetches the block
    // before the record. The cursor needs a transaction: when the
    // connection is in none, opening begins one and closing commits it, so
    // close the query once its rows are written. 0 fetches the whole result
    // when the query opens, without a cursor; other statements (SHOW,
    // INSERT ... RETURNING, a WITH that writes) are always fetched whole.
    int32_t FetchSize() const { return FFetchSize; }
    void SetFetchSize(int32_t Value);

    // Parameters are written ":Name" as with every query and sent apart
    // from the text. PostgreSQL text cannot hold a NUL byte: a text value
    // with one is sent as bytes where the parameter is bytea, and refused
    // with an Exception elsewhere. Without parameters the text may hold
    // several statements separated by ';'.
    int64_t ExecSQL() override;
    // The connection (opened on first use); closed with the component or
    // when ConnectionString changes.
    pg_conn* Handle();

protected:
    // Rows are converted as the dataset reaches them. Columns that a
    // sequence or an identity fills (SERIAL) are ftAutoInc; money is read
    // in the server's monetary format.
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalGoto(int64_t Index) override;
    int64_t InternalRecordCount() override;
    const TFieldValue& InternalValue(int Index) const override { return FRow[size_t(Index)]; }

private:
    struct Bound;
    pg_result* Run(const std::string& Text, bool Rows);
    pg_result* Exec(const std::string& Text, const Bound* Params);
    void Bind(const std::string& Sql, const std::vector<std::string>& Names, Bound& Out);
    // False when the query cannot run in a cursor (nothing is left open).
    bool OpenCursor(const std::string& Sql, const Bound& Params);
    bool Fetch(int64_t Start);
    void DeclareFields();
    void MarkAutoIncrements();
    int MoneyDigits();
    void Disconnect();
    std::string FConnectionString;
    int32_t FFetchSize = 100;
    pg_conn* FConn = nullptr;
    // The rows held: FResult's row 0 is row FBase of the result. With a
    // cursor, FNext is the row its next FETCH returns; FCount is known once
    // the end of the result was seen.
    pg_result* FResult = nullptr;
    bool FCursor = false;
    bool FOwnTransaction = false;
    int64_t FBase = 0;
    int64_t FNext = 0;
    int64_t FCount = -1;
    int FMoneyDigits = -1;
    std::vector<TFieldType> FTypes;
    std::vector<unsigned> FOids;
    std::vector<TFieldValue> FRow;
    // (table, column) -> filled by a sequence or an identity; kept for the
    // connection's life.
    std::map<std::pair<unsigned, int>, bool> FAutoInc;
};

// The text with each ":Name" parameter replaced by "$n", n counting the
// distinct names (case-insensitive) from 1 in order of first appearance;
// Names receives them in that order.
std::string PgPlaceholders(const std::string& SQL, std::vector<std::string>& Names);
// The field type and size of a column of the PostgreSQL type Oid with the
// type modifier Modifier (PQftype, PQfmod).
TFieldType PgFieldType(unsigned Oid, int Modifier, int32_t& Size);
// A money value as the server writes it in any monetary format ("$1,234.50",
// "-1.234,50 EUR", "(12.00)", "JPY 1,235"), given the number of fraction
// digits that format shows: every digit counts, a minus or a parenthesis
// makes it negative.
double PgMoneyValue(const std::string& Text, int FractionDigits);

}  // namespace calvane
