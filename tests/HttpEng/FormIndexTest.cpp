// The form index and the per-request lookup must answer every name exactly
// as the scanning parser URLParseString does, and list the names exactly as
// GetFormVarNames does: checked over random forms built from the bytes that
// make parsing interesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "TestSupport.h"

namespace calvane_test {
namespace {

const std::string NA = "#1NOT_AVAILABLE#1";

// Pieces of encoded form data: names that differ only in case, blanks and
// escapes; empty names; escapes of NUL, CR LF, "&" and "="; high bytes;
// values equal to the sentinel; stray separators.
const char* const kNamePieces[] = {"a", "A", "+a", "a+", "%41", "%61%20", "b", "city", "CITY", "C%49TY", "",
                                   "%00x", "x%00", "\xE9", "%C9", "a%26b", "a%3Db", "%09a", "\x01", "k1", "K1"};
const char* const kValuePieces[] = {"1", "", "+x+", "%0D%0Ay", "%231NOT_AVAILABLE%231", "%00z", "a=b", "%", "%4",
                                    "%E9", "line%0D%0Aline", "\xFF", "+", "v"};
const char* const kSeparators[] = {"&", "&", "&", "&", "&&", "&junk&", "=", ""};

std::string RandomForm(std::mt19937& Rng, int Pairs) {
    auto pick = [&](const auto& Table) {
        return std::string(Table[std::uniform_int_distribution<size_t>(0, std::size(Table) - 1)(Rng)]);
    };
    std::string data;
    for (int i = 0; i < Pairs; ++i) {
        if (i) data += pick(kSeparators);
        data += pick(kNamePieces);
        if (Rng() % 8) data += "=";  // now and then a segment without "="
        data += pick(kValuePieces);
    }
    return data;
}

// Every name the tests ask for: the pool in several spellings, and a few
// that never occur.
std::vector<std::string> NamesToAsk() {
    std::vector<std::string> names = {" a ", "a b", "A&B", "a=b", "missing", "\xC9", std::string("\0", 1), "  "};
    for (const char* n : kNamePieces) {
        names.push_back(n);
        names.push_back(URLDecode(n));
        names.push_back(" " + URLDecode(n) + "\t");
    }
    return names;
}

std::vector<std::string> Listed(const TStringList& List) { return List.ToVector(); }

TEST(FormIndex, AnswersEveryNameAsTheScanningParserOverRandomForms) {
    std::mt19937 rng(11);
    const std::vector<std::string> names = NamesToAsk();
    for (int round = 0; round < 400; ++round) {
        const std::string data = RandomForm(rng, 1 + static_cast<int>(rng() % 60));
        const TFormIndex index(data);
        std::vector<std::string> asked = names;
        // The names as the form itself spells them, too.
        auto listed = GetFormVarNames(data);
        ASSERT_EQ(Listed(*index.Names()), Listed(*listed)) << data;
        for (int i = 0; i < listed->Count(); ++i) asked.push_back((*listed)[i]);
        for (const std::string& name : asked) {
            const std::string expected = URLParseString(name, data, "dflt");
            ASSERT_EQ(index.Values(name, "dflt"), expected) << "name [" << name << "] in [" << data << "]";
            ASSERT_EQ(index.Values(name, NA), URLParseString(name, data, NA));
        }
    }
}

TEST(FormIndex, ReadersInAnyOrderGetTheScanningParsersAnswers) {
    // The index follows a reader that goes down the names list; readers
    // that go down it from the start, skip names, go backwards or ask at
    // random must all get the same answers.
    std::mt19937 rng(13);
    for (int round = 0; round < 200; ++round) {
        const std::string data = RandomForm(rng, 1 + static_cast<int>(rng() % 60));
        const std::vector<std::string> listed = Listed(*GetFormVarNames(data));
        std::vector<std::string> skipping, backwards(listed.rbegin(), listed.rend()), shuffled = listed;
        for (const std::string& name : listed)
            if (rng() % 3) skipping.push_back(name);
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        for (const auto& order : {listed, skipping, backwards, shuffled}) {
            const TFormIndex index(data);
            for (const std::string& name : order)
                ASSERT_EQ(index.Values(name, NA), URLParseString(name, data, NA)) << "[" << name << "] in [" << data << "]";
        }
    }
}

TEST(FormIndex, TableOfParserCases) {
    // The parser's own edge cases, answered from an index.
    const struct {
        std::string Name, Data, Expected;
    } cases[] = {
        {"city", "CITY=Rome&x=1&city=+Paris+", "Rome\r\nParis"},
        {"b", "a&b=1", "dflt"},
        {"a&b", "a&b=1", "1"},
        {"", "%00a=v", "v"},
        {"a", "a=1&a=%231NOT_AVAILABLE%231&a=%231NOT_AVAILABLE%231", "1"},
        {"a", "a=1&a=%231NOT_AVAILABLE%231&a=3", "1\r\n" + NA + "\r\n3"},
        {"a", "", "dflt"},
        {"", "", "dflt"},
        {"", "=", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TFormIndex(c.Data).Values(c.Name, "dflt"), c.Expected) << c.Data;
}

TEST(FormIndex, ListsTheNamesAsTheScanningListing) {
    // The listing drops what a key holds before its last "&" (a segment
    // without "="), while lookups keep the whole key: both from one pass.
    using Strings = std::vector<std::string>;
    const struct {
        std::string Data;
        Strings Names;
    } cases[] = {
        {"a=1&b=2&a=3", {"a", "b", "a"}},
        {"a=1&%61=2&a+=3", {"a", "a "}},       // repeats compare decoded
        {"=1&=2&x=3&=4", {"x", ""}},           // leading empty names dropped
        {"junk&b%41+=1", {"bA "}},             // a decoded name after "&"
        {"%00x&y=1&%41%00z=2", {"y", "A"}},    // NUL ends a name
        {"a&&%26=1&b=x=y&c", {"&", "b"}},      // a decoded "&" is a name's byte
        {"f0=%E9&F0=2", {"f0", "F0"}},         // listed as sent, not upper-cased
        {"noequals", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Listed(*TFormIndex(c.Data).Names()), c.Names) << c.Data;
        EXPECT_EQ(Listed(*GetFormVarNames(c.Data)), c.Names) << c.Data;
    }
    EXPECT_EQ(TFormIndex("junk&b%41+=1").Values("junk&bA", "d"), "1");
}

TEST(FormLookup, ScansOnceThenIndexesLongDataAndStartsOverWithNewData) {
    std::mt19937 rng(5);
    std::string data = RandomForm(rng, 200);
    ASSERT_GE(data.size(), 256u);
    TFormLookup lookup;
    const std::vector<std::string> names = NamesToAsk();
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(lookup.Values(names[i], data, NA), URLParseString(names[i], data, NA)) << names[i];
        // A single lookup stays a scan; the second builds the index.
        EXPECT_EQ(lookup.Indexed(), i >= 1);
    }
    // Short data is always scanned.
    const std::string small = "a=1&b=2";
    EXPECT_EQ(lookup.Values("a", small, NA), "1");
    EXPECT_EQ(lookup.Values("b", small, NA), "2");
    EXPECT_FALSE(lookup.Indexed());
    // Other data (another text object) starts over by itself; Reset forgets
    // data that was replaced in place.
    std::string other = RandomForm(rng, 200);
    for (const std::string& name : names) ASSERT_EQ(lookup.Values(name, other, "d"), URLParseString(name, other, "d"));
    EXPECT_TRUE(lookup.Indexed());
    lookup.Reset();
    EXPECT_FALSE(lookup.Indexed());
}

TEST(FormLookup, ListingTheNamesIndexesLongDataAtOnce) {
    std::mt19937 rng(7);
    const std::string data = RandomForm(rng, 200);
    TFormLookup lookup;
    const std::vector<std::string> names = Listed(*lookup.Names(data));
    EXPECT_TRUE(lookup.Indexed());
    EXPECT_EQ(names, Listed(*GetFormVarNames(data)));
    for (const std::string& name : names) ASSERT_EQ(lookup.Values(name, data, NA), URLParseString(name, data, NA));
    // Short data is listed by the scan.
    EXPECT_EQ(Listed(*lookup.Names("a=1&b=2")), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(lookup.Indexed());
}

}  // namespace
}  // namespace calvane_test
