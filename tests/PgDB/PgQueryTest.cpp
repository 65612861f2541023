// The PostgreSQL dataset against a real server that the test starts, with
// the grid and the list writing the same lines as for the other datasets.
#include <gtest/gtest.h>

#include <memory>

#include <calvane/HDBUtils/HDBUtils.h>
#include <calvane/PgDB/PgDB.h>
#include <libpq-fe.h>

#include "DB/GridRows.h"
#include "DB/SameRows.h"
#include "HUtils/TestEngine.h"
#include "PgDB/PgServer.h"

namespace calvane {
namespace {

using calvane_test::Cell;

// Each distinct name gets one number in order of first use, and names match without regard to
// case: ":b" and ":B" both become $1, and the list keeps the first spelling seen, "A". The cast
// "::int", the quoted ':a' and the text after "--" stay unchanged.
TEST(PgPlaceholders, NumberDistinctNamesInOrder) {
    std::vector<std::string> names;
    EXPECT_EQ(PgPlaceholders("SELECT :b, x::int, ':a' FROM t WHERE a = :A OR b = :B -- :c", names),
              "SELECT $1, x::int, ':a' FROM t WHERE a = $2 OR b = $1 -- :c");
    EXPECT_EQ(names, (std::vector<std::string>{"b", "A"}));
}

// The modifier carries PostgreSQL's four extra bytes. VARCHAR mod 44 gives 44 - 4 = 40, and CHAR
// mod 5 gives 1. For NUMERIC, (8 << 16) + 2 + 4 holds precision 8 and scale 2, and the size is the
// precision, 8. Types without a length report 0.
TEST(PgFieldType, FromTheTypeAndItsModifier) {
    const struct {
        unsigned Oid;
        int Mod;
        TFieldType Type;
        int32_t Size;
    } cases[] = {{1043, 44, ftString, 40}, {1042, 5, ftString, 1}, {21, -1, ftSmallint, 0}, {23, -1, ftInteger, 0},
                 {20, -1, ftInteger, 0},   {16, -1, ftBoolean, 0}, {701, -1, ftFloat, 0},   {790, -1, ftCurrency, 0},
                 {1700, (8 << 16) + 2 + 4, ftBCD, 8}, {1082, -1, ftDate, 0}, {1083, -1, ftTime, 0},
                 {1114, -1, ftDateTime, 0}, {17, -1, ftBlob, 0}, {25, -1, ftMemo, 0}, {114, -1, ftString, 0}};
    for (const auto& c : cases) {
        // Starting at -1 shows that PgFieldType writes the size in every case, including those
        // where it is 0.
        int32_t size = -1;
        EXPECT_EQ(PgFieldType(c.Oid, c.Mod, size), c.Type) << c.Oid;
        EXPECT_EQ(size, c.Size) << c.Oid;
    }
}

class PgServerTest : public ::testing::Test {
protected:
    // One server serves the whole suite, so each test drops and recreates the tables it uses
    // instead of relying on an empty database.
    static void SetUpTestSuite() { server = new calvane_test::PgServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // Without a server the test is skipped with the server's reason, except in CI, where the
        // test fails instead.
        if (!server->Running()) {
            if (calvane_test::InCi()) FAIL() << server->Error();
            GTEST_SKIP() << server->Error();
        }
        // The component name becomes the prefix of error messages, as the checks on "Query: ..."
        // expect.
        query.SetName("Query");
        query.SetConnectionString(server->ConnectionString());
    }
    // One call may hold several statements separated by semicolons; none of them return rows.
    void Exec(const std::string& Sql) {
        query.SetSQL(Sql);
        query.ExecSQL();
    }
    static calvane_test::PgServer* server;
    TPgQuery query{nullptr};
};

calvane_test::PgServer* PgServerTest::server = nullptr;

TEST_F(PgServerTest, EveryFieldTypeInTheGrid) {
    // The second row sets only id, so every other column of that row is NULL.
    Exec("DROP TABLE IF EXISTS t;"
         "CREATE TABLE t (s VARCHAR(12), si SMALLINT, i INTEGER, b BOOLEAN, f DOUBLE PRECISION, c MONEY,"
         " n NUMERIC(8,2), d DATE, tm TIME, dt TIMESTAMP, id SERIAL, bl BYTEA, m TEXT);"
         "INSERT INTO t VALUES ('a<b', 3, -7, true, 2.5, 12.5, 1234.5, '2026-12-13', '14:30:00',"
         " '2026-12-13 14:30:05', DEFAULT, '\\xff', 'memo');"
         "INSERT INTO t (id) VALUES (2);");
    query.SetSQL("SELECT * FROM t ORDER BY id");
    query.Open();
    // The SERIAL column reads as ftAutoInc, not ftInteger.
    const TFieldType types[] = {ftString,   ftSmallint, ftInteger, ftBoolean, ftFloat,   ftCurrency, ftBCD,
                                ftDate,     ftTime,     ftDateTime, ftAutoInc, ftBlob,   ftMemo};
    ASSERT_EQ(query.FieldCount(), 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(query.Fields(i)->DataType(), types[i]) << query.Fields(i)->FieldName();
    // The display width comes from VARCHAR(12).
    EXPECT_EQ(query.FieldByName("s")->DisplayWidth(), 12);
    // The bytea literal '\xff' comes back as that single byte.
    EXPECT_EQ(query.FieldByName("bl")->AsString(), "\xff");

    // '<' is written as "&#60;", and NUMERIC(8,2) shows its scale, so 1234.5 appears as "1234.50".
    const std::vector<Cell> plain = {
        {"s", false, "a&#60;b"},  {"si", true, "3"},     {"i", true, "-7"},
        {"b", false, "True"},     {"f", true, "2.5"},    {"c", true, "12.5"},
        {"n", true, "1234.50"},   {"d", false, "2026-12-13"}, {"tm", false, "14:30:00"},
        {"dt", false, "2026-12-13 14:30:05"}, {"id", true, "1"}, {"bl", false, ""},
        {"m", false, "memo"}};
    testing::TMemoryEngine engine;
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(&query);
    grid.Put();
    // The second row is empty except for id, which the SERIAL column set to 2.
    std::vector<Cell> second = calvane_test::Emptied(plain);
    second[10].Text = "2";
    EXPECT_EQ(engine.Out, "<TABLE BORDER=1>\r\n" + calvane_test::HeaderLine(plain) + calvane_test::RowLine(plain) +
                              calvane_test::RowLine(second) + "</TABLE>\r\n");

    // Display formats change only the text: "0.00" turns 12.5 into 12.50, "#,##0.0" turns 1234.5
    // into 1,234.5, "dd/mm/yyyy" gives 13/12/2026, and "hh:nn" cuts the timestamp to 14:30.
    query.FieldByName("c")->SetDisplayFormat("0.00");
    query.FieldByName("n")->SetDisplayFormat("#,##0.0");
    query.FieldByName("d")->SetDisplayFormat("dd/mm/yyyy");
    query.FieldByName("dt")->SetDisplayFormat("hh:nn");
    engine.Out.clear();
    // With the header hidden and at most one row, only the first record is written.
    grid.Header().SetVisible(false);
    grid.Content().SetMaxRows(1);
    grid.Put();
    std::vector<Cell> formatted = plain;
    formatted[5].Text = "12.50";
    formatted[6].Text = "1,234.5";
    formatted[7].Text = "13/12/2026";
    formatted[9].Text = "14:30";
    EXPECT_EQ(engine.Out, "<TABLE BORDER=1>\r\n" + calvane_test::RowLine(formatted) + "</TABLE>\r\n");
}

TEST_F(PgServerTest, PagingAndTheListOverTcp) {
    // The same checks run over TCP instead of the default connection.
    query.SetConnectionString(server->TcpConnectionString());
    query.SetSQL("SELECT k, 'v' || k AS v FROM generate_series(1, 1000) AS k WHERE k > :above ORDER BY k");
    query.ParamByName("above").SetAsInteger(0);
    query.Open();
    // The value v3 is not among the options listed later, and the expected list marks no option.
    testing::TMemoryEngine engine("List=v3");
    THttpDBGrid grid(nullptr);
    grid.SetDataSet(&query);
    grid.Header().SetVisible(false);
    grid.Style().SetBorder(false);
    // With record numbers on and a start row of 999, only rows 999 and 1000 of the 1000 are
    // written. The first cell is the record number and the second is k.
    grid.Content().SetRecordNumber(true);
    grid.Content().SetStartRow(999);
    grid.Put();
    EXPECT_EQ(engine.Out, "<TABLE>\r\n"
                          "<TR><TD ALIGN=RIGHT>999</TD><TD ALIGN=RIGHT>999</TD><TD ALIGN=LEFT>v999</TD></TR>\r\n"
                          "<TR><TD ALIGN=RIGHT>1000</TD><TD ALIGN=RIGHT>1000</TD><TD ALIGN=LEFT>v1000</TD></TR>\r\n"
                          "</TABLE>\r\n");
    // Writing the grid leaves the dataset on its first record.
    EXPECT_EQ(query.RecNo(), 1);

    // Closing and reopening binds the new value, so only k 998 to 1000 remain.
    query.Close();
    query.ParamByName("above").SetAsInteger(997);
    query.Open();
    TDataSource source(nullptr);
    source.SetDataSet(&query);
    THttpDBSelect list(nullptr);
    list.SetName("List");
    list.SetDataSource(&source);
    // "V" finds the column "v" regardless of letter case.
    list.SetDataField("V");
    list.SetAutoRemember(true);
    engine.Out.clear();
    list.Put();
    EXPECT_EQ(engine.Out, "<SELECT NAME=\"List\">\r\n<OPTION VALUE=\"v998\">v998</OPTION>\r\n"
                          "<OPTION VALUE=\"v999\">v999</OPTION>\r\n<OPTION VALUE=\"v1000\">v1000</OPTION>\r\n"
                          "</SELECT>\r\n");
}

TEST_F(PgServerTest, ParametersAreBoundAndErrorsNameTheQuery) {
    Exec("DROP TABLE IF EXISTS p; CREATE TABLE p (name TEXT, qty INTEGER, price DOUBLE PRECISION)");
    query.SetSQL("INSERT INTO p VALUES (:name, :qty, :price)");
    // The quote and the semicolon are stored as plain text. The read-back below and the table that
    // is still there prove that the text was bound, not spliced into the SQL.
    query.ParamByName("name").SetAsString("x'); DROP TABLE p; --");
    query.ParamByName("qty").SetAsInteger(3);
    query.ParamByName("price").SetAsFloat(0.1);
    EXPECT_EQ(query.ExecSQL(), 1);
    // A cleared parameter inserts NULL. Ascending ORDER BY puts NULL last, so Next reaches that
    // row.
    query.ParamByName("name").Clear();
    EXPECT_EQ(query.ExecSQL(), 1);
    query.SetSQL("SELECT name, price FROM p WHERE qty = :qty ORDER BY name");
    query.Open();
    EXPECT_EQ(query.FieldByName("name")->AsString(), "x'); DROP TABLE p; --");
    EXPECT_DOUBLE_EQ(query.FieldByName("price")->AsFloat(), 0.1);
    query.Next();
    EXPECT_TRUE(query.FieldByName("name")->IsNull());

    // The error text is the component name, then "SQL error: ", then the server's own message.
    // rfind at position 0 checks that prefix.
    query.SetSQL("SELECT nonsense FROM nowhere");
    try {
        query.Open();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Query: SQL error: ERROR:  relation \"nowhere\" does not exist", 0), 0u)
            << e.what();
    }
    TPgQuery nowhere(nullptr);
    nowhere.SetName("Nowhere");
    // The socket directory does not exist, and connect_timeout limits the wait to 2 seconds.
    nowhere.SetConnectionString("host=/nonexistent port=1 connect_timeout=2");
    nowhere.SetSQL("SELECT 1");
    EXPECT_THROW(nowhere.Open(), Exception);
}

// Queries run in a cursor that fetches FetchSize rows at a time and moves
// on the server to distant records; other statements, and FetchSize 0,
// fetch the whole result. Every page agrees with the rows read in order.
TEST_F(PgServerTest, EveryPageAgreesWithTheRowsReadInOrder) {
    // v = 'v' || (x * 37 % 701), so ordering by v differs from ordering by k.
    Exec("DROP TABLE IF EXISTS n; CREATE TABLE n (k INTEGER PRIMARY KEY, v VARCHAR(10), d DATE);"
         "INSERT INTO n SELECT x, 'v' || (x * 37 % 701), DATE '2026-01-01' + x FROM generate_series(1, 700) AS x;");
    // The list covers padding, a trailing semicolon, parentheses, a leading comment, a parameter,
    // a CTE, VALUES, UPDATE ... RETURNING, a data-modifying CTE and an empty result.
    const char* const queries[] = {
        "SELECT k, v, d FROM n ORDER BY k DESC",
        "  (SELECT k, v FROM n ORDER BY v, k LIMIT 500 OFFSET 3);  ",
        "-- the pairs\nSELECT a.k, b.v FROM n a JOIN n b ON b.k = 701 - a.k WHERE a.k > :low ORDER BY a.k",
        "WITH g AS (SELECT k % 7 AS g, count(*) AS c FROM n GROUP BY 1) SELECT * FROM g ORDER BY c DESC, g",
        "VALUES (1, 'a'), (2, 'b'), (3, NULL)",
        "UPDATE n SET v = v WHERE k <= 400 RETURNING k, v",
        "WITH u AS (UPDATE n SET v = v WHERE k <= 300 RETURNING k) SELECT k FROM u ORDER BY k",
        "SELECT k FROM n WHERE k < 0",
    };
    // A size of 7 does not divide the 700 rows, so the last page is partial; 0 fetches everything
    // at once.
    for (int32_t fetch : {100, 7, 0}) {
        query.SetFetchSize(fetch);
        SCOPED_TRACE("FetchSize " + std::to_string(fetch));
        for (const char* sql : queries) calvane_test::ExpectSameRowsOf(query, sql);
    }
    // The RETURNING rows come in the order the server updates them: checked
    // above against themselves, so only the statement's kind matters there.
    EXPECT_EQ(PQtransactionStatus(query.Handle()), PQTRANS_IDLE);
}

// A cursor begins a transaction only when the application has none open,
// and ends only its own.
TEST_F(PgServerTest, TheCursorKeepsTheApplicationsTransaction) {
    // With no application transaction open, opening starts one and closing ends it.
    query.SetSQL("SELECT k FROM generate_series(1, 10) AS k");
    query.Open();
    EXPECT_EQ(PQtransactionStatus(query.Handle()), PQTRANS_INTRANS);
    query.Close();
    EXPECT_EQ(PQtransactionStatus(query.Handle()), PQTRANS_IDLE);
    // The application's BEGIN is kept: Last moves to the end, and Close leaves the transaction
    // open.
    Exec("BEGIN");
    query.SetSQL("SELECT k FROM generate_series(1, 10) AS k");
    query.Open();
    query.Last();
    EXPECT_EQ(query.FieldByName("k")->AsInteger(), 10);
    query.Close();
    EXPECT_EQ(PQtransactionStatus(query.Handle()), PQTRANS_INTRANS);
    // Queries that cannot be a scrollable cursor fetch their whole result
    // and leave the application's transaction usable.
    Exec("CREATE TEMP TABLE w (k INTEGER); INSERT INTO w SELECT generate_series(1, 10);");
    // FOR UPDATE and a data-modifying CTE cannot be scrollable cursors.
    for (const char* sql : {"SELECT k FROM w ORDER BY k FOR UPDATE",
                            "WITH u AS (UPDATE w SET k = k WHERE k <= 3 RETURNING k) SELECT k FROM u ORDER BY k"}) {
        SCOPED_TRACE(sql);
        query.SetSQL(sql);
        query.Open();
        query.Last();
        // The last row is 10 for the first query and 3 for the CTE, which returns only k <= 3.
        EXPECT_GE(query.FieldByName("k")->AsInteger(), 3);
        query.Close();
        EXPECT_EQ(PQtransactionStatus(query.Handle()), PQTRANS_INTRANS);
    }
    // Rolling back also removes the temp table w, which was created inside this transaction.
    Exec("ROLLBACK");
}

// SERIAL, BIGSERIAL and identity columns are auto-increment fields; other
// integers, also with a default or computed from one, are not.
TEST_F(PgServerTest, SerialAndIdentityColumnsAreAutoIncrement) {
    // Only f is given, so each serial and identity column starts at 1 and e takes its default.
    Exec("DROP TABLE IF EXISTS s; CREATE TABLE s (a SERIAL, b BIGSERIAL, c INTEGER GENERATED ALWAYS AS IDENTITY,"
         " d SMALLSERIAL, e INTEGER DEFAULT 5, f BIGINT); INSERT INTO s (f) VALUES (7);");
    query.SetSQL("SELECT a, b, c, d, e, f, a + 1 AS g FROM s");
    query.Open();
    // A default of 5, BIGINT, and an expression over a serial column all read as ftInteger.
    const TFieldType types[] = {ftAutoInc, ftAutoInc, ftAutoInc, ftAutoInc, ftInteger, ftInteger, ftInteger};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(query.Fields(i)->DataType(), types[i]) << query.Fields(i)->FieldName();
    EXPECT_EQ(query.FieldByName("b")->AsString(), "1");
    // BIGSERIAL aligns to the right like other numbers.
    EXPECT_EQ(query.FieldByName("b")->Alignment(), taRightJustify);
}

// Money is read in the server's monetary format, whatever its separators.
TEST(PgMoneyValue, EveryDigitCountsAndTheSignIsFound) {
    struct Case {
        const char* Text;
        int Digits;
        double Value;
    };
    // Parentheses or a minus sign make the value negative. The separator that marks the fraction
    // is found from the digit count: with 0 digits, "1,235" is 1235, and in "Fr. 3'000.125" the
    // dot after "Fr" does not count. The largest case is 2^63-1 cents.
    const Case cases[] = {
        {"$1,234.50", 2, 1234.5},        {"-$1,234.50", 2, -1234.5},   {"($0.01)", 2, -0.01},
        {"1.234,56 \xe2\x82\xac", 2, 1234.56}, {"-1 234,56 EUR", 2, -1234.56}, {"JPY 1,235", 0, 1235},
        {"$92,233,720,368,547,758.07", 2, 92233720368547758.07},  {"Fr. 3'000.125", 3, 3000.125},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(PgMoneyValue(c.Text, c.Digits), c.Value) << c.Text;
}

// In monetary formats with a decimal comma and with no fraction at all, on
// a server of its own that has these locales.
TEST(PgMoney, InTheServersFormat) {
    // This server is started with extra locales that the shared one does not have.
    calvane_test::PgServer server({"de_DE.UTF-8", "ja_JP.UTF-8"});
    if (!server.Running()) {
        if (calvane_test::InCi()) FAIL() << server.Error();
        GTEST_SKIP() << server.Error();
    }
    TPgQuery query(nullptr);
    query.SetName("Query");
    query.SetConnectionString(server.ConnectionString());
    const auto Exec = [&](const std::string& Sql) {
        query.SetSQL(Sql);
        query.ExecSQL();
    };
    struct Case {
        const char* Locale;
        const char* Values;
        double First, Second;
    };
    // ja_JP money has no fraction digits, so these values are whole.
    const Case cases[] = {
        {"C", "1234567.89, -0.5", 1234567.89, -0.5},
        {"de_DE.UTF-8", "1234567.89, -0.5", 1234567.89, -0.5},
        {"ja_JP.UTF-8", "1234567, -12", 1234567, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Locale);
        // lc_monetary is set in the session before the values are inserted and read. A NULL row
        // follows the two values.
        Exec(std::string("SET lc_monetary TO '") + c.Locale + "'; DROP TABLE IF EXISTS m; CREATE TABLE m (c MONEY);"
             " INSERT INTO m SELECT v::numeric FROM unnest(ARRAY[" + c.Values + "]) AS v; INSERT INTO m VALUES (NULL)");
        query.SetSQL("SELECT c, c::text AS shown FROM m");
        query.Open();
        // The server's text form is kept for the failure messages and for the separator check.
        const std::string shown = query.FieldByName("shown")->AsString();
        EXPECT_DOUBLE_EQ(query.FieldByName("c")->AsFloat(), c.First) << shown;
        query.Next();
        EXPECT_DOUBLE_EQ(query.FieldByName("c")->AsFloat(), c.Second) << query.FieldByName("shown")->AsString();
        query.Next();
        EXPECT_TRUE(query.FieldByName("c")->IsNull());
        query.Close();
        // The locale's own separators were in the text.
        if (std::string(c.Locale) == "de_DE.UTF-8") {
            // German format uses a decimal comma, so 1234567.89 shows "567,89".
            EXPECT_NE(shown.find("567,89"), std::string::npos) << shown;
        }
    }
}

// PostgreSQL text cannot hold NUL: a text with one is refused for a text
// parameter and sent as bytes for a bytea parameter.
TEST_F(PgServerTest, ANulByteGoesIntoByteaOnly) {
    Exec("DROP TABLE IF EXISTS b; CREATE TABLE b (t TEXT, bin BYTEA)");
    const std::string nul("a\0b", 3);
    query.SetSQL("INSERT INTO b VALUES (:t, :bin)");
    query.ParamByName("t").SetAsString("plain");
    // A bytea parameter accepts the NUL byte.
    query.ParamByName("bin").SetAsString(nul);
    EXPECT_EQ(query.ExecSQL(), 1);
    // The same bytes in the text parameter are refused. The message names the component and the
    // parameter.
    query.ParamByName("t").SetAsString(nul);
    try {
        query.ExecSQL();
        FAIL() << "a NUL byte went into text";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Query: Parameter 't' holds a NUL byte, which PostgreSQL text cannot store (only a bytea "
                     "parameter can)");
    }
    query.SetSQL("SELECT t, bin FROM b WHERE bin = :bin");
    // The bytea comparison matches the stored bytes exactly. A RecordCount of 1 shows that the
    // refused insert added no row.
    query.ParamByName("bin").SetAsString(nul);
    query.Open();
    EXPECT_EQ(query.FieldByName("t")->AsString(), "plain");
    EXPECT_EQ(query.FieldByName("bin")->AsString(), nul);
    EXPECT_EQ(query.RecordCount(), 1);
}

}  // namespace
}  // namespace calvane
