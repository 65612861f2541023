// Multipart bodies into form data and stored uploads: what each request
// gets, which files are left in the upload directory, and what the log is
// told, for good bodies and for each kind of bad one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include <calvane/calvane.h>

#include "ChildProcess.h"

using namespace calvane;

namespace {

// The boundary is "B", so each part starts with a "--B" line, and kEnd ("--B--") closes the body.
const std::string kType = "multipart/form-data; boundary=B";

std::string Field(const std::string& Name, const std::string& Value) {
    return "--B\r\nContent-Disposition: form-data; name=\"" + Name + "\"\r\n\r\n" + Value + "\r\n";
}

// Builds a file part. Headers defaults to a text/plain Content-Type, and "" gives a part with no
// header besides the disposition.
std::string File(const std::string& Name, const std::string& FileName, const std::string& Content,
                 const std::string& Headers = "Content-Type: text/plain\r\n") {
    return "--B\r\nContent-Disposition: form-data; name=\"" + Name + "\"; filename=\"" + FileName + "\"\r\n" +
           Headers + "\r\n" + Content + "\r\n";
}

const std::string kEnd = "--B--\r\n";

// Reads Body in pieces of at most 5 bytes, as a pipe may deliver it.
TMultipartForm Read(const std::string& Body, const std::string& Dir, const std::string& Type = kType,
                    int64_t Length = -1) {
    size_t pos = 0;
    // The reader hands out at most 5 bytes per call and 0 at the end, so boundaries and headers
    // arrive split across reads.
    auto reader = [&](char* Buffer, int32_t Count) {
        const size_t n = std::min({Body.size() - pos, size_t(Count), size_t(5)});
        std::memcpy(Buffer, Body.data() + pos, n);
        pos += n;
        return int32_t(n);
    };
    // A Length of -1 stands for the body's own size. Any other length is passed on as given, so a
    // test can announce fewer bytes than it sends.
    return ReadMultipartForm(Type, Length < 0 ? int64_t(Body.size()) : Length, reader, Dir);
}

// The sorted full paths of everything in Dir.
std::vector<std::string> DirEntries(const std::string& Dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Content(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The form data with each stored file's path made "<FILEn>".
std::string WithoutPaths(std::string Data, const std::vector<std::string>& Files) {
    // Only the first occurrence of each path is replaced, and a path's index in Files gives its
    // number.
    for (size_t i = 0; i < Files.size(); ++i) {
        const std::string encoded = URLEncode(Files[i]);
        const size_t at = Data.find(encoded);
        if (at != std::string::npos) Data.replace(at, encoded.size(), "<FILE" + std::to_string(i) + ">");
    }
    return Data;
}

// Fields are URL-encoded: space as '+', '&' as %26, '=' as %3D and byte EB as %EB. A file becomes
// "[path] size type binary [name]", encoded. A file part with no file name and no content gives an
// empty field and no file, and a file part without a Content-Type is reported as text/plain.
TEST(MultipartForm, FieldsAndFilesBecomeFormData) {
    childproc::ScopedDir dir;
    const std::string png("\x89PNG\r\n\x1a\n\0\xff", 10);
    const std::string body = Field("Customer", "Zo\xeb & Co=1") + File("photo", "holiday.png", png,
                                                                        "Content-Type: image/png\r\n") +
                             Field("Customer", "second") + File("empty", "", "") +
                             File("notes", "a b.txt", "line\r\n", "") + kEnd;
    const TMultipartForm form = Read(body, dir.Path);
    // Problems[0] is evaluated only when the expectation fails, which is exactly when Problems is
    // not empty.
    EXPECT_TRUE(form.Problems.empty()) << form.Problems[0];
    ASSERT_EQ(form.Files.size(), 2u);
    // The directory holds just the two uploads; min and max put them in the sorted order that
    // DirEntries returns.
    EXPECT_EQ(DirEntries(dir.Path), (std::vector<std::string>{std::min(form.Files[0], form.Files[1]),
                                                              std::max(form.Files[0], form.Files[1])}));
    EXPECT_EQ(WithoutPaths(form.FormData, form.Files),
              "Customer=Zo%EB+%26+Co%3D1&photo=%5B<FILE0>%5D+10+image%2Fpng+binary+%5Bholiday.png%5D&"
              "Customer=second&empty=&notes=%5B<FILE1>%5D+6+text%2Fplain+binary+%5Ba+b.txt%5D");
    EXPECT_EQ(Content(form.Files[0]), png);
    EXPECT_EQ(Content(form.Files[1]), "line\r\n");
    // A stored name is "calvane-upload-" followed by 32 lower-case hex digits, inside the given
    // directory, with mode 0600. lstat looks at the entry itself, not at whatever a link points
    // to.
    const std::regex name(dir.Path + "/calvane-upload-[0-9a-f]{32}");
    for (const std::string& f : form.Files) {
        EXPECT_TRUE(std::regex_match(f, name)) << f;
        struct stat st {};
        ASSERT_EQ(lstat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << f;
    }
    EXPECT_NE(form.Files[0], form.Files[1]);
    // Read back through the form lookups, as an application does.
    EXPECT_EQ(URLParseString("customer", form.FormData, "-"), "Zo\xeb & Co=1\r\nsecond");
    TFormFileParts parts;
    ASSERT_TRUE(SplitFormFile(URLParseQueryString("photo", form.FormData), parts));
    EXPECT_EQ(parts.Path, form.Files[0]);
    EXPECT_EQ(parts.Length, 10);
    EXPECT_EQ(parts.ContentType, "image/png");
    EXPECT_EQ(parts.OriginalName, "holiday.png");
}

// Each bad body: the form data the request gets (file paths as <FILEn>),
// how many uploads are kept, and the log line.
TEST(MultipartForm, BadBodiesGiveThePartsBeforeOrNothingAndLeaveNoFileBehind) {
    // two is a field and a complete file without the closing line. parts1001 holds one field more
    // than kMultipartMaxParts.
    const std::string two = Field("a", "1") + File("f", "x.bin", "abc");
    const std::string parts1001 = [] {
        std::string b;
        for (int i = 0; i <= kMultipartMaxParts; ++i) b += Field("p", "v");
        return b + kEnd;
    }();
    // In these cases every problem except a cut-short body drops the whole form and every upload.
    // A cut-short body keeps the parts completed before it, files included, and removes any file
    // it was still writing.
    const struct {
        const char* What;
        std::string Type;
        std::string Body;
        int64_t Length;  // -1: the body's length
        std::string Data;
        size_t Kept;
        std::string Log;
    } cases[] = {
        {"no boundary", "multipart/form-data", two + kEnd, -1, "", 0,
         "multipart/form-data: no valid boundary in the content type; the request runs without form data"},
        {"boundary over 70 bytes", "multipart/form-data; boundary=" + std::string(71, 'B'), two + kEnd, -1, "", 0,
         "multipart/form-data: no valid boundary in the content type; the request runs without form data"},
        {"a part without headers", kType, two + "--B\r\n\r\nv\r\n" + kEnd, -1, "", 0,
         "multipart/form-data: a part without headers; the request runs without form data"},
        {"a part without a name", kType, two + "--B\r\nContent-Type: text/plain\r\n\r\nv\r\n" + kEnd, -1, "", 0,
         "multipart/form-data: a part whose headers are too long, malformed or name no form field; the request "
         "runs without form data"},
        {"text after a boundary", kType, two + "--Bx\r\n", -1, "", 0,
         "multipart/form-data: a boundary line with trailing text; the request runs without form data"},
        {"more parts than the limit", kType, File("f", "x.bin", "abc") + parts1001, -1, "", 0,
         "multipart/form-data: more parts than the limit (1000); the request runs without form data"},
        {"the body ends inside a file", kType, two + File("g", "y.bin", "partial"), -8,
         "a=1&f=%5B<FILE0>%5D+3+text%2Fplain+binary+%5Bx.bin%5D", 1,
         "multipart/form-data: the body ends before its closing boundary; the request runs with the parts read "
         "before"},
        {"the body ends after a field", kType, Field("a", "1") + "--B", -1, "a=1", 0,
         "multipart/form-data: the body ends before its closing boundary; the request runs with the parts read "
         "before"},
        {"Content-Length shorter than the body", kType, two + kEnd, 20, "", 0,
         "multipart/form-data: the body ends before its closing boundary; the request runs with the parts read "
         "before"},
    };
    for (const auto& c : cases) {
        childproc::ScopedDir dir;
        // A Length of -8 announces 8 bytes fewer than are sent, so the announced body ends inside
        // the content of file g.
        const int64_t length = c.Length == -8 ? int64_t(c.Body.size()) - 8 : c.Length;
        const TMultipartForm form = Read(c.Body, dir.Path, c.Type, length);
        EXPECT_EQ(WithoutPaths(form.FormData, form.Files), c.Data) << c.What;
        EXPECT_EQ(form.Files.size(), c.Kept) << c.What;
        EXPECT_EQ(DirEntries(dir.Path), form.Files) << c.What;  // nothing but the kept uploads
        EXPECT_EQ(form.Problems, std::vector<std::string>{c.Log}) << c.What;
    }
}

// The name as sent is reported, with the control bytes 0x01 and 0x7F turned into '_', but the file
// is stored under its random name. A name containing "] [" still comes back whole from
// SplitFormFile.
TEST(MultipartForm, HostileFileNamesAreReportedNeverUsed) {
    const struct {
        std::string Sent;
        std::string Reported;
    } cases[] = {
        {"../../etc/passwd", "../../etc/passwd"},
        {"C:\\Users\\ann\\cv.pdf", "C:\\Users\\ann\\cv.pdf"},
        {"a\x01" "b\x7f" "c.txt", "a_b_c.txt"},
        {"..", ".."},
        {"/abs] [x", "/abs] [x"},
    };
    for (const auto& c : cases) {
        childproc::ScopedDir dir;
        const TMultipartForm form = Read(File("f", c.Sent, "data") + kEnd, dir.Path);
        ASSERT_EQ(form.Files.size(), 1u) << c.Sent;
        EXPECT_EQ(DirEntries(dir.Path), form.Files) << c.Sent;  // stored under its random name only
        TFormFileParts parts;
        ASSERT_TRUE(SplitFormFile(URLParseQueryString("f", form.FormData), parts)) << c.Sent;
        EXPECT_EQ(parts.OriginalName, c.Reported);
        EXPECT_EQ(parts.Path, form.Files[0]);
        // Each such name gives exactly one problem line, and the upload is still kept.
        EXPECT_EQ(form.Problems, std::vector<std::string>{"multipart/form-data: the file name [" + c.Reported +
                                                          "] is not a plain name; it is reported only"});
    }
}

// The target directory does not exist, so storing the file fails, and the field read before it is
// discarded too. rfind at 0 checks only that the message starts with this text.
TEST(MultipartForm, AnUploadThatCannotBeStoredDiscardsTheForm) {
    childproc::ScopedDir dir;
    const std::string missing = dir.Path + "/no-such-dir";
    const TMultipartForm form = Read(Field("a", "1") + File("f", "x", "abc") + kEnd, missing);
    EXPECT_EQ(form.FormData, "");
    EXPECT_TRUE(form.Files.empty());
    ASSERT_EQ(form.Problems.size(), 1u);
    EXPECT_EQ(form.Problems[0].rfind("multipart/form-data: upload not stored (cannot create a file in " + missing +
                                         ": No such file or directory); the request runs without form data",
                                     0),
              0u)
        << form.Problems[0];
}

// A trailing slash is dropped, except from the root. An empty setting uses TMPDIR when it is an
// absolute path and /tmp otherwise. TMPDIR is saved and then restored or unset, so later tests see
// it unchanged.
TEST(MultipartForm, UploadDirectory) {
    EXPECT_EQ(UploadDirectory("/var/up/"), "/var/up");
    EXPECT_EQ(UploadDirectory("/"), "/");
    const char* saved = getenv("TMPDIR");
    const std::string keep = saved ? saved : "";
    setenv("TMPDIR", "/srv/tmp", 1);
    EXPECT_EQ(UploadDirectory(""), "/srv/tmp");
    setenv("TMPDIR", "relative", 1);
    EXPECT_EQ(UploadDirectory(""), "/tmp");
    if (saved) setenv("TMPDIR", keep.c_str(), 1);
    else unsetenv("TMPDIR");
}

}  // namespace
