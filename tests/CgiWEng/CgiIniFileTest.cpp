// TCGIIniFile: the profile parsing rules the Windows CGI engine relies on.
#include <calvane/CgiWEng/CgiWEng.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace calvane;

namespace {

// The default handed to every ReadValue call here; a case expecting it means no value was found,
// which differs from an empty value found, as in the "k=" case.
const std::string kDefault = "<default>";

// One lookup case: the profile text to parse, the section and key asked for, and the value
// expected; What labels a failing case.
struct LookupCase {
    const char* What;
    std::string Profile;
    std::string Section;
    std::string Key;
    std::string Expected;
};

// Joins the entries with commas and no trailing comma, so one string can hold a whole expected
// list; an empty list gives "", and {"NAME", "ZIP"} gives "NAME,ZIP".
std::string Joined(const TStringList& L) {
    std::string s;
    for (int i = 0; i < L.Count(); ++i) s += (i ? "," : "") + L[i];
    return s;
}

}  // namespace

// Each case parses its own profile with FromText, so no case sees another case's sections or keys.
TEST(CGIIniFile, ReadValueFollowsTheParsingRules) {
    // With a 31-character key the "=" is the line's 32nd character and the line counts; with 32
    // characters it is the 33rd and the line is dropped, and blanks before the key are not
    // counted.
    const std::string key31(31, 'k');
    const std::string key32(32, 'k');
    const LookupCase cases[] = {
        {"empty file", "", "CGI", "X", kDefault},
        {"key before any header", "a=1\r\n[S]\r\nb=2", "S", "a", kDefault},
        {"key after header", "a=1\r\n[S]\r\nb=2", "S", "b", "2"},
        {"lower-case header", "[cgi]\r\nk=v", "CGI", "k", "v"},
        {"doubled closing bracket", "[CGI]]\r\nk=v", "CGI", "k", "v"},
        {"indented header, blanks inside and after", "   [ cgi ]  \r\nk=v", "CGI", "k", "v"},
        {"mixed-case key, padded lookup", "[S]\r\nUser Agent=Mozilla", " s ", " user AGENT ", "Mozilla"},
        {"value holding '='", "[S]\r\nQuery String=a=1&b=2", "S", "QUERY STRING", "a=1&b=2"},
        {"blanks around value go, inside stay", "[S]\r\nk=  a  b  ", "S", "k", "a  b"},
        {"tabs around key and value", "[S]\r\n\tk\t=\tv\t", "S", "k", "v"},
        {"empty value is not the default", "[S]\r\nk=", "S", "k", ""},
        {"'=' as 32nd character", "[S]\r\n" + key31 + "=v", "S", key31, "v"},
        {"'=' as 33rd character: ignored", "[S]\r\n" + key32 + "=v", "S", key32, kDefault},
        {"leading blanks do not count", "[S]\r\n   " + key31 + "=v", "S", key31, "v"},
        {"later value wins", "[S]\r\nk=1\r\nk=2", "S", "k", "2"},
        {"repeated header joins the earlier section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3", "A", "z", "3"},
        {"earlier keys stay after rejoining", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3", "A", "x", "1"},
        {"LF alone ends no line", "[S]\nk=v\nj=w", "S", "k", kDefault},
        {"CR alone ends a line", "[S]\rk=v", "S", "k", "v"},
        {"no comment syntax", "[S]\r\n;x=1", "S", ";x", "1"},
        {"line without '='", "[S]\r\njust text\r\nk=v", "S", "just text", kDefault},
        {"empty key", "[S]\r\n=v", "S", "", kDefault},
        {"missing section", "[S]\r\nk=v", "T", "k", kDefault},
        // Values are NUL-terminated: the bytes after a NUL are not part of it.
        {"NUL inside a value ends it", std::string("[S]\r\nk=x\0y", 10), "S", "k", "x"},
        {"NUL first in the value", std::string("[S]\r\nk=\0y", 9), "S", "k", "y"},
        {"NUL after blanks", std::string("[S]\r\nk=a b \0 c", 14), "S", "k", "a b "},
    };
    for (const LookupCase& c : cases) {
        const TCGIIniFile ini = TCGIIniFile::FromText(c.Profile);
        EXPECT_EQ(ini.ReadValue(c.Section, c.Key, kDefault), c.Expected) << c.What;
    }
}

// Field names come out upper-cased; the cases show them sorted within one section, form sections
// taken in file order (Formular among them, CGI not), and a key NAME_1 dropped only while NAME
// itself is listed.
TEST(CGIIniFile, FormFieldNamesSkipsContinuationKeys) {
    const struct {
        const char* What;
        std::string Profile;
        std::string Expected;
    } cases[] = {
        {"empty file", "", ""},
        {"continuations, letter suffix, unrelated name",
         "[Form Literal]\r\nname=a\r\nname_1=b\r\nname_2=c\r\nname_x=d\r\nzip=1", "NAME,NAME_X,ZIP"},
        {"form sections in file order, other sections skipped, repeats kept",
         "[CGI]\r\nq=1\r\n[Form Literal]\r\nb=1\r\na=2\r\n[Form External]\r\na=/x 1\r\n[Formular]\r\nc=1",
         "A,B,A,C"},
        {"a key sorting between NAME and NAME_1", "[Form Literal]\r\nname=1\r\nname2=2\r\nname_1=3", "NAME,NAME2"},
        {"NAME_1 without NAME is a field of its own", "[Form Literal]\r\nname_1=3", "NAME_1"},
        {"empty suffix", "[Form Literal]\r\nname=1\r\nname_=2", "NAME,NAME_"},
        {"continuation in another section", "[Form Literal]\r\nname=1\r\n[Form File]\r\nname_1=2", "NAME,NAME_1"},
        // A continuation continues a listed field only, not another continuation.
        {"continuation of a continuation", "[Form Literal]\r\na=1\r\na_1=2\r\na_1_2=3", "A,A_1_2"},
        {"field ending in a number with its own values", "[Form Literal]\r\nb_1=1\r\nb_1_1=2\r\nb_1_2=3",
         "B_1"},
    };
    for (const auto& c : cases) {
        const TCGIIniFile ini = TCGIIniFile::FromText(c.Profile);
        EXPECT_EQ(Joined(*ini.FormFieldNames()), c.Expected) << c.What;
    }
}

// The file name carries the process id so that concurrent runs sharing the temporary directory do
// not write the same file; binary mode keeps the CRLF line ends as written.
TEST(CGIIniFile, ReadsAFileAndFailsOnAMissingOne) {
    const std::string path = testing::TempDir() + "cgiwe-ini-" + std::to_string(getpid()) + ".ini";
    {
        std::ofstream f(path, std::ios::binary);
        f << "[CGI]\r\nRequest Method=POST\r\n[Form Literal]\r\nx=1\r\n";
    }
    const TCGIIniFile ini(path);
    EXPECT_EQ(ini.ReadValue("CGI", "REQUEST METHOD", kDefault), "POST");
    EXPECT_EQ(Joined(*ini.FormFieldNames()), "X");
    // Once the file is gone, construction from its path throws EFOpenError rather than giving an
    // empty profile.
    std::filesystem::remove(path);
    EXPECT_THROW(TCGIIniFile{path}, EFOpenError);
}

// A client decides how many form fields the profile lists. Keys arrive in
// descending order here, the worst order for keeping them sorted as they
// come, and every key appears again in a rejoined section with a new value.
TEST(CGIIniFile, ManyFieldsAndRepeatsKeepTheLaterValues) {
    // The profile lists f99999 down to f0, then a CGI section, then rejoins Form Literal in lower
    // case and gives every even number a new value under an upper-case name, F0, F2 and so on.
    const int count = 100000;
    std::string profile = "[Form Literal]\r\n";
    for (int i = count - 1; i >= 0; --i) profile += "f" + std::to_string(i) + "=old\r\n";
    profile += "[CGI]\r\nx=1\r\n[form literal]\r\n";
    for (int i = 0; i < count; i += 2) profile += "F" + std::to_string(i) + "=new" + std::to_string(i) + "\r\n";
    const TCGIIniFile ini = TCGIIniFile::FromText(profile);

    const auto names = ini.FormFieldNames();
    // The repeated keys add no names: 100000 keys give 100000 names.
    ASSERT_EQ(names->Count(), count);
    // Each name must compare strictly below the next, case ignored, so the list is sorted with no
    // duplicate; F1 comes before F10 and F10 before F100.
    for (int i = 1; i < count; ++i) ASSERT_LT(AnsiCompareText((*names)[i - 1], (*names)[i]), 0) << i;
    for (int i : {0, 1, 2, 77777, 99998, 99999}) {
        // Odd numbers were never given again and keep "old"; even ones take the later value, so
        // 77777 expects "old" and 99998 expects "new99998".
        const std::string expected = i % 2 ? "old" : "new" + std::to_string(i);
        EXPECT_EQ(ini.ReadValue("FORM LITERAL", "f" + std::to_string(i), kDefault), expected) << i;
    }
    // The CGI section between the two form blocks keeps its own key.
    EXPECT_EQ(ini.ReadValue("CGI", "X", kDefault), "1");
}
