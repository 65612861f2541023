// TSQLiteQuery: an SQL query on an SQLite database file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <calvane/DB/DB.h>

struct sqlite3;
struct sqlite3_stmt;

namespace calvane {

class TSQLiteQuery : public TCustomQuery {
    CALVANE_CLASS_INFO()
public:
    explicit TSQLiteQuery(TComponent* AOwner) : TCustomQuery(AOwner) {}
    ~TSQLiteQuery() override;

    // The database file; a relative name is taken from the program's
    // directory, so that a CGI program finds its database wherever the web
    // server starts it. The file is created when it does not exist.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    // How long a statement waits for another process's lock before it
    // fails (milliseconds).
    int32_t BusyTimeout() const { return FBusyTimeout; }
    void SetBusyTimeout(int32_t Value) { FBusyTimeout = Value; }

    // Rows are read as the dataset moves: opening reads one row, and moving
    // forward by a count skips rows without copying them, so a page deep in
    // a large result costs little. Moving back before the rows read so far
    // runs the statement again.
    int64_t ExecSQL() override;
    // The connection (opened on first use), for what the dataset does not
    // cover; closed with the component or when DatabaseName changes.
    sqlite3* Handle();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalGoto(int64_t Index) override;
    int64_t InternalRecordCount() override;
    const TFieldValue& InternalValue(int Index) const override { return (*FCurrent)[size_t(Index)]; }

private:
    using Row = std::vector<TFieldValue>;
    sqlite3_stmt* Prepare(const char*& Text);
    void Bind(sqlite3_stmt* Statement);
    void DeclareFields();
    [[noreturn]] void Fail(const std::string& What);
    // Steps the statement once; false at its end.
    bool Step();
    void ReadRow(Row& Into) const;
    void Restart();
    void Disconnect();

    std::string FDatabaseName;
    int32_t FBusyTimeout = 5000;
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FStmt = nullptr;
    // Rows FBase .. FBase + FRows.size() - 1 are held; FStepped rows have
    // been stepped; FCount is known once the statement reached its end.
    std::vector<Row> FRows;
    int64_t FBase = 0;
    int64_t FStepped = 0;
    int64_t FCount = -1;
    bool FKeepAll = false;  // hold every row (after going back)
    const Row* FCurrent = nullptr;
    std::vector<TFieldType> FTypes;  // as declared, for reading values
};

// The field type and size that an SQLite column declaration gives
// ("VARCHAR(40)" -> ftString, 40). SQLite accepts any type name, so this
// follows its own affinity rules where no better-known name matches:
// names with INT are integers, with CHAR, CLOB or TEXT texts, with REAL,
// FLOA or DOUB floating-point numbers, with BLOB byte strings.
TFieldType SQLiteFieldType(const std::string& Declared, int32_t& Size);

}  // namespace calvane
