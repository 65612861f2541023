// The in-memory dataset's columns and rows declared as text, in code and
// in form files.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <calvane/DB/DB.h>
#include <calvane/HDBUtils/HDBUtils.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

// Copies the literals into a TStringList in the order given; the tests use it for column
// declarations and record lines.
TStringList Lines(std::initializer_list<const char*> L) {
    TStringList out;
    for (const char* s : L) out.Add(s);
    return out;
}

// The file gives the rows before the columns; the grid writes them once
// the form is loaded and the dataset opened.
TEST(MemDataSetForm, AFormFileDeclaresColumnsAndRows) {
    HDBUtilsUnit::Initialization();
    TForm form(nullptr);
    // Record lines split at commas, and spaces around unquoted values are dropped: "1, Tea, 2.5"
    // gives 1, Tea and 2.5. A doubled quote inside quotes is one quote, so "Cups, ""blue""" reads
    // as Cups, "blue". An empty value is null, and a line with fewer values than columns ("3,""")
    // leaves the rest null. "0" is a false ftBoolean.
    ReadFormText(form, R"json({"components": [
        {"class": "THttpDBGrid", "name": "Grid", "properties": {"DataSet": "Rows", "Style": {"Border": false}}},
        {"class": "TMemDataSet", "name": "Rows", "properties": {
            "Active": true,
            "Records": ["1, Tea, 2.5, 2026-12-13, True", "2,\"Cups, \"\"blue\"\"\",,,0", "3,\"\""],
            "FieldDefs": ["ID=ftAutoInc", "NAME=ftString(20)", "PRICE=ftCurrency", "ADDED=ftDate", "SALE=ftBoolean"]}}]})json",
                 "shop.json");
    auto* rows = static_cast<TMemDataSet*>(form.FindComponent("Rows"));
    ASSERT_TRUE(rows->Active());
    // The size in parentheses of ftString(20) becomes the field's display width.
    EXPECT_EQ(rows->FieldByName("NAME")->DisplayWidth(), 20);
    // The cursor stands on the first record after loading, so these values come from the line "1,
    // Tea, 2.5, ...".
    EXPECT_DOUBLE_EQ(rows->FieldByName("PRICE")->AsFloat(), 2.5);
    EXPECT_DOUBLE_EQ(rows->FieldByName("ADDED")->AsDateTime(), EncodeDate(2026, 12, 13));
    // Put writes the grid's table into engine.Out, so the engine is made before the call.
    testing::TMemoryEngine engine;
    static_cast<THttpDBGrid*>(form.FindComponent("Grid"))->Put();
    // Numeric columns (ID, PRICE) are right-aligned and the others left-aligned. Quotes in text
    // come out as &#34;. Null cells are empty, so record 3's SALE is blank rather than False.
    EXPECT_EQ(engine.Out,
              "<TABLE>\r\n<TR><TH>ID</TH><TH>NAME</TH><TH>PRICE</TH><TH>ADDED</TH><TH>SALE</TH></TR>\r\n"
              "<TR><TD ALIGN=RIGHT>1</TD><TD ALIGN=LEFT>Tea</TD><TD ALIGN=RIGHT>2.5</TD>"
              "<TD ALIGN=LEFT>2026-12-13</TD><TD ALIGN=LEFT>True</TD></TR>\r\n"
              "<TR><TD ALIGN=RIGHT>2</TD><TD ALIGN=LEFT>Cups, &#34;blue&#34;</TD><TD ALIGN=RIGHT></TD>"
              "<TD ALIGN=LEFT></TD><TD ALIGN=LEFT>False</TD></TR>\r\n"
              "<TR><TD ALIGN=RIGHT>3</TD><TD ALIGN=LEFT></TD><TD ALIGN=RIGHT></TD>"
              "<TD ALIGN=LEFT></TD><TD ALIGN=LEFT></TD></TR>\r\n"
              "</TABLE>\r\n");
    rows->First();
    // The cursor is now on record 3, which gives only ID and a quoted empty NAME.
    rows->MoveBy(2);
    EXPECT_FALSE(rows->FieldByName("NAME")->IsNull());  // "" is the empty text
    EXPECT_TRUE(rows->FieldByName("PRICE")->IsNull());  // nothing is null
}

// Rows built in code are written as lines that read back to the same
// values; a form written from them reads back to the same rows.
TEST(MemDataSetForm, RowsWrittenReadBackTheSame) {
    TForm form(nullptr);
    form.SetName("Form");
    // Owned by the form, so WriteFormText later writes it as one of the form's components.
    auto* rows = new TMemDataSet(&form);
    rows->SetName("Rows");
    rows->SetFieldDefs(Lines({"N=ftInteger", "T=ftMemo", "F=ftFloat", "B=ftBoolean", "D=ftDateTime",
                              "TM=ftTime", "BCD=ftBCD(8)"}));
    // Values go in column order. The ftBCD value is given as text, and its trailing zero survives
    // in the written line.
    rows->AppendRecord({7, "plain", 0.1, true, EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 5, 0),
                        EncodeTime(23, 59, 58, 0), "1234.50"});
    // A default TFieldValue is null and is written as nothing between commas.
    rows->AppendRecord({-1, "a,b \"c\"", -2.5e-7, false, TFieldValue(), TFieldValue(), TFieldValue()});
    // An empty text is written as "" so that it reads back as a value, not as null. Floats are
    // written in the shortest form that reads back to the same double: 0.1 stays 0.1, 0.1 + 0.2
    // needs 0.30000000000000004, and -2.5e-7 becomes -2.5e-07.
    rows->AppendRecord({TFieldValue(), "", 0.1 + 0.2, TFieldValue(), TFieldValue(), TFieldValue(), "-0.5"});
    // Text with leading or trailing spaces is quoted, since unquoted spaces are dropped on
    // reading.
    rows->AppendRecord({TFieldValue(), " padded ", TFieldValue(), TFieldValue(), TFieldValue(), TFieldValue(),
                        TFieldValue()});
    // Booleans are written as True and False, date-times as 2026-01-02 03:04:05 and times as
    // 23:59:58.
    const std::vector<std::string> lines = {"7,plain,0.1,True,2026-01-02 03:04:05,23:59:58,1234.50",
                                            "-1,\"a,b \"\"c\"\"\",-2.5e-07,False,,,",
                                            ",\"\",0.30000000000000004,,,,-0.5",
                                            ",\" padded \",,,,,"};
    EXPECT_EQ(rows->Records().ToVector(), lines);
    EXPECT_EQ(rows->FieldDefs().ToVector(),
              (std::vector<std::string>{"N=ftInteger", "T=ftMemo", "F=ftFloat", "B=ftBoolean", "D=ftDateTime",
                                        "TM=ftTime", "BCD=ftBCD(8)"}));

    TForm again(nullptr);
    HDBUtilsUnit::Initialization();
    ReadFormText(again, WriteFormText(form), "written.json");
    auto* read = static_cast<TMemDataSet*>(again.FindComponent("Rows"));
    // The read dataset holds the same lines as the written one before it is opened.
    EXPECT_EQ(read->Records().ToVector(), lines);
    read->Open();
    EXPECT_DOUBLE_EQ(read->FieldByName("F")->AsFloat(), 0.1);
    EXPECT_EQ(read->FieldByName("T")->AsString(), "plain");
    read->Next();
    EXPECT_EQ(read->FieldByName("T")->AsString(), "a,b \"c\"");
    read->Next();
    // Exact equality here checks that the longest written float came back bit for bit.
    EXPECT_EQ(read->FieldByName("F")->AsFloat(), 0.1 + 0.2);
}

// Random texts of the characters that quoting is about, numbers and nulls
// come back the same through the record lines.
TEST(MemDataSetForm, RandomRowsComeBackThroughTheirLines) {
    // A fixed seed makes the 300 rows the same on every run, so a failing row can be reproduced.
    std::mt19937 random(20261213);
    // Comma, quote, space, tab, CR and LF are the characters that force or complicate quoting; 'a'
    // and 'x' are plain.
    const std::string chars = "a,\" \t\r\nx";
    TMemDataSet rows(nullptr);
    rows.SetFieldDefs(Lines({"T=ftString", "F=ftFloat", "N=ftInteger"}));
    std::vector<std::vector<TFieldValue>> made;
    for (int r = 0; r < 300; ++r) {
        std::vector<TFieldValue> row(3);
        // Four times in five a value is made; otherwise the column stays a default, null
        // TFieldValue.
        if (random() % 5) {
            std::string t;
            // Lengths run from 0 to 5, so empty but non-null texts also pass through.
            for (size_t n = random() % 6; n > 0; --n) t += chars[random() % chars.size()];
            row[0] = TFieldValue(t);
        }
        // A signed 32-bit integer (random() minus 2^31) scaled by 2^-40 to 2^39 is an exact
        // double, giving negatives, zero and a wide range of exponents.
        if (random() % 5) row[1] = TFieldValue(std::ldexp(double(int64_t(random()) - (int64_t(1) << 31)), int(random() % 80) - 40));
        if (random() % 5) row[2] = TFieldValue(int64_t(uint64_t(random()) << 32 | uint64_t(random())));  // any 64-bit value
        rows.AppendRecord(row);
        made.push_back(row);
    }
    TMemDataSet again(nullptr);
    // The second dataset gets only the declarations and record lines, so every value passes
    // through text.
    again.SetFieldDefs(rows.FieldDefs());
    again.SetRecords(rows.Records());
    again.Open();
    for (const auto& row : made) {
        for (int c = 0; c < 3; ++c) {
            const TFieldValue& v = again.CurrentValue(c);
            // A kind mismatch stops the test, and the record number is reported with it. Text, Int
            // and Float are then compared for every column.
            ASSERT_EQ(v.Kind, row[size_t(c)].Kind) << again.RecNo();
            EXPECT_EQ(v.Text, row[size_t(c)].Text);
            EXPECT_EQ(v.Int, row[size_t(c)].Int);
            EXPECT_EQ(v.Float, row[size_t(c)].Float);
        }
        again.Next();
    }
    // Eof after the 300 steps shows that the lines made exactly 300 records.
    EXPECT_TRUE(again.Eof());
}

// Declarations and values that do not fit are refused with the record
// and column named.
TEST(MemDataSetForm, WhatDoesNotFitIsRefused) {
    struct Case {
        std::vector<const char*> Defs, Records;
        const char* Message;
    };
    // Messages start with the dataset's name and count records from 1. "1,5" is two values,
    // because the comma always separates values. Dates must be year-month-day. A closing quote
    // must be followed by a comma or the end of the line.
    const Case cases[] = {
        {{"N"}, {}, "Rows: 'N' is no column declaration (NAME=ftType or NAME=ftType(Size))"},
        {{"N=ftNumber"}, {}, "Rows: 'N=ftNumber' is no column declaration (NAME=ftType or NAME=ftType(Size))"},
        {{"S=ftString(x)"}, {}, "Rows: 'S=ftString(x)' is no column declaration (NAME=ftType or NAME=ftType(Size))"},
        {{"=ftString"}, {}, "Rows: '=ftString' is no column declaration (NAME=ftType or NAME=ftType(Size))"},
        {{"N=ftInteger"}, {"1", "x"}, "Rows: Record 2, column N: 'x' is no value of type ftInteger"},
        {{"N=ftInteger"}, {"1.5"}, "Rows: Record 1, column N: '1.5' is no value of type ftInteger"},
        {{"F=ftFloat"}, {"1,5"}, "Rows: Record 1 has 2 values for 1 columns"},
        {{"D=ftDate"}, {"13.12.2026"}, "Rows: Record 1, column D: '13.12.2026' is no value of type ftDate"},
        {{"B=ftBoolean"}, {"yes"}, "Rows: Record 1, column B: 'yes' is no value of type ftBoolean"},
        {{"S=ftString"}, {"\"open"}, "Rows: Record 1: a quoted value is not closed where it should be"},
        {{"S=ftString"}, {"\"a\"b"}, "Rows: Record 1: a quoted value is not closed where it should be"},
    };
    for (const Case& c : cases) {
        TMemDataSet rows(nullptr);
        rows.SetName("Rows");
        try {
            TStringList defs, records;
            for (const char* d : c.Defs) defs.Add(d);
            for (const char* r : c.Records) records.Add(r);
            // Declaration cases throw here, before SetRecords is reached.
            rows.SetFieldDefs(defs);
            rows.SetRecords(records);
            ADD_FAILURE() << "accepted: " << c.Message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    TMemDataSet open(nullptr);
    open.SetName("Open");
    open.AddFieldDef("N", ftInteger);
    open.Open();
    // Declarations are refused while the dataset is open, but record lines are taken: they replace
    // the rows and leave the cursor on the first.
    EXPECT_THROW(open.SetFieldDefs(Lines({"M=ftString"})), Exception);
    open.SetRecords(Lines({"5", "6"}));
    EXPECT_EQ(open.RecordCount(), 2);
    EXPECT_EQ(open.FieldByName("N")->AsInteger(), 5);
}

}  // namespace
}  // namespace calvane
