// Uses the installed database library: an SQLite query (in memory) shown
// by the data grid through a small engine of its own. Prints the grid's
// row line, which run.sh checks.
#include <calvane/calvane.h>
#include <calvane/SQLiteDB/SQLiteDB.h>

#include <cstdio>

namespace {

// Collects what the grid writes.
class TStringEngine : public calvane::THttpEngine {
public:
    TStringEngine() : THttpEngine(nullptr) {
        SetAutoHttpHeader(false);
        calvane::SetCurrentHttpEngine(this);
    }
    ~TStringEngine() override { calvane::SetCurrentHttpEngine(nullptr); }
    std::string Out;
    void InitRequest() override {}
    bool ValidEngine() override { return true; }
    void Put(const std::string& Text) override { Out += Text; }
    std::string ServerVar(const std::string&) override { return std::string(); }
    std::string FormVar(const std::string&, const std::string& Default) override { return Default; }
    std::unique_ptr<calvane::TStringList> FormVarNames() override {
        return std::make_unique<calvane::TStringList>();
    }
};

}  // namespace

int main() {
    calvane::TSQLiteQuery query(nullptr);
    query.SetDatabaseName(":memory:");
    query.SetSQL("CREATE TABLE t (name VARCHAR(10), price NUMERIC(6,2))");
    query.ExecSQL();
    query.SetSQL("INSERT INTO t VALUES (:name, 2.5)");
    query.ParamByName("name").SetAsString("Tea & cake");
    query.ExecSQL();
    query.SetSQL("SELECT * FROM t");
    query.Open();
    query.FieldByName("price")->SetDisplayFormat("0.00");
    TStringEngine engine;
    calvane::THttpDBGrid grid(nullptr);
    grid.SetDataSet(&query);
    grid.Header().SetVisible(false);
    grid.Put();
    const size_t row = engine.Out.find("<TR>");
    std::printf("%s\n", engine.Out.substr(row, engine.Out.find('\r', row) - row).c_str());
    return 0;
}
