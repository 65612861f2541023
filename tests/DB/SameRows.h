// What every way of reaching a record of a database dataset must agree
// with: its rows read one after another from the first. Shared by the
// tests of the database datasets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <calvane/DB/DB.h>
#include <calvane/HDBUtils/HDBUtils.h>

#include "HUtils/TestEngine.h"

namespace calvane_test {

// The rows of the open dataset From, read in order from the first, into an
// in-memory dataset with the same columns.
inline void CopyInOrder(calvane::TDataSet& From, calvane::TMemDataSet& To) {
    for (int i = 0; i < From.FieldCount(); ++i)
        To.AddFieldDef(From.Fields(i)->FieldName(), From.Fields(i)->DataType(), From.Fields(i)->Size());
    for (From.First(); !From.Eof(); From.Next()) {
        std::vector<calvane::TFieldValue> row;
        for (int i = 0; i < From.FieldCount(); ++i) row.push_back(From.CurrentValue(i));
        To.AppendRecord(row);
    }
    To.Open();
}

// One page of the dataset as the grid writes it, with row numbers.
inline std::string Page(calvane::TDataSet& Data, int32_t StartRow, int32_t MaxRows, bool Reversed) {
    calvane::testing::TMemoryEngine engine;
    calvane::THttpDBGrid grid(nullptr);
    grid.SetDataSet(&Data);
    grid.Content().SetRecordNumber(true);
    grid.Content().SetStartRow(StartRow);
    grid.Content().SetMaxRows(MaxRows);
    grid.Content().SetReversed(Reversed);
    grid.Put();
    return engine.Out;
}

// Every page of Data, forward and reversed, from the first rows to past
// the end, agrees with the same page of Rows (Data's rows read in order),
// and the grid leaves Data on the record it stood on; then the row count,
// a move past the end and a walk back from the last record to the first.
inline void ExpectSameRows(calvane::TDataSet& Data, calvane::TMemDataSet& Rows) {
    struct Setting {
        int32_t StartRow, MaxRows;
    };
    const Setting settings[] = {{-1, 50}, {2, 50}, {150, 50}, {400, 120}, {499, 3}, {650, 60},
                                {699, 50}, {700, 50}, {701, 5}, {2000, 50}, {-1, 0}, {320, 0}};
    const int64_t count = Rows.RecordCount();
    for (const Setting& s : settings)
        for (bool reversed : {false, true}) {
            Data.First();
            Data.MoveBy(count / 3);
            Rows.First();
            Rows.MoveBy(count / 3);
            EXPECT_EQ(Page(Data, s.StartRow, s.MaxRows, reversed), Page(Rows, s.StartRow, s.MaxRows, reversed))
                << "StartRow " << s.StartRow << " MaxRows " << s.MaxRows << " reversed " << reversed;
            EXPECT_EQ(Data.RecNo(), Rows.RecNo());
            if (count > 0) {
                EXPECT_EQ(Data.Fields(0)->AsString(), Rows.Fields(0)->AsString());
            }
        }
    EXPECT_EQ(Data.RecordCount(), count);
    Data.First();
    EXPECT_EQ(Data.MoveBy(count + 10), count > 0 ? count - 1 : 0);
    EXPECT_TRUE(Data.Eof());
    Data.Last();
    Rows.Last();
    for (int64_t i = count; i > 0; --i, Data.Prior(), Rows.Prior()) {
        ASSERT_EQ(Data.RecNo(), i);
        ASSERT_EQ(Data.Fields(Data.FieldCount() - 1)->AsString(), Rows.Fields(Rows.FieldCount() - 1)->AsString());
    }
    EXPECT_TRUE(Data.Bof());
}

// Runs Sql on Query (its parameter "low", if any, set to 100) and expects
// the same rows every way, as ExpectSameRows does.
inline void ExpectSameRowsOf(calvane::TCustomQuery& Query, const std::string& Sql) {
    SCOPED_TRACE(Sql);
    Query.SetSQL(Sql);
    if (Query.ParamCount() > 0) Query.ParamByName("low").SetAsInteger(100);
    Query.Open();
    calvane::TMemDataSet rows(nullptr);
    CopyInOrder(Query, rows);
    ExpectSameRows(Query, rows);
    Query.Close();
}

}  // namespace calvane_test
