// Navigation, bookmarks and fields of the abstract dataset, through the
// in-memory dataset.
#include <gtest/gtest.h>

#include <calvane/DB/DB.h>

namespace calvane {
namespace {

// Field definitions must exist before records are appended, and Open comes last. Record i stores
// the value i. "Rows" is the name that error messages are prefixed with.
void Fill(TMemDataSet& ds, int Count) {
    ds.SetName("Rows");
    ds.AddFieldDef("N", ftInteger);
    for (int i = 1; i <= Count; ++i) ds.AppendRecord({i});
    ds.Open();
}

// RecNo, Bof, Eof after each step.
struct Step {
    const char* What;
    int64_t RecNo;
    bool Bof, Eof;
};

void Expect(TMemDataSet& ds, const Step& s) {
    EXPECT_EQ(ds.RecNo(), s.RecNo) << s.What;
    EXPECT_EQ(ds.Bof(), s.Bof) << s.What;
    EXPECT_EQ(ds.Eof(), s.Eof) << s.What;
    // Since Fill stores i in record i, field N must equal RecNo. RecNo 0 means there is no current
    // record, so the field is not read.
    if (s.RecNo > 0) {
        EXPECT_EQ(ds.FieldByName("n")->AsInteger(), s.RecNo) << s.What;
    }
}

TEST(DataSet, NavigationFlags) {
    TMemDataSet ds(nullptr);
    Fill(ds, 3);
    Expect(ds, {"open", 1, true, false});
    ds.Next();
    Expect(ds, {"next", 2, false, false});
    ds.Next();
    ds.Next();
    // Bof and Eof are set only by an attempt to move past an end; stepping onto the last record
    // leaves Eof false.
    Expect(ds, {"next past the last", 3, false, true});
    ds.Prior();
    Expect(ds, {"prior", 2, false, false});
    ds.Prior();
    ds.Prior();
    Expect(ds, {"prior before the first", 1, true, false});
    // MoveBy returns how far it actually moved: from record 1, five steps reach only record 3, a
    // move of 2, and Eof is set. Later, -7 from record 3 moves -2.
    EXPECT_EQ(ds.MoveBy(5), 2);
    Expect(ds, {"move past the end", 3, false, true});
    EXPECT_EQ(ds.MoveBy(-1), -1);
    Expect(ds, {"move back", 2, false, false});
    EXPECT_EQ(ds.MoveBy(1), 1);
    Expect(ds, {"move onto the last", 3, false, false});
    EXPECT_EQ(ds.MoveBy(-7), -2);
    Expect(ds, {"move before the start", 1, true, false});
    // Last sets Eof and First sets Bof without any attempt to move beyond the end.
    ds.Last();
    Expect(ds, {"last", 3, false, true});
    ds.First();
    Expect(ds, {"first", 1, true, false});
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST(DataSet, EmptyHasBothFlags) {
    TMemDataSet ds(nullptr);
    Fill(ds, 0);
    // An empty dataset has RecNo 0 and both flags set, and reading a field with no current record
    // throws.
    Expect(ds, {"open", 0, true, true});
    ds.Last();
    Expect(ds, {"last", 0, true, true});
    ds.Next();
    Expect(ds, {"next", 0, true, true});
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_THROW(ds.FieldByName("N")->AsString(), Exception);
}

TEST(DataSet, BookmarksReturnAndAreTheCallers) {
    TMemDataSet ds(nullptr);
    Fill(ds, 4);
    // Two steps from record 1 land on record 3. The bookmark belongs to the caller, who frees it
    // after going back.
    ds.MoveBy(2);
    TBookmark b = ds.GetBookmark();
    ds.Last();
    ds.GotoBookmark(b);
    ds.FreeBookmark(b);
    Expect(ds, {"back", 3, false, false});
}

TEST(DataSet, ClosedDataSetRefusesWithItsName) {
    TMemDataSet ds(nullptr);
    ds.SetName("Rows");
    ds.AddFieldDef("N", ftInteger);
    try {
        // Operations on a closed dataset and unknown field names throw with the dataset's name as
        // prefix.
        ds.First();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Rows: Cannot perform this operation on a closed dataset");
    }
    ds.Open();
    try {
        ds.FieldByName("M");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Rows: Field 'M' not found");
    }
}

TEST(DataSet, FieldsKeepTheApplicationsSettingsAcrossReopening) {
    TMemDataSet ds(nullptr);
    Fill(ds, 1);
    TField* n = ds.FieldByName("N");
    n->SetDisplayLabel("Number");
    n->SetVisible(false);
    ds.Close();
    ds.Open();
    // Close and Open keep the same TField object, so pointers and settings made by the application
    // survive.
    EXPECT_EQ(ds.FieldByName("N"), n);
    EXPECT_EQ(n->DisplayLabel(), "Number");
    EXPECT_FALSE(n->Visible());
}

TEST(DataSet, ActiveFromAFormFileOpensOnceLoaded) {
    TComponent form(nullptr);
    auto* ds = new TMemDataSet(&form);
    ds->AddFieldDef("N", ftInteger);
    // While loading, SetActive(true) is only recorded; Loaded opens the dataset. The dataset is
    // owned by form.
    ds->SetLoading(true);
    ds->SetActive(true);
    EXPECT_FALSE(ds->Active());
    ds->Loaded();
    EXPECT_TRUE(ds->Active());
}

// Type, alignment and width from the declaration.
TEST(Fields, DefaultsFromTheDeclaredType) {
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("S", ftString, 30);
    ds.AddFieldDef("I", ftInteger);
    ds.AddFieldDef("C", ftCurrency);
    ds.AddFieldDef("D", ftDate);
    ds.AddFieldDef("B", ftBoolean);
    ds.Open();
    const struct {
        const char* Name;
        TAlignment Align;
        int32_t Width;
    } cases[] = {{"S", taLeftJustify, 30}, {"I", taRightJustify, 11}, {"C", taRightJustify, 10},
                 {"D", taLeftJustify, 10}, {"B", taLeftJustify, 5}};
    for (const auto& c : cases) {
        // Alignment and width come from the field type, and the string width from the size given,
        // 30.
        EXPECT_EQ(ds.FieldByName(c.Name)->Alignment(), c.Align) << c.Name;
        EXPECT_EQ(ds.FieldByName(c.Name)->DisplayWidth(), c.Width) << c.Name;
        EXPECT_EQ(ds.FieldByName(c.Name)->DisplayLabel(), c.Name);
    }
}

struct ValueCase {
    TFieldType Type;
    TFieldValue Value;
    const char* AsString;
    double AsFloat;
};

TEST(Fields, Conversions) {
    const TDateTime day = EncodeDate(2026, 12, 13);
    const TDateTime moment = day + EncodeTime(14, 30, 5, 0);
    const ValueCase cases[] = {
        {ftInteger, int64_t(42), "42", 42},
        {ftInteger, nullptr, "", 0},
        {ftFloat, 2.5, "2.5", 2.5},
        {ftBCD, "12.50", "12.50", 12.5},
        {ftBoolean, true, "True", 1},
        {ftDate, day, "2026-12-13", day},
        {ftDateTime, moment, "2026-12-13 14:30:05", moment},
        {ftDateTime, "2026-12-13T14:30:05+01", "2026-12-13T14:30:05+01", moment},
        {ftDate, "2026-12-13", "2026-12-13", day},
        {ftTime, "14:30:05", "14:30:05", EncodeTime(14, 30, 5, 0)},
        {ftString, "abc", "abc", 0},
    };
    for (const ValueCase& c : cases) {
        TMemDataSet ds(nullptr);
        ds.AddFieldDef("F", c.Type);
        ds.AppendRecord({c.Value});
        ds.Open();
        TField& f = *ds.Fields(0);
        EXPECT_EQ(f.AsString(), c.AsString) << c.AsString;
        if (c.Type != ftString) {
            EXPECT_DOUBLE_EQ(f.AsFloat(), c.AsFloat) << c.AsString;
        } else {
            EXPECT_THROW(f.AsFloat(), EConvertError);
        }
    }
}

TEST(Fields, DateTexts) {
    TDateTime d = 0;
    EXPECT_TRUE(TryTextToDateTime("1899-12-29 06:00", d));
    // Day 0 is 1899-12-30, so the 29th is day -1 and six hours adds 0.25 to the magnitude, giving
    // -1.25.
    EXPECT_DOUBLE_EQ(d, -1.25);
    EXPECT_TRUE(TryTextToDateTime("2000-01-01 00:00:00.500", d));
    EXPECT_DOUBLE_EQ(d, EncodeDate(2000, 1, 1) + EncodeTime(0, 0, 0, 500));
    // Rejected texts: month 13, February 30, hour 25, a date without dashes, trailing text, and a
    // time with no minutes.
    for (const char* bad : {"", "2000-13-01", "2000-02-30", "2000-01-01 25:00", "20000101", "2000-01-01x", "12:"})
        EXPECT_FALSE(TryTextToDateTime(bad, d)) << bad;
}

TEST(Query, ParametersOutsideQuotesCommentsAndCasts) {
    const std::string sql =
        "SELECT ':no', \"a:b\", x::text FROM t -- :c\n WHERE a = :One AND b = :two_2 /* :d */ OR c = :one";
    std::vector<std::string> names;
    // Start and Length must cover the colon and the name. Names inside quotes, comments and "::"
    // casts are skipped, and :One and :one are listed separately.
    for (const TParamPlace& p : FindParams(sql)) {
        names.push_back(p.Name);
        EXPECT_EQ(sql.substr(p.Start, p.Length), ":" + p.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"One", "two_2", "one"}));
    // A doubled quote does not end a literal, and an unterminated literal hides the rest of the
    // text.
    EXPECT_TRUE(FindParams("a = 'it''s :x'").empty());
    EXPECT_TRUE(FindParams("a = ':unterminated").empty());
}

}  // namespace
}  // namespace calvane
