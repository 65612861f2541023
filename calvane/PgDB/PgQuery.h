// TPgQuery: an SQL query on a PostgreSQL server, for programs whose data
// lives on a database server shared by several web servers.
#pragma once

#include <cstdint>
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

    // Parameters are written ":Name" as with every query and sent apart
    // from the text. Without parameters the text may hold several
    // statements separated by ';'.
    int64_t ExecSQL() override;
    // The connection (opened on first use); closed with the component or
    // when ConnectionString changes.
    pg_conn* Handle();

protected:
    // The whole result arrives when the query opens; rows are converted as
    // the dataset reaches them.
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalGoto(int64_t Index) override;
    int64_t InternalRecordCount() override;
    const TFieldValue& InternalValue(int Index) const override { return FRow[size_t(Index)]; }

private:
    pg_result* Run(const std::string& Text, bool Rows);
    void Disconnect();
    std::string FConnectionString;
    pg_conn* FConn = nullptr;
    pg_result* FResult = nullptr;
    std::vector<TFieldType> FTypes;
    std::vector<unsigned> FOids;
    std::vector<TFieldValue> FRow;
};

// The text with each ":Name" parameter replaced by "$n", n counting the
// distinct names (case-insensitive) from 1 in order of first appearance;
// Names receives them in that order.
std::string PgPlaceholders(const std::string& SQL, std::vector<std::string>& Names);
// The field type and size of a column of the PostgreSQL type Oid with the
// type modifier Modifier (PQftype, PQfmod).
TFieldType PgFieldType(unsigned Oid, int Modifier, int32_t& Size);

}  // namespace calvane
