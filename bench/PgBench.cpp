// One page of 50 rows from a 100,000-row PostgreSQL table at several start
// rows, through a server the benchmark starts itself (as the tests do):
// fetched through the query's cursor (FetchSize 100) against the whole
// result fetched at open (FetchSize 0). The connection is kept between
// pages, as a resident server keeps it; the time is wall time, since most
// of the work is the server's.
#include <benchmark/benchmark.h>

#include <string>

#include <calvane/HDBUtils/HDBUtils.h>
#include <calvane/HttpEng/HttpEng.h>
#include <calvane/PgDB/PgDB.h>

#include "CountingEngine.h"
#include "PgDB/PgServer.h"

namespace {

using namespace calvane;
using calvane_bench::TCountingEngine;

calvane_test::PgServer& Server() {
    static calvane_test::PgServer* server = [] {
        auto* s = new calvane_test::PgServer();
        if (!s->Running()) return s;
        TPgQuery q(nullptr);
        q.SetConnectionString(s->ConnectionString());
        q.SetSQL("CREATE TABLE product (id INTEGER PRIMARY KEY, name VARCHAR(40), category VARCHAR(20),"
                 " price NUMERIC(8,2), added DATE);"
                 "INSERT INTO product SELECT x, 'Product number ' || x,"
                 " CASE x % 4 WHEN 0 THEN 'Tea' WHEN 1 THEN 'Coffee' WHEN 2 THEN 'Cups' ELSE 'Books' END,"
                 " (x % 400) * 0.25, DATE '2026-01-01' + x % 1000 FROM generate_series(1, 100000) AS x;"
                 "ANALYZE product;");
        q.ExecSQL();
        return s;
    }();
    return *server;
}

// range(0): StartRow; range(1): FetchSize.
void BM_PgPage(benchmark::State& state) {
    if (!Server().Running()) {
        state.SkipWithError(Server().Error().c_str());
        return;
    }
    TCountingEngine engine;
    TPgQuery q(nullptr);
    q.SetConnectionString(Server().ConnectionString());
    q.SetFetchSize(int32_t(state.range(1)));
    q.SetSQL("SELECT id, name, category, price, added FROM product ORDER BY id");
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(&q);
    grid.Content().SetRecordNumber(true);
    grid.Content().SetStartRow(int32_t(state.range(0)));
    grid.Content().SetMaxRows(50);
    for (auto _ : state) {
        q.Open();
        grid.Put();
        q.Close();
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_PgPage)
    ->ArgsProduct({{1, 10000, 50000, 99951}, {0, 100}})
    ->ArgNames({"StartRow", "FetchSize"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
