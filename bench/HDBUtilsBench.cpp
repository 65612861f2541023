// The data grid's throughput from the in-memory dataset, and the time of one
// page of 50 rows from a 100,000-row SQLite table (query included) at
// several start rows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include <calvane/HDBUtils/HDBUtils.h>
#include <calvane/HttpEng/HttpEng.h>
#include <calvane/SQLiteDB/SQLiteDB.h>

#include "CountingEngine.h"

namespace {

using namespace calvane;
using calvane_bench::TCountingEngine;

constexpr int kRows = 100000;

// Five fields of the usual kinds: an id, a name, a category, a price with a
// display format and a date.
void FillCatalogue(TMemDataSet& Ds) {
    Ds.AddFieldDef("id", ftInteger);
    Ds.AddFieldDef("name", ftString, 40);
    Ds.AddFieldDef("category", ftString, 20);
    Ds.AddFieldDef("price", ftFloat);
    Ds.AddFieldDef("added", ftDate);
    static const char* const kCategories[] = {"Tea", "Coffee", "Cups", "Books"};
    for (int i = 1; i <= kRows; ++i)
        Ds.AppendRecord({i, "Product number " + std::to_string(i), kCategories[i % 4], 0.25 * (i % 400),
                         46000.0 + i % 1000});
    Ds.Open();
}

void BM_GridFromMemory(benchmark::State& state) {
    TMemDataSet ds(nullptr);
    FillCatalogue(ds);
    ds.FieldByName("price")->SetDisplayFormat("0.00");
    TCountingEngine engine;
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(&ds);
    grid.Content().SetRecordNumber(true);
    grid.Content().SetMaxRows(kRows);
    for (auto _ : state) grid.Put();
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(int64_t(engine.Bytes));
}
BENCHMARK(BM_GridFromMemory)->Unit(benchmark::kMillisecond);

// A 100,000-row table with its index, made once per run.
// Never destroyed: the exit handler that removes the file reads it.
const std::string& DatabaseFile() {
    static const std::string* path = new std::string([] {
        const std::string p = "/tmp/calvane-bench-" + std::to_string(getpid()) + ".db";
        TSQLiteQuery q(nullptr);
        q.SetDatabaseName(p);
        q.SetSQL("CREATE TABLE product (id INTEGER PRIMARY KEY, name VARCHAR(40), category VARCHAR(20),"
                 " price NUMERIC(8,2), added DATE);"
                 "CREATE INDEX product_by_category ON product (category, id);"
                 "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000)"
                 " INSERT INTO product SELECT x, 'Product number ' || x,"
                 " CASE x % 4 WHEN 0 THEN 'Tea' WHEN 1 THEN 'Coffee' WHEN 2 THEN 'Cups' ELSE 'Books' END,"
                 " (x % 400) * 0.25, date('2026-01-01', '+' || (x % 1000) || ' days') FROM c;");
        q.ExecSQL();
        std::atexit([] { std::remove(DatabaseFile().c_str()); });
        return p;
    }());
    return *path;
}

// One page as a CGI request pays for it: open the file, run the query, skip
// to the start row, write 50 rows, close.
void SQLitePage(benchmark::State& state, const char* Sql, int64_t MmapSize = 268435456) {
    const std::string& file = DatabaseFile();
    TCountingEngine engine;
    for (auto _ : state) {
        TSQLiteQuery q(nullptr);
        q.SetMmapSize(MmapSize);
        q.SetDatabaseName(file);
        q.SetSQL(Sql);
        if (q.ParamCount() > 0) q.ParamByName("category").SetAsString("Cups");
        q.Open();
        q.FieldByName("price")->SetDisplayFormat("0.00");
        THttpDBGrid grid(nullptr);
        grid.SetDataSet(&q);
        grid.Content().SetRecordNumber(true);
        grid.Content().SetStartRow(int32_t(state.range(0)));
        grid.Content().SetMaxRows(50);
        grid.Put();
    }
    state.SetItemsProcessed(state.iterations() * 50);
}

void BM_SQLitePage(benchmark::State& state) {
    SQLitePage(state, "SELECT id, name, category, price, added FROM product ORDER BY id");
}
BENCHMARK(BM_SQLitePage)->Arg(1)->Arg(1000)->Arg(10000)->Arg(50000)->Arg(99951)->Unit(benchmark::kMicrosecond);

// The same through ordinary file reads (MmapSize 0).
void BM_SQLitePageUnmapped(benchmark::State& state) {
    SQLitePage(state, "SELECT id, name, category, price, added FROM product ORDER BY id", 0);
}
BENCHMARK(BM_SQLitePageUnmapped)->Arg(1)->Arg(99951)->Unit(benchmark::kMicrosecond);

// Filtered by category through the (category, id) index: 25,000 rows.
void BM_SQLitePageOfCategory(benchmark::State& state) {
    SQLitePage(state, "SELECT id, name, category, price, added FROM product WHERE category = :category ORDER BY id");
}
BENCHMARK(BM_SQLitePageOfCategory)->Arg(1)->Arg(1000)->Arg(24951)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
