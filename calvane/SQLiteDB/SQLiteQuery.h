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

    // Memory-mapped I/O for reading the file (SQLite's mmap_size), in
    // bytes; 0 reads through ordinary file reads. Mapping saves a copy of
    // every page read, which is most of the cost of walking a large table.
    int64_t MmapSize() const { return FMmapSize; }
    void SetMmapSize(int64_t Value);

    // Rows are read as the dataset moves: opening reads one row, and a
    // distant record (a move by a large count, Last, a bookmark, a step
    // back) is reached by running the query again from there: the query
    // text is wrapped as "SELECT * FROM (<query>) LIMIT -1 OFFSET n", so
    // SQLite skips the rows before it without reading their columns. A
    // statement that cannot be wrapped so (one that writes, a PRAGMA) is
    // stepped to the record instead. Counting the records runs
    // "SELECT count(*) FROM (<query>)". A backward walk holds a block of
    // rows behind the record it reaches, so Prior rarely runs the query.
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
    void Append();
    // Makes row Start the one the next Step returns; false when the result
    // ends before it.
    bool Seek(int64_t Start);
    // Runs the query again so that it starts at row Offset.
    void Rerun(int64_t Offset);
    // The statement that starts at Offset (the query itself at 0), bound;
    // nullptr when the query cannot be wrapped.
    sqlite3_stmt* PrepareFrom(int64_t Offset);
    // Text (the query wrapped in another statement), prepared and bound;
    // nullptr, and no more wrapping, when SQLite refuses it.
    sqlite3_stmt* PrepareWrapped(const std::string& Text);
    // Binds the parameters; finalizes the statement when that fails.
    void BindOrFinalize(sqlite3_stmt* Statement);
    void FinalizeStatement();
    void Disconnect();

    std::string FDatabaseName;
    int32_t FBusyTimeout = 5000;
    int64_t FMmapSize = 268435456;
    sqlite3* FDb = nullptr;
    // The running statement starts at row FStmtBase of the result; FNext is
    // the row its next step returns. FExact: a step that finds the end
    // gives the number of rows (false until a row was stepped when the
    // statement started past row 0, since then the end may lie before it).
    sqlite3_stmt* FStmt = nullptr;
    std::string FText;     // the query's one statement, without its ';'
    bool FCanWrap = true;  // "SELECT * FROM (<query>)" prepares
    int64_t FStmtBase = 0;
    int64_t FNext = 0;
    bool FExact = true;
    bool FDone = false;  // stepped to its end; a further step would start over
    // Rows FBase .. FBase + FRows.size() - 1 are held; FCount is known once
    // the end of the result was reached or counted.
    std::vector<Row> FRows;
    int64_t FBase = 0;
    int64_t FCount = -1;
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
