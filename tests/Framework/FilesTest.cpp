// Files: existence, deletion, directory creation, directory search with an
// attribute mask, and file dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <sys/stat.h>

#include <calvane/Framework/Files.h>

#include "TempDir.h"

using namespace calvane;
using calvane_test::TempDir;

namespace {

// Each test gets a fresh TempDir holding two plain files, a dot file and a subdirectory; no
// expected set below ever lists ".hidden", "." or "..", so every search must skip them.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.Write("a.txt", "aaa");
        Dir.Write("b.log", "bb");
        Dir.Write(".hidden", "");
        // Made with mkdir rather than CreateDir, so the setup does not rely on the function one
        // test checks.
        mkdir((Dir / "sub").c_str(), 0755);
    }

    // Every name that one search over Pattern finds.
    std::set<std::string> Find(const std::string& Pattern, int32_t Attr, int* FirstResult = nullptr) {
        std::set<std::string> names;
        TSearchRec rec;
        // A nonzero result means no match: the set comes back empty without calling FindNext or
        // FindClose.
        int r = FindFirst(Pattern, Attr, rec);
        if (FirstResult) *FirstResult = r;
        if (r != 0) return names;
        do {
            // insert().second is false for a name already present, which catches a search that
            // yields one entry twice.
            EXPECT_TRUE(names.insert(rec.Name).second) << "found twice: " << rec.Name;
            // Attrs and Sizes outlive the call, so tests read each entry's attributes and size
            // after Find returns.
            Attrs[rec.Name] = rec.Attr;
            Sizes[rec.Name] = rec.Size;
        } while (FindNext(rec) == 0);
        FindClose(rec);
        // A closed search must leave a null handle; the copy and move test takes null to mean no
        // open search.
        EXPECT_EQ(rec.FindHandle, nullptr);
        return names;
    }

    TempDir Dir;
    std::map<std::string, int32_t> Attrs;
    std::map<std::string, int64_t> Sizes;
};

TEST_F(FilesTest, MaskSixteenFindsDirectoriesAndPlainFiles) {
    EXPECT_EQ(Find(Dir / "*", faDirectory), (std::set<std::string>{"a.txt", "b.log", "sub"}));
    // Attr carries faDirectory for the subdirectory only.
    EXPECT_TRUE(Attrs["sub"] & faDirectory);
    EXPECT_FALSE(Attrs["a.txt"] & faDirectory);
    // Size is the byte count written in SetUp: "aaa" gives 3.
    EXPECT_EQ(Sizes["a.txt"], 3);
}

TEST_F(FilesTest, WithoutTheDirectoryBitOnlyPlainFilesMatch) {
    EXPECT_EQ(Find(Dir / "*", 0), (std::set<std::string>{"a.txt", "b.log"}));
    EXPECT_EQ(Find(Dir / "*", faArchive), (std::set<std::string>{"a.txt", "b.log"}));
    // "?" matches one character, so "?.txt" finds a.txt.
    EXPECT_EQ(Find(Dir / "?.txt", faAnyFile & ~faDirectory), (std::set<std::string>{"a.txt"}));
}

TEST_F(FilesTest, PlainNamesAndMisses) {
    int r = -1;
    // A name without wildcards finds that single entry, and a trailing slash still names the
    // directory.
    EXPECT_EQ(Find(Dir / "sub", faDirectory, &r), (std::set<std::string>{"sub"}));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Find(Dir / "sub/", faDirectory), (std::set<std::string>{"sub"}));
    // Without the directory bit, naming a directory directly is a miss with a nonzero result.
    EXPECT_TRUE(Find(Dir / "sub", 0, &r).empty());
    EXPECT_NE(r, 0);
    EXPECT_EQ(Find(Dir / "a.txt", faDirectory), (std::set<std::string>{"a.txt"}));
    EXPECT_TRUE(Find(Dir / "*.none", faDirectory, &r).empty());
    EXPECT_NE(r, 0);
    // A missing directory is a nonzero result, not an exception.
    EXPECT_TRUE(Find(Dir / "nodir/*", faDirectory, &r).empty());
    EXPECT_NE(r, 0);
    TSearchRec rec;
    // A default record holds no search, so FindNext fails and FindClose does nothing.
    EXPECT_NE(FindNext(rec), 0);  // no search open
    FindClose(rec);
}

TEST_F(FilesTest, ACopiedRecordHasTheEntryAndAMovedOneTheSearch) {
    TSearchRec rec;
    ASSERT_EQ(FindFirst(Dir / "*", faDirectory, rec), 0);
    // A copy takes the entry's fields but not the handle, so it cannot go on searching.
    TSearchRec copy(rec);
    EXPECT_EQ(copy.Name, rec.Name);
    EXPECT_EQ(copy.FindHandle, nullptr);
    EXPECT_NE(FindNext(copy), 0);
    FindClose(copy);  // closes nothing: the search is rec's
    // Moving hands the open search to the new record and leaves the source with a null handle.
    TSearchRec moved(std::move(rec));
    EXPECT_EQ(rec.FindHandle, nullptr);
    std::set<std::string> names{moved.Name};
    while (FindNext(moved) == 0) names.insert(moved.Name);
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.log", "sub"}));
    // Copy assignment drops the handle too.
    copy = moved;
    EXPECT_EQ(copy.FindHandle, nullptr);
    FindClose(moved);
    FindClose(rec);
    // A record still searching closes its search when it goes, and a new
    // FindFirst ends the search the record held.
    TSearchRec open;
    // This search is still open when the second FindFirst reuses the record, and that one when
    // open goes out of scope.
    ASSERT_EQ(FindFirst(Dir / "*", faDirectory, open), 0);
    ASSERT_EQ(FindFirst(Dir / "a.txt", 0, open), 0);
    EXPECT_EQ(open.Name, "a.txt");
}

TEST_F(FilesTest, ExistenceDeletionAndOneLevelOfDirectories) {
    EXPECT_TRUE(FileExists(Dir / "a.txt"));
    // FileExists is false for a directory.
    EXPECT_FALSE(FileExists(Dir / "sub"));
    EXPECT_TRUE(DirectoryExists(Dir / "sub"));
    EXPECT_FALSE(DirectoryExists(Dir / "a.txt"));
    EXPECT_TRUE(DeleteFile(Dir / "a.txt"));
    EXPECT_FALSE(FileExists(Dir / "a.txt"));
    EXPECT_FALSE(DeleteFile(Dir / "a.txt"));
    EXPECT_TRUE(CreateDir(Dir / "new"));
    EXPECT_TRUE(DirectoryExists(Dir / "new"));
    EXPECT_FALSE(CreateDir(Dir / "new"));
    // The parent x does not exist, so CreateDir fails.
    EXPECT_FALSE(CreateDir(Dir / "x/y"));  // one level only
    EXPECT_EQ(FileSize(Dir / "b.log"), 2);
    EXPECT_EQ(FileSize(Dir / "none"), -1);
}

TEST_F(FilesTest, FileDateRoundTrip) {
    const std::string f = Dir / "b.log";
    // The ages include a 500 ms fraction and a date past 2038-01-19, the limit of a 32-bit time_t;
    // equality down to zzz needs the file system to keep milliseconds.
    for (TDateTime age : {EncodeDate(2021, 6, 15) + EncodeTime(10, 20, 30, 0),
                          EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 500), EncodeDate(2038, 2, 1)}) {
        ASSERT_TRUE(FileSetDate(f, age));
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", FileAge(f)), FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", age));
    }
    EXPECT_EQ(FileAge(Dir / "none"), -1);
    EXPECT_FALSE(FileSetDate(Dir / "none", EncodeDate(2021, 1, 1)));
}

TEST(FileNamesTest, ExtractPathAndName) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"/var/www/cgi/shop", "/var/www/cgi/", "shop"},
        {"shop.cgi", "", "shop.cgi"},
        {"/shop", "/", "shop"},
        {"dir/", "dir/", ""},
    };
    // The path keeps its trailing separator; the name is the rest, empty when the input ends in
    // '/'.
    for (const auto& [full, path, name] : cases) {
        EXPECT_EQ(ExtractFilePath(full), path) << full;
        EXPECT_EQ(ExtractFileName(full), name) << full;
    }
}

}  // namespace
