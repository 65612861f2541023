// The automatic HTTP header: exact bytes for each way an application can
// start its output, with the header switched on and off and under a server
// that wants no status line.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Utf8Scope.h"

namespace calvane_test {
namespace {

struct HeaderCase {
    const char* What;
    bool AutoHeader;
    const char* Software;
    std::function<void()> App;
    std::string Expected;
};

void Binary(const std::string& Bytes) { PutBinary(Bytes.data(), static_cast<int32_t>(Bytes.size())); }

std::vector<HeaderCase> Cases() {
    const std::string H = kStatus + kContentType;
    const std::string gif("GIF89a\0\x01", 8);
    return {
        // The rows of the byte table.
        {"nothing", true, "lighttpd/1.4", nullptr, H},
        {"html first", true, "lighttpd/1.4", [] { Put("<html>"); }, H + "<html>"},
        // A line waits for the header lines that its own Put writes first.
        {"html line first", true, "lighttpd/1.4", [] { PutLine("<html>"); }, H + "<html>\r\n"},
        {"long line, then a short one", true, "lighttpd/1.4",
         [] {
             PutLine("<" + std::string(20000, 'x'));
             PutLine("<b>");
             PutHttpHeader("X", "late");
         },
         H + "<" + std::string(20000, 'x') + "\r\n<b>\r\n"},
        {"cookie then html", true, "lighttpd/1.4",
         [] {
             PutHttpHeader("Set-Cookie", "id=1");
             Put("<p>");
         },
         kStatus + "Set-Cookie:id=1\r\n" + kContentType + "<p>"},
        {"location only", true, "lighttpd/1.4", [] { PutHttpHeader("Location", "http://h/x"); },
         "Location:http://h/x\r\n" + kContentType},
        {"image after own content type", true, "lighttpd/1.4",
         [gif] {
             PutHttpHeader("Content-Type", "image/gif");
             Binary(gif);
         },
         kStatus + "Content-Type:image/gif\r\n" + kContentType + gif},
        // The same under a server that must not get a status line.
        {"netscape nothing", true, "Netscape-Enterprise/3.6", nullptr, kContentType},
        {"netscape html", true, "x netscape y", [] { Put("<html>"); }, kContentType + "<html>"},
        {"netscape cookie", true, "NETSCAPE",
         [] {
             PutHttpHeader("Set-Cookie", "id=1");
             Put("<p>");
         },
         "Set-Cookie:id=1\r\n" + kContentType + "<p>"},
        // Apache makes the status line of a parsed-header program itself;
        // a non-parsed-header program (nph-) writes its own.
        {"apache nothing", true, "Apache/2.4.62 (Debian)", nullptr, kContentType},
        {"apache in lower case", true, "my apache", nullptr, kContentType},
        {"apache with a letter beyond ASCII", true, "\xC1pache/2", nullptr, H},
        {"apache cookie", true, "Apache/2.4",
         [] {
             PutHttpHeader("Set-Cookie", "id=1");
             Put("<p>");
         },
         "Set-Cookie:id=1\r\n" + kContentType + "<p>"},
        // Text that is not HTML is taken for the application's own header
        // text; the header is then completed at the end of the request.
        {"greeting first", true, "lighttpd/1.4", [] { Put("Hello"); }, "Hello" + H},
        {"empty line first", true, "lighttpd/1.4", [] { PutLine(""); }, "\r\n" + H},
        // The name is looked up inside "LOCATION", not the other way round.
        {"location lower case", true, "lighttpd/1.4", [] { PutHttpHeader("location", "/a"); }, "location:/a\r\n" + kContentType},
        {"prefix of location", true, "lighttpd/1.4", [] { PutHttpHeader("Loc", "/a"); }, "Loc:/a\r\n" + kContentType},
        {"content-location", true, "lighttpd/1.4", [] { PutHttpHeader("Content-Location", "/a"); },
         kStatus + "Content-Location:/a\r\n" + kContentType},
        {"end of location", true, "lighttpd/1.4", [] { PutHttpHeader("cation", "/a"); }, "cation:/a\r\n" + kContentType},
        {"longer than location", true, "lighttpd/1.4", [] { PutHttpHeader("Locations", "/a"); },
         kStatus + "Locations:/a\r\n" + kContentType},
        {"location with a letter beyond ASCII", true, "lighttpd/1.4", [] { PutHttpHeader("Loc\xE1tion", "/a"); },
         kStatus + "Loc\xE1tion:/a\r\n" + kContentType},
        {"empty name", true, "lighttpd/1.4", [] { PutHttpHeader("", "v"); }, kStatus + ":v\r\n" + kContentType},
        {"location as second header", true, "lighttpd/1.4",
         [] {
             PutHttpHeader("Set-Cookie", "a");
             PutHttpHeader("Location", "/b");
         },
         kStatus + "Set-Cookie:a\r\nLocation:/b\r\n" + kContentType},
        {"second html writes no second header", true, "lighttpd/1.4",
         [] {
             Put("<a>");
             PutLine("<b>");
         },
         H + "<a><b>\r\n"},
        // A header line after the header was completed is left out of the
        // body (and logged, see LateHeaderLine below).
        {"header line after the header is done", true, "lighttpd/1.4",
         [] {
             Put("<p>");
             PutHttpHeader("X", "1");
         },
         H + "<p>"},
        {"empty binary completes the header", true, "lighttpd/1.4", [] { PutBinary("", 0); }, H},
        {"binary first", true, "lighttpd/1.4", [] { Binary("<>"); }, H + "<>"},
        // With the automatic header off nothing is added.
        {"off: nothing", false, "lighttpd/1.4", nullptr, ""},
        {"off: header line", false, "lighttpd/1.4", [] { PutHttpHeader("X", "1"); }, "X:1\r\n"},
        {"off: terminate", false, "lighttpd/1.4", [] { TerminateHttpHeader(); }, "\r\n"},
        {"off: html", false, "lighttpd/1.4", [] { Put("<p>"); }, "<p>"},
        {"off: binary", false, "lighttpd/1.4", [] { Binary("ab"); }, "ab"},
    };
}

TEST(AutoHeader, BytesForEachKindOfOutput) {
    for (const HeaderCase& c : Cases()) {
        TMemoryEngine engine;
        engine.SetAutoHttpHeader(c.AutoHeader);
        engine.Vars["SERVER SOFTWARE"] = c.Software;
        EXPECT_EQ(engine.Run(c.App), c.Expected) << c.What;
    }
}

// Header names and values with a line break, as a client could send them
// in form data: each would add header lines of the client's choosing.
const std::pair<std::string, std::string> kInjections[] = {
    {"X-Name", "a\nSet-Cookie:session=evil"},
    {"X-Name", "a\r\nSet-Cookie:session=evil"},
    {"X-Name", "trailing\r"},
    {"Set-Cookie:session=evil\nX-Name", "v"},
    {"\n", ""},
};

TEST(HeaderInjection, ALineBreakInANameOrValueIsRefusedAndNothingOfItWritten) {
    for (const auto& c : kInjections) {
        TMemoryEngine engine;
        std::string error;
        engine.SetOnRequestError([&](TObject*, const std::exception& e) { error = e.what(); });
        const std::string out = engine.Run([&] {
            PutHttpHeader("X-Ok", "1");
            PutHttpHeader(c.first, c.second);
        });
        EXPECT_EQ(out, kStatus + "X-Ok:1\r\n") << c.first << "|" << c.second;
        EXPECT_NE(error.find("HTTP header refused"), std::string::npos) << error;
    }
}

TEST(AutoHeader, UsesAutoContentType) {
    TMemoryEngine engine;
    engine.SetAutoContentType("text/plain; charset=windows-1252");
    EXPECT_EQ(engine.Run([] { Put("<x>"); }), kStatus + "content-type:text/plain; charset=windows-1252\r\n\r\n<x>");
}

TEST(AutoHeader, Utf8TextNamesTheCharsetOfTextTypes) {
    TUtf8Scope utf8;
    struct Case {
        std::string Type;
        std::string Sent;
    };
    const Case cases[] = {
        {"text/html", "text/html; charset=utf-8"},
        {"Text/Plain", "Text/Plain; charset=utf-8"},
        {"text/plain; charset=windows-1252", "text/plain; charset=windows-1252"},  // the program's own choice
        {"text/csv;CHARSET=UTF-8", "text/csv;CHARSET=UTF-8"},
        {"image/gif", "image/gif"},
        {"application/json", "application/json"},
    };
    for (const Case& c : cases) {
        TMemoryEngine engine;
        engine.SetAutoContentType(c.Type);
        // Each way of completing the header: text, bytes, nothing at all.
        EXPECT_EQ(engine.Run([] { Put("<x>"); }), kStatus + "content-type:" + c.Sent + "\r\n\r\n<x>") << c.Type;
        EXPECT_EQ(engine.Run([] { PutBinary("b", 1); }), kStatus + "content-type:" + c.Sent + "\r\n\r\nb") << c.Type;
        EXPECT_EQ(engine.Run(nullptr), kStatus + "content-type:" + c.Sent + "\r\n\r\n") << c.Type;
    }
}

TEST(AutoHeader, FlagsStartAfreshForEveryRequest) {
    TMemoryEngine engine;
    const std::string H = kStatus + kContentType;
    EXPECT_EQ(engine.Run([] { Put("<a>"); }), H + "<a>");
    EXPECT_EQ(engine.Run([] { PutHttpHeader("Set-Cookie", "b"); }), kStatus + "Set-Cookie:b\r\n" + kContentType);
}

TEST(AutoHeader, BaseReadBinaryReadsNothing) {
    TMemoryEngine engine;
    engine.Body = "body";
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(engine.THttpEngine::ReadBinary(buf, 4), 0);
    EXPECT_EQ(std::string(buf, 4), "xxxx");
}

}  // namespace
}  // namespace calvane_test
