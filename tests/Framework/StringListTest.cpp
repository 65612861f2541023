// TStringList: sorted mode, owned objects, NAME=VALUE access and text.
#include <gtest/gtest.h>

#include <vector>

#include <calvane/Framework/Component.h>
#include <calvane/Framework/StringList.h>
#include <calvane/Framework/SysUtils.h>

using namespace calvane;

namespace {

// Counts its frees, so that ownership shows.
class TCounted : public TObject {
public:
    explicit TCounted(int& Freed) : FFreed(Freed) {}
    ~TCounted() override { ++FFreed; }

private:
    int& FFreed;
};

std::vector<std::string> Lines(const TStringList& L) { return L.ToVector(); }

// Sorting is switched on before any Add, so each Add inserts its line at its sorted place instead
// of appending it.
TEST(StringListTest, SortedModeOrdersCaseInsensitively) {
    TStringList l;
    l.SetSorted(true);
    for (const char* s : {"delta", "Alpha", "charlie", "BRAVO", "\xE9t\xE9", "zulu", "\xC9T\xC9Z"}) l.Add(s);
    // 0xE9 upper-cases to 0xC9, which sorts after every ASCII letter.
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"Alpha", "BRAVO", "charlie", "delta", "zulu", "\xE9t\xE9",
                                                  "\xC9T\xC9Z"}));
    int index = -1;
    EXPECT_TRUE(l.Find("CHARLIE", index));
    EXPECT_EQ(index, 2);
    // When Find fails it still sets index, to the place the text would be inserted: "Echo" comes
    // after "delta" at 3 and before "zulu", giving 4, the same index the following Add of "echo"
    // returns.
    EXPECT_FALSE(l.Find("Echo", index));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(l.Add("echo"), 4);
    // IndexOf stays exact.
    EXPECT_EQ(l.IndexOf("alpha"), -1);
    EXPECT_EQ(l.IndexOf("Alpha"), 0);
}

TEST(StringListTest, SwitchingToSortedSortsExistingLines) {
    TStringList l;
    l.SetText("b\r\nA\r\nc\r\n");
    // Turning Sorted on after SetText reorders the loaded lines case-insensitively, so "b", "A",
    // "c" become A, b, c.
    l.SetSorted(true);
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"A", "b", "c"}));
    // The copy keeps the sorted flag: "B0" lands between "b" and "c", since B matches b and the
    // longer text sorts later.
    TStringList copy(l);
    copy.Add("B0");
    EXPECT_EQ(Lines(copy), (std::vector<std::string>{"A", "b", "B0", "c"}));
    TStringList assigned;
    // Copy assignment keeps sorting too, so "a0" goes right after "A".
    assigned = l;
    assigned.Add("a0");
    EXPECT_EQ(Lines(assigned), (std::vector<std::string>{"A", "a0", "b", "c"}));
}

TEST(StringListTest, OwnedObjectsAreFreedWithTheirLines) {
    int freed = 0;
    {
        TStringList l;
        // With OwnsObjects set, the list deletes a line's object when the line is deleted, its
        // object is replaced, or the list is cleared or destroyed.
        l.SetOwnsObjects(true);
        l.AddObject("a", new TCounted(freed));
        l.AddObject("b", new TCounted(freed));
        l.AddObject("k=v", new TCounted(freed));
        l.AddObject("d", new TCounted(freed));
        // Deleting "a" frees its object (freed 1), and "b" moves up to index 0.
        l.Delete(0);
        EXPECT_EQ(freed, 1);
        l.SetObjects(0, new TCounted(freed));  // replaces b's object
        EXPECT_EQ(freed, 2);
        // The name lookup ignores case, so "K" finds "k=v"; with an empty value the line is
        // removed instead of becoming "k=".
        l.SetValues("K", "");  // deleting a line by its name also frees
        EXPECT_EQ(freed, 3);
        l.Clear();
        // Clear frees the two objects left, the one set on b's line and d's, taking freed from 3
        // to 5.
        EXPECT_EQ(freed, 5);
        l.AddObject("e", new TCounted(freed));
    }
    // Destroying the list frees e's object, the sixth.
    EXPECT_EQ(freed, 6);
}

TEST(StringListTest, MovesTakeTheOwnedObjects) {
    int freed = 0;
    // The list is returned by value, so its one owned object must travel with the list out of the
    // lambda without being freed.
    auto owning = [&](const std::string& Line) {
        TStringList l;
        l.SetOwnsObjects(true);
        l.SetSorted(true);
        l.AddObject(Line, new TCounted(freed));
        return l;
    };
    {
        // Growing a vector moves its lists: no object is freed meanwhile.
        std::vector<TStringList> lists;
        for (int i = 0; i < 40; ++i) lists.push_back(owning("line " + IntToStr(i)));
        EXPECT_EQ(freed, 0);
        // The move constructor takes the flags, the line and its object, and leaves the source
        // empty.
        TStringList moved(std::move(lists[1]));
        EXPECT_TRUE(moved.OwnsObjects());
        EXPECT_TRUE(moved.Sorted());
        EXPECT_EQ(Lines(moved), (std::vector<std::string>{"line 1"}));
        EXPECT_EQ(lists[1].Count(), 0);
        // Move assignment frees what the target owned before.
        moved = std::move(lists[2]);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(Lines(moved), (std::vector<std::string>{"line 2"}));
        moved.Delete(0);
        EXPECT_EQ(freed, 2);
    }
    // Scope exit adds 38: one for each list still holding its line (indexes 0 and 3 to 39), while
    // the emptied lists[1], lists[2] and moved free nothing.
    EXPECT_EQ(freed, 40);  // each object freed exactly once
}

TEST(StringListTest, ObjectsNotOwnedSurviveTheList) {
    int freed = 0;
    // kept outlives both lists; freed stays 0 only if neither list deletes it.
    TCounted kept(freed);
    {
        TStringList l;
        l.AddObject("a", &kept);
        EXPECT_EQ(l.Objects(0), &kept);
        TStringList copy;
        // Assign copies the object pointers along with the lines, so both lists point at the same
        // kept.
        copy.Assign(l);
        EXPECT_EQ(copy.Objects(0), &kept);
    }
    EXPECT_EQ(freed, 0);
}

TEST(StringListTest, NameValueAccess) {
    TStringList l;
    // Names split at the first '=': "Path=/a=b" has name "Path" and value "/a=b", "noequals" has
    // an empty name, and "Host" appears twice in different case.
    l.SetText("Host=example\r\nEMPTY=\r\nnoequals\r\nPath=/a=b\r\nhost=second\r\n");
    EXPECT_EQ(l.Names(0), "Host");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(3), "/a=b");
    EXPECT_EQ(l.Values("HOST"), "example");  // the first match, any case
    EXPECT_EQ(l.Values("Path"), "/a=b");
    // A name must match whole: "Pat" is no prefix match for "Path".
    EXPECT_EQ(l.Values("Pat"), "");
    EXPECT_EQ(l.Values("noequals"), "");
    EXPECT_EQ(l.IndexOfName("empty"), 1);
    EXPECT_EQ(l.IndexOfName("Hos"), -1);

    // Setting an existing name rewrites the whole line with the name as passed, so "Path=/a=b"
    // becomes "path=/c".
    l.SetValues("path", "/c");
    EXPECT_EQ(l[3], "path=/c");
    // A name not yet present is appended as a new NAME=VALUE line.
    l.SetValues("New", "1");
    EXPECT_EQ(l[l.Count() - 1], "New=1");
    // An empty value removes only the first line with that name, so the later "host=second" then
    // answers the lookup.
    l.SetValues("Host", "");
    EXPECT_EQ(l.Values("host"), "second");
}

TEST(StringListTest, SetTextSplitsAtEveryLineEndAndTextJoinsWithCrLf) {
    // CR LF counts as one line end and any other CR or LF as one each; a final line end adds no
    // empty line, so "\r\n" alone gives one empty line and "a\n\r" gives "a" and "".
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\rthree", {"one", "two", "three"}},
        {"\r\n", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {"a\r\r\n", {"a", ""}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.first);
        EXPECT_EQ(Lines(l), c.second) << c.first;
    }
    TStringList l;
    l.Add("x");
    l.Add("");
    l.Add("y");
    // Text ends every line with CR LF, the empty and the last line included.
    EXPECT_EQ(l.Text(), "x\r\n\r\ny\r\n");
}

TEST(StringListTest, EditingByIndex) {
    TStringList l;
    l.Add("a");
    l.Add("c");
    l.Insert(1, "b");
    l.SetStrings(0, "A");
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"A", "b", "c"}));
    // Delete(3) names the line one past the last and Insert(5) lies beyond the end; both raise
    // Exception.
    EXPECT_THROW(l.Delete(3), Exception);
    EXPECT_THROW(l.Insert(5, "x"), Exception);
    TStringList other;
    other.Add("A");
    other.Add("b");
    // Lists compare line by line and in order; other still lacks its third line.
    EXPECT_NE(l, other);
    other.Add("c");
    EXPECT_EQ(l, other);
}

}  // namespace
