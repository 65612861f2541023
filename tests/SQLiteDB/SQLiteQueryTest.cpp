// The SQLite dataset on real database files, with the grid and the list.
#include <gtest/gtest.h>

#include <calvane/HDBUtils/HDBUtils.h>
#include <calvane/HttpEng/ProcessHelpers.h>
#include <calvane/SQLiteDB/SQLiteDB.h>

#include "DB/GridRows.h"
#include "DB/SameRows.h"
#include "Framework/TempDir.h"
#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

using calvane_test::Cell;

// Tests the SQLite query component against real database files: how declared column types map to
// field types, values and display formats as the HTML grid writes them, numeric dates, bound
// parameters, errors, paging over large results, the select list, relative file names and a query
// placed by a form file. The SQLiteFile fixture gives each test a fresh temporary directory and a
// query named "Query" pointed at test.db inside it. Exec runs statements with ExecSQL, and tests
// then set new SQL and Open it to read rows. Grid and list output is caught by a TMemoryEngine
// made before Put and compared with lines built by the Cell helpers or by ExpectSameRowsOf.
struct TypeCase {
    const char* Declared;
    TFieldType Type;
    int32_t Size;
};

TEST(SQLiteFieldType, FromTheDeclaration) {
    // A length in parentheses becomes the size, and NUMERIC(8,2) keeps only its precision, 8.
    // BIGINT maps to ftInteger, JSON falls back to ftString, and an empty declaration gives
    // ftUnknown.
    const TypeCase cases[] = {
        {"VARCHAR(40)", ftString, 40},  {"character varying (12)", ftString, 12},
        {"SMALLINT", ftSmallint, 0},    {"INTEGER", ftInteger, 0},
        {"BIGINT", ftInteger, 0},       {"WORD", ftWord, 0},
        {"BOOLEAN", ftBoolean, 0},      {"DOUBLE PRECISION", ftFloat, 0},
        {"REAL", ftFloat, 0},           {"MONEY", ftCurrency, 0},
        {"NUMERIC(8,2)", ftBCD, 8},     {"DECIMAL", ftBCD, 0},
        {"DATE", ftDate, 0},            {"TIME", ftTime, 0},
        {"DATETIME", ftDateTime, 0},    {"TIMESTAMP WITH TIME ZONE", ftDateTime, 0},
        {"BINARY(4)", ftBytes, 4},      {"VARBINARY(8)", ftVarBytes, 8},
        {"AUTOINC", ftAutoInc, 0},      {"BLOB", ftBlob, 0},
        {"TEXT", ftMemo, 0},            {"CLOB", ftMemo, 0},
        {"GRAPHIC", ftGraphic, 0},      {"JSON", ftString, 0},
        {"", ftUnknown, 0},
    };
    for (const TypeCase& c : cases) {
        // Size starts at -1, so the cases expecting 0 also check that the function writes the size
        // rather than leaving it alone.
        int32_t size = -1;
        EXPECT_EQ(SQLiteFieldType(c.Declared, size), c.Type) << c.Declared;
        EXPECT_EQ(size, c.Size) << c.Declared;
    }
}

// The first row fills every column and leaves id NULL, so AUTOINCREMENT gives it 1. The second row
// sets only id, to 2, and every other column is NULL.
const char* const kAllTypes =
    "CREATE TABLE t (s VARCHAR(12), si SMALLINT, i INTEGER, w WORD, b BOOLEAN, f DOUBLE PRECISION, c MONEY,"
    " n NUMERIC(8,2), d DATE, tm TIME, dt TIMESTAMP, by BINARY(4), vb VARBINARY(8),"
    " id INTEGER PRIMARY KEY AUTOINCREMENT, bl BLOB, m TEXT, g GRAPHIC);"
    "INSERT INTO t VALUES ('a<b', 3, -7, 65535, 1, 2.5, 12.5, 1234.5, '2026-12-13', '14:30:00',"
    " '2026-12-13 14:30:05', x'41424344', x'00', NULL, x'FF', 'memo', x'00');"
    "INSERT INTO t (id) VALUES (2);";

class SQLiteFile : public ::testing::Test {
protected:
    void SetUp() override {
        query.SetName("Query");
        query.SetDatabaseName(dir / "test.db");
    }
    void Exec(const std::string& Sql) {
        query.SetSQL(Sql);
        query.ExecSQL();
    }
    calvane_test::TempDir dir;
    // Declared after dir, so the query is destroyed before the directory that holds its file.
    TSQLiteQuery query{nullptr};
};

TEST_F(SQLiteFile, EveryFieldTypeInTheGrid) {
    Exec(kAllTypes);
    query.SetSQL("SELECT * FROM t ORDER BY id");
    query.Open();
    const TFieldType types[] = {ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
                                ftDate,   ftTime,     ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
                                ftGraphic};
    // The types array lists the 17 columns in table order.
    ASSERT_EQ(query.FieldCount(), 17);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(query.Fields(i)->DataType(), types[i]) << query.Fields(i)->FieldName();
    EXPECT_EQ(query.FieldByName("s")->DisplayWidth(), 12);

    // "a<b" is expected escaped as "a&#60;b", the boolean 1 as "True", and the binary, blob and
    // graphic columns as empty text.
    const std::vector<Cell> plain = {
        {"s", false, "a&#60;b"}, {"si", true, "3"},           {"i", true, "-7"},
        {"w", true, "65535"},    {"b", false, "True"},        {"f", true, "2.5"},
        {"c", true, "12.5"},     {"n", true, "1234.5"},       {"d", false, "2026-12-13"},
        {"tm", false, "14:30:00"}, {"dt", false, "2026-12-13 14:30:05"}, {"by", false, ""},
        {"vb", false, ""},       {"id", true, "1"},           {"bl", false, ""},
        {"m", false, "memo"},    {"g", false, ""}};
    testing::TMemoryEngine engine;
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(&query);
    grid.Put();
    // The second row is the first with its texts emptied, because all its columns but id are NULL,
    // and with id (index 13) set to 2.
    std::vector<Cell> second = calvane_test::Emptied(plain);
    second[13].Text = "2";
    EXPECT_EQ(engine.Out, "<TABLE BORDER=1>\r\n" + calvane_test::HeaderLine(plain) + calvane_test::RowLine(plain) +
                              calvane_test::RowLine(second) + "</TABLE>\r\n");

    // Display formats apply to numbers and dates (not to times).
    query.FieldByName("f")->SetDisplayFormat("0.00");
    query.FieldByName("n")->SetDisplayFormat("#,##0.00");
    query.FieldByName("i")->SetDisplayFormat("000");
    query.FieldByName("d")->SetDisplayFormat("dd/mm/yyyy");
    query.FieldByName("dt")->SetDisplayFormat("yyyy-mm-dd hh:nn");
    query.FieldByName("tm")->SetDisplayFormat("hh");
    engine.Out.clear();
    // The header is hidden and only one row is written, so the expected table is just the first
    // row in its new formats.
    grid.Header().SetVisible(false);
    grid.Content().SetMaxRows(1);
    grid.Put();
    // "000" turns -7 into -007, "0.00" turns 2.5 into 2.50, "#,##0.00" gives 1,234.50, the date
    // shows as 13/12/2026, and the timestamp loses its seconds. The time keeps 14:30:00 despite
    // its "hh" format.
    std::vector<Cell> formatted = plain;
    formatted[2].Text = "-007";
    formatted[5].Text = "2.50";
    formatted[7].Text = "1,234.50";
    formatted[8].Text = "13/12/2026";
    formatted[10].Text = "2026-12-13 14:30";
    EXPECT_EQ(engine.Out, "<TABLE BORDER=1>\r\n" + calvane_test::RowLine(formatted) + "</TABLE>\r\n");
}

TEST_F(SQLiteFile, NumericDatesAreSQLitesJulianDaysAndUnixTimes) {
    Exec("CREATE TABLE d (a DATETIME, b DATETIME, c DATE);"
         "INSERT INTO d VALUES (julianday('2026-12-13 18:00'), 1700000000, julianday('2026-12-13 12:00'))");
    // The computed columns have no declared type, so their type comes from the value: 1 + 1 is
    // ftInteger and 'x' is ftString.
    query.SetSQL("SELECT a, b, c, 1 + 1 AS two, 'x' AS ex FROM d");
    query.Open();
    EXPECT_EQ(query.FieldByName("a")->AsString(), "2026-12-13 18:00:00");
    EXPECT_DOUBLE_EQ(query.FieldByName("b")->AsDateTime(), UnixToDateTime(1700000000));
    // A Julian day without a fraction is stored as an integer.
    EXPECT_EQ(query.FieldByName("c")->AsString(), "2026-12-13");
    EXPECT_EQ(query.FieldByName("two")->DataType(), ftInteger);
    EXPECT_EQ(query.FieldByName("ex")->DataType(), ftString);
}

TEST_F(SQLiteFile, ParametersAreBoundNotPasted) {
    Exec("CREATE TABLE p (name TEXT, qty INTEGER)");
    query.SetSQL("INSERT INTO p VALUES (:name, :qty)");
    // The quote and the DROP statement must come back as stored text, which shows the value was
    // bound and not pasted into the SQL.
    query.ParamByName("name").SetAsString("x'); DROP TABLE p; --");
    // The name is given as "QTY" for the placeholder :qty, so parameter names match without regard
    // to case.
    query.ParamByName("QTY").SetAsInteger(3);
    EXPECT_EQ(query.ExecSQL(), 1);
    query.SetSQL("SELECT name, qty FROM p WHERE qty = :qty AND name <> :other");
    query.ParamByName("qty").SetAsInteger(3);
    // An empty string for :other makes name <> '' true for the single row.
    query.ParamByName("other").SetAsString("");
    query.Open();
    EXPECT_EQ(query.FieldByName("name")->AsString(), "x'); DROP TABLE p; --");
    EXPECT_EQ(query.RecordCount(), 1);
    // The values stay for names that the next text keeps.
    query.SetSQL("SELECT count(*) AS n FROM p WHERE qty = :QTY");
    // :QTY still holds the 3 bound before, so the count is 1.
    query.Open();
    EXPECT_EQ(query.FieldByName("n")->AsInteger(), 1);
}

TEST_F(SQLiteFile, ErrorsNameTheQuery) {
    query.SetSQL("SELEC nonsense");
    try {
        query.Open();
        FAIL();
    } catch (const Exception& e) {
        // rfind with position 0 checks that the message begins with the query's name followed by
        // "SQL error: ".
        EXPECT_EQ(std::string(e.what()).rfind("Query: SQL error: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(query.Active());
    // Two statements in one text must also fail to open.
    query.SetSQL("SELECT 1; SELECT 2");
    EXPECT_THROW(query.Open(), Exception);
    TSQLiteQuery nowhere(nullptr);
    nowhere.SetDatabaseName("/nonexistent-dir/x.db");
    nowhere.SetSQL("SELECT 1");
    EXPECT_THROW(nowhere.Open(), Exception);
}

// A large result: paging forward skips rows, walking back and bookmarks
// still find every record, and the row count is right.
TEST_F(SQLiteFile, PagingThroughAThousandRows) {
    // The recursive CTE fills k with 1 to 1000 and v with 'v' followed by the number.
    Exec("CREATE TABLE n (k INTEGER PRIMARY KEY, v TEXT);"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000)"
         " INSERT INTO n SELECT x, 'v' || x FROM c;");
    query.SetSQL("SELECT k, v FROM n ORDER BY k");
    query.Open();
    TField* k = query.FieldByName("k");
    // MoveBy returns how far it moved: from k 1, moving 499 lands on k 500.
    EXPECT_EQ(query.MoveBy(499), 499);
    EXPECT_EQ(k->AsInteger(), 500);
    TBookmark b = query.GetBookmark();
    query.Prior();
    EXPECT_EQ(k->AsInteger(), 499);
    query.First();
    EXPECT_EQ(k->AsInteger(), 1);
    query.GotoBookmark(b);
    query.FreeBookmark(b);
    EXPECT_EQ(k->AsInteger(), 500);
    // Only 500 rows remain after k 500, so MoveBy(1000) moves 500, stops on k 1000 and sets Eof.
    EXPECT_EQ(query.MoveBy(1000), 500);
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(k->AsInteger(), 1000);
    EXPECT_EQ(query.RecordCount(), 1000);
    query.Last();
    // The loop checks k 1000 down to 996. Its last Prior leaves the query on k 995.
    for (int expect = 1000; expect > 995; --expect, query.Prior()) EXPECT_EQ(k->AsInteger(), expect);

    testing::TMemoryEngine engine;
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(&query);
    grid.Header().SetVisible(false);
    grid.Style().SetBorder(false);
    // Starting at row 998 with a limit of 5 rows gives only three, 998 to 1000, because the result
    // ends there.
    grid.Content().SetStartRow(998);
    grid.Content().SetMaxRows(5);
    // This moves from k 995 back to k 985, and Put must leave the query there, as the checks after
    // each Put show.
    query.MoveBy(-10);
    grid.Put();
    EXPECT_EQ(engine.Out, "<TABLE>\r\n"
                          "<TR><TD ALIGN=RIGHT>998</TD><TD ALIGN=LEFT>v998</TD></TR>\r\n"
                          "<TR><TD ALIGN=RIGHT>999</TD><TD ALIGN=LEFT>v999</TD></TR>\r\n"
                          "<TR><TD ALIGN=RIGHT>1000</TD><TD ALIGN=LEFT>v1000</TD></TR>\r\n"
                          "</TABLE>\r\n");
    EXPECT_EQ(k->AsInteger(), 985);
    engine.Out.clear();
    grid.Content().SetReversed(true);
    // Reversed, row 999 counted from the end is k 2 and row 1000 is k 1, so only two rows are
    // written.
    grid.Content().SetStartRow(999);
    grid.Put();
    EXPECT_EQ(engine.Out, "<TABLE>\r\n"
                          "<TR><TD ALIGN=RIGHT>2</TD><TD ALIGN=LEFT>v2</TD></TR>\r\n"
                          "<TR><TD ALIGN=RIGHT>1</TD><TD ALIGN=LEFT>v1</TD></TR>\r\n"
                          "</TABLE>\r\n");
    EXPECT_EQ(k->AsInteger(), 985);
}

// Deep pages are reached by running the query again from an offset, a
// backward walk by blocks, a count by a counting query; statements that
// cannot be wrapped so are stepped. Every page, forward and reversed, every
// move and the row count agree with the rows read in order, and the grid
// leaves the query on the record it stood on.
TEST_F(SQLiteFile, EveryPageAgreesWithTheRowsReadInOrder) {
    // v is 'v' followed by x*37 % 701, so ordering by v differs from ordering by k. d is a date
    // one day later for each row.
    Exec("CREATE TABLE n (k INTEGER PRIMARY KEY, v VARCHAR(10), d DATE);"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 700)"
         " INSERT INTO n SELECT x, 'v' || (x * 37 % 701), date('2026-01-01', '+' || x || ' days') FROM c;");
    // The texts include DESC order, LIMIT with OFFSET and a trailing semicolon and spaces, a
    // parameter followed by a line comment, GROUP BY, UNION ALL, UPDATE with RETURNING, EXPLAIN,
    // and a query that returns no rows.
    const char* const queries[] = {
        "SELECT k, v, d FROM n ORDER BY k DESC",
        "SELECT k, v FROM n ORDER BY v LIMIT 500 OFFSET 3;  ",
        "SELECT a.k, b.v FROM n a JOIN n b ON b.k = 701 - a.k WHERE a.k > :low ORDER BY a.k -- last line",
        "SELECT k % 7 AS g, count(*) AS c, max(v) FROM n GROUP BY g ORDER BY c DESC, g",
        "SELECT k FROM n WHERE k <= 300 UNION ALL SELECT k FROM n WHERE k > 600 ORDER BY 1 DESC",
        "UPDATE n SET v = v WHERE k <= 400 RETURNING k, v",
        "EXPLAIN SELECT k, v FROM n WHERE v > 'v5' ORDER BY d",
        "SELECT k FROM n WHERE k < 0",
    };
    for (const char* sql : queries) calvane_test::ExpectSameRowsOf(query, sql);
    // Read without mapping the file, the same.
    query.SetMmapSize(0);
    calvane_test::ExpectSameRowsOf(query, queries[0]);
}

TEST_F(SQLiteFile, TheListTakesItsOptionsFromTheFile) {
    // The NULL row must appear as an option with an empty value, and the '&' in the third row must
    // be escaped as &#38;.
    Exec("CREATE TABLE cat (name VARCHAR(20)); INSERT INTO cat VALUES ('Tea'), (NULL), ('Tom & Jerry')");
    query.SetSQL("SELECT name FROM cat ORDER BY rowid");
    query.Open();
    TDataSource source(nullptr);
    source.SetDataSet(&query);
    THttpDBSelect list(nullptr);
    list.SetName("Cat");
    list.SetDataSource(&source);
    // The field is given as "NAME" for the column name, and the selection "tea" still marks "Tea"
    // as selected.
    list.SetDataField("NAME");
    list.SetSelection("tea");
    testing::TMemoryEngine engine;
    list.Put();
    EXPECT_EQ(engine.Out, "<SELECT NAME=\"Cat\">\r\n<OPTION VALUE=\"Tea\" SELECTED>Tea</OPTION>\r\n"
                          "<OPTION VALUE=\"\"></OPTION>\r\n"
                          "<OPTION VALUE=\"Tom &#38; Jerry\">Tom &#38; Jerry</OPTION>\r\n</SELECT>\r\n");
}

TEST_F(SQLiteFile, ARelativeNameIsTakenFromTheProgramsDirectory) {
    // With the program's path set to dir/prog, the relative name "rel.db" must create its file in
    // dir.
    SetExeOrDllPath(dir / "prog");
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName("rel.db");
    q.SetSQL("CREATE TABLE x (a INTEGER)");
    q.ExecSQL();
    // The path is cleared again before the check, so later code does not resolve names against
    // dir.
    SetExeOrDllPath("");
    EXPECT_FALSE(calvane_test::TempDir::Read(dir / "rel.db").empty());
}

// A form file places the query, binds the grid to it by name, and opens it
// once the form is loaded.
TEST_F(SQLiteFile, AFormFilePlacesAndOpensTheQuery) {
    Exec("CREATE TABLE f (a INTEGER); INSERT INTO f VALUES (7)");
    // Both calls run before the form text is read, and that text names TSQLiteQuery and
    // THttpDBGrid as the classes to create.
    SQLiteDB::Register();
    HDBUtilsUnit::Initialization();
    TForm form(nullptr);
    // Grid comes before Q in the list but refers to it by the name "Q". Active true opens the
    // query once loading ends.
    ReadFormText(form, R"({"components": [
        {"class": "THttpDBGrid", "name": "Grid", "properties": {"DataSet": "Q", "Header": {"Visible": false}}},
        {"class": "TSQLiteQuery", "name": "Q", "properties": {"DatabaseName": ")" + (dir / "test.db") +
                           R"(", "SQL": "SELECT a FROM f", "Active": true}}]})",
                 "form.json");
    auto* q = static_cast<TSQLiteQuery*>(form.FindComponent("Q"));
    ASSERT_TRUE(q->Active());
    testing::TMemoryEngine engine;
    static_cast<THttpDBGrid*>(form.FindComponent("Grid"))->Put();
    // The header is hidden, so the table holds only the single row, 7.
    EXPECT_EQ(engine.Out, "<TABLE BORDER=1>\r\n<TR><TD ALIGN=RIGHT>7</TD></TR>\r\n</TABLE>\r\n");
}

}  // namespace
}  // namespace calvane
