// The form value of an uploaded file, split into its parts and built back.
#include <gtest/gtest.h>

#include <calvane/calvane.h>

using namespace calvane;

namespace {

TEST(SplitFormFile, ValuesOfBothInterfaces) {
    const struct {
        std::string Value;
        bool Ok;
        TFormFileParts Parts;
    } cases[] = {
        // As a Windows CGI server writes it, and as the standard CGI engine does.
        {"[C:\\TEMP\\up.bin] 5 application/octet-stream binary [photo.jpg]", true,
         {"C:\\TEMP\\up.bin", 5, "application/octet-stream", "binary", "photo.jpg"}},
        {"[/tmp/calvane-upload-00ff] 0 text/plain binary []", true,
         {"/tmp/calvane-upload-00ff", 0, "text/plain", "binary", ""}},
        // Brackets and blanks in the name, "] " in the path.
        {"[/up] 1/x] 12 image/png 7bit [my [best] pic.png]", true,
         {"/up] 1/x", 12, "image/png", "7bit", "my [best] pic.png"}},
        {"[/p] 9999999999 a/b binary [../../etc/passwd]", true,
         {"/p", 9999999999, "a/b", "binary", "../../etc/passwd"}},
        // Not an upload's value.
        {"", false, {}},
        {"plain text", false, {}},
        {"[/p] a.txt", false, {}},
        {"[/p] 5 text/plain binary photo.jpg", false, {}},
        {"[/p] 5 text/plain [photo.jpg]", false, {}},
        {"[/p] -5 text/plain binary [x]", false, {}},
        {"[/p] 5  text/plain binary [x]", false, {}},
        {"[/p] 5 text/plain binary [x", false, {}},
        {"[/p] 1234567890123456789 a/b binary [x]", false, {}},
    };
    for (const auto& c : cases) {
        TFormFileParts p{"unchanged", -1, "", "", ""};
        EXPECT_EQ(SplitFormFile(c.Value, p), c.Ok) << c.Value;
        const TFormFileParts& want = c.Ok ? c.Parts : TFormFileParts{"unchanged", -1, "", "", ""};
        EXPECT_EQ(p.Path, want.Path) << c.Value;
        EXPECT_EQ(p.Length, want.Length) << c.Value;
        EXPECT_EQ(p.ContentType, want.ContentType) << c.Value;
        EXPECT_EQ(p.Encoding, want.Encoding) << c.Value;
        EXPECT_EQ(p.OriginalName, want.OriginalName) << c.Value;
        if (c.Ok) {
            EXPECT_EQ(FormFileValue(p), c.Value);
        }
    }
}

}  // namespace
