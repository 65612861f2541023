// Status codes, redirects, non-HTML answers, cookies and the loud misuse
// cases of the output path: exact bytes for each, under a server that takes
// the status line from the program (lighttpd, nginx), under Apache, and for
// non-parsed-header (nph-) programs.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "Utf8Scope.h"

namespace calvane_test {
namespace {

// These are server identifications as sent in SERVER SOFTWARE. Only the Apache one changes the
// default status handling below.
const std::string kLighttpd = "lighttpd/1.4.69";
const std::string kApache = "Apache/2.4.62 (Debian)";
// A script name whose last component begins with "nph-" marks a non-parsed-header program.
const std::string kParsed = "/cgi-bin/app";
const std::string kNph = "/cgi-bin/nph-app";

// What names the case in failure messages. App runs as the request body, with nullptr for a
// request that writes nothing. Expected is the whole output.
struct StatusCase {
    const char* What;
    std::string Software, ScriptName;
    std::function<void()> App;
    std::string Expected;
};

// kContentType is followed directly by the body, so it ends the header, and kStatus is the status
// line written when none is chosen. An unknown code without a reason is written bare: 299 gives
// "HTTP/1.0 299". A bare Location in an nph- program gets "302 Found" added before it.
TEST(Status, BytesForEachServerAndProgramKind) {
    const auto notFound = [] {
        SetHttpStatus(404);
        Put("<p>");
    };
    const auto redirect = [] { HttpRedirect("/done"); };
    const StatusCase cases[] = {
        // Without a status of its own, Apache gets no status line from a
        // parsed-header program; an nph- program keeps it everywhere.
        {"apache parsed", kApache, kParsed, nullptr, kContentType},
        {"apache nph", kApache, kNph, nullptr, kStatus + kContentType},
        {"lighttpd parsed", kLighttpd, kParsed, nullptr, kStatus + kContentType},
        {"lighttpd nph", kLighttpd, kNph, nullptr, kStatus + kContentType},
        // A chosen status: a "Status:" line for parsed headers, the status
        // line for nph-.
        {"404 lighttpd", kLighttpd, kParsed, notFound, "Status:404 Not Found\r\n" + kContentType + "<p>"},
        {"404 apache", kApache, kParsed, notFound, "Status:404 Not Found\r\n" + kContentType + "<p>"},
        {"404 nph", kApache, kNph, notFound, "HTTP/1.0 404 Not Found\r\n" + kContentType + "<p>"},
        {"404 netscape", "Netscape-Enterprise/3.6", kParsed, notFound,
         "Status:404 Not Found\r\n" + kContentType + "<p>"},
        {"changed before the header", kLighttpd, kParsed,
         [] {
             // The later call replaces the earlier one, as long as nothing has been written yet.
             SetHttpStatus(404);
             SetHttpStatus(410);
         },
         "Status:410 Gone\r\n" + kContentType},
        {"own reason", kLighttpd, kParsed, [] { SetHttpStatus(418, "I'm a teapot"); },
         "Status:418 I'm a teapot\r\n" + kContentType},
        {"unknown code without reason", kLighttpd, kNph, [] { SetHttpStatus(299); },
         "HTTP/1.0 299\r\n" + kContentType},
        // Redirects: 303 by default, the code given otherwise.
        {"redirect", kLighttpd, kParsed, redirect, "Status:303 See Other\r\nLocation:/done\r\n" + kContentType},
        {"redirect apache", kApache, kParsed, redirect, "Status:303 See Other\r\nLocation:/done\r\n" + kContentType},
        {"redirect nph", kApache, kNph, redirect, "HTTP/1.0 303 See Other\r\nLocation:/done\r\n" + kContentType},
        {"redirect 301", kLighttpd, kParsed, [] { HttpRedirect("http://h/new", 301); },
         "Status:301 Moved Permanently\r\nLocation:http://h/new\r\n" + kContentType},
        // A bare Location line: the web server makes the status of a parsed
        // header; an nph- program must write one itself.
        {"location parsed", kLighttpd, kParsed, [] { PutHttpHeader("Location", "/a"); },
         "Location:/a\r\n" + kContentType},
        {"location nph", kLighttpd, kNph, [] { PutHttpHeader("Location", "/a"); },
         "HTTP/1.0 302 Found\r\nLocation:/a\r\n" + kContentType},
    };
    // Each row gets a fresh engine, so no status from an earlier row carries over.
    for (const StatusCase& c : cases) {
        TMemoryEngine engine;
        engine.Vars["SERVER SOFTWARE"] = c.Software;
        engine.Vars["SCRIPT NAME"] = c.ScriptName;
        EXPECT_EQ(engine.Run(c.App), c.Expected) << c.What;
    }
}

TEST(Status, TheScriptFileNameDecidesOverTheScriptName) {
    // A server may map an address onto a file of another name.
    TMemoryEngine engine;
    // SCRIPT FILENAME ends in "nph-app", which makes this an nph- program although SCRIPT NAME is
    // "/app", so even under Apache the status line appears.
    engine.Vars["SERVER SOFTWARE"] = kApache;
    engine.Vars["SCRIPT NAME"] = "/app";
    engine.Vars["SCRIPT FILENAME"] = "/srv/cgi-bin/nph-app";
    EXPECT_EQ(engine.Run(nullptr), kStatus + kContentType);
    // Only the last path component counts, and it must begin with "nph-". A "nph-dir" directory or
    // "xnph-" does not qualify.
    EXPECT_TRUE(IsNphFileName("nph-x"));
    EXPECT_FALSE(IsNphFileName("/cgi-bin/nph-dir/x"));
    EXPECT_FALSE(IsNphFileName("xnph-"));
}

// 99 and 1000 are refused as codes, and so is a reason or location holding CR LF, which would add
// header lines. 200 is refused as a redirect code. A refusal after output began keeps what was
// already written: the default header and "<p>", or the status and "X:1" without a header end.
TEST(Status, RefusedWhenTooLateOrMalformed) {
    const struct {
        const char* What;
        std::function<void()> App;
        std::string Written;
    } cases[] = {
        {"after the page began", [] { Put("<p>"); SetHttpStatus(404); }, kStatus + kContentType + "<p>"},
        {"after a header line", [] { PutHttpHeader("X", "1"); HttpRedirect("/a"); }, kStatus + "X:1\r\n"},
        {"code too small", [] { SetHttpStatus(99); }, ""},
        {"code too large", [] { SetHttpStatus(1000); }, ""},
        {"reason with a line break", [] { SetHttpStatus(200, "OK\r\nX-Evil:1"); }, ""},
        {"location with a line break", [] { HttpRedirect("/a\r\nSet-Cookie:x=1"); }, ""},
        {"redirect with a code that is no redirect", [] { HttpRedirect("/a", 200); }, ""},
    };
    for (const bool autoHeader : {true, false}) {
        for (const auto& c : cases) {
            // Without the automatic header only the refused redirects write
            // nothing at all: the others show the bytes of their own calls.
            if (!autoHeader && c.Written != "") continue;
            TMemoryEngine engine;
            engine.SetAutoHttpHeader(autoHeader);
            std::string error;
            // The handler keeps the message, and a row passes only when the refusal reached it as
            // an error.
            engine.SetOnRequestError([&](TObject*, const std::exception& e) { error = e.what(); });
            EXPECT_EQ(engine.Run(c.App), autoHeader ? c.Written : "") << c.What;
            EXPECT_FALSE(error.empty()) << c.What;
        }
    }
}

TEST(Status, StartsAfreshForEveryRequest) {
    TMemoryEngine engine;
    engine.Vars["SERVER SOFTWARE"] = kLighttpd;
    // A status chosen in one Run does not survive into the next Run on the same engine.
    EXPECT_EQ(engine.Run([] { SetHttpStatus(404); }), "Status:404 Not Found\r\n" + kContentType);
    EXPECT_EQ(engine.Run(nullptr), kStatus + kContentType);
}

TEST(NonHtml, OneCallSendsTheHeaderWithItsTypeAndTheBytes) {
    TScratchDir dir;
    // The file is written with an explicit length so its NUL byte is part of it; the upper-case
    // extension still maps to image/png.
    WriteFile(dir / "logo.PNG", std::string("\x89PNG\0", 5));
    WriteFile(dir / "data.bin", "xyz");
    const std::string png = dir / "logo.PNG", bin = dir / "data.bin";
    const struct {
        const char* What;
        bool AutoHeader;
        std::function<void()> App;
        std::string Expected;
    } cases[] = {
        {"json", true, [] { PutJson("{\"a\":1}"); }, kStatus + "content-type:application/json\r\n\r\n{\"a\":1}"},
        {"json in two calls", true,
         [] {
             // The second call adds bytes only, so there is one header followed by "[1,2]".
             PutJson("[1,");
             PutJson("2]");
         },
         kStatus + "content-type:application/json\r\n\r\n[1,2]"},
        {"json with a status", true,
         [] {
             // A status set earlier becomes the Status line ahead of the JSON content type; a
             // header line written earlier also stays ahead of it.
             SetHttpStatus(201);
             PutJson("{}");
         },
         "Status:201 Created\r\ncontent-type:application/json\r\n\r\n{}"},
        {"json after a cookie", true,
         [] {
             PutHttpHeader("Set-Cookie", "a=1");
             PutJson("{}");
         },
         kStatus + "Set-Cookie:a=1\r\ncontent-type:application/json\r\n\r\n{}"},
        {"text", true, [] { PutText("plain words"); }, kStatus + "content-type:text/plain\r\n\r\nplain words"},
        {"file, type from its extension", true, [png] { PutFile(png); },
         kStatus + "content-type:image/png\r\n\r\n" + std::string("\x89PNG\0", 5)},
        {"file, type given", true, [bin] { PutFile(bin, "application/x-thing"); },
         kStatus + "content-type:application/x-thing\r\n\r\nxyz"},
        {"file of unknown type", true, [bin] { PutFile(bin); },
         kStatus + "content-type:application/octet-stream\r\n\r\nxyz"},
        {"without the automatic header only the bytes", false, [] { PutJson("{}"); }, "{}"},
        {"without the automatic header the status goes first at once", false,
         [] {
             // Without the automatic header, HttpRedirect writes its status and Location at once,
             // and TerminateHttpHeader adds the blank line.
             HttpRedirect("/a");
             TerminateHttpHeader();
         },
         "Status:303 See Other\r\nLocation:/a\r\n\r\n"},
    };
    for (const auto& c : cases) {
        TMemoryEngine engine;
        engine.SetAutoHttpHeader(c.AutoHeader);
        EXPECT_EQ(engine.Run(c.App), c.Expected) << c.What;
    }
}

// A UTF-8 program's text and error pages say so; JSON is UTF-8 by definition
// and a file's bytes are the file's own.
TEST(NonHtml, AUtf8ProgramNamesItsCharsetOnTextOnly) {
    // The program counts as UTF-8 only while this object lives.
    calvane_test::TUtf8Scope utf8;
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { PutText("Zo\xc3\xab"); }, kStatus + "content-type:text/plain; charset=utf-8\r\n\r\nZo\xc3\xab"},
        {[] { PutJson("{}"); }, kStatus + "content-type:application/json\r\n\r\n{}"},
        {[] { throw std::runtime_error("boom"); }, "Status:500 Internal Server Error\r\ncontent-type:text/html; charset=utf-8\r\n"},
    };
    for (const auto& c : cases) {
        TMemoryEngine engine;
        // Only the header prefix is compared, so the text of the 500 error page does not matter
        // here.
        EXPECT_EQ(engine.Run(c.first).substr(0, c.second.size()), c.second);
    }
}

// A plain field can hold any text, an upload's value included; only a file
// that the engine stored for this request counts as uploaded.
TEST(Uploads, OnlyFilesStoredForTheRequestAreUploads) {
    const std::string stored = "/nonexistent/calvane-upload-0123";
    TMemoryEngine engine;
    // The field "f" names the stored path, which the request lists in TempFiles. "fake" names a
    // file that was never stored, and "plain" is ordinary text.
    engine.FormData = "f=%5B%2Fnonexistent%2Fcalvane-upload-0123%5D+5+text%2Fplain+binary+%5Bn.txt%5D"
                      "&fake=%5B%2Fetc%2Fpasswd%5D+5+text%2Fplain+binary+%5Bx%5D&plain=words";
    // fake and plain start true, so the checks below show that UploadedFile set them to false.
    bool real = false, fake = true, plain = true;
    TFormFileParts parts;
    engine.Run([&] {
        // TempFiles belongs to the request context, so it is filled inside Run, before any
        // UploadedFile call.
        CurrentRequestContext().TempFiles = std::make_unique<TStringList>();
        CurrentRequestContext().TempFiles->Add(stored);
        // Only this accepted call fills parts. OriginalName is the bracketed name at the end of
        // the field's value.
        real = UploadedFile("f", parts);
        fake = UploadedFile("fake", parts);
        plain = UploadedFile("plain", parts);
    });
    EXPECT_TRUE(real);
    EXPECT_FALSE(fake);
    EXPECT_FALSE(plain);
    EXPECT_EQ(parts.Path, stored);  // unchanged by the refusals
    EXPECT_EQ(parts.OriginalName, "n.txt");
}

TEST(NonHtml, AMissingFileIsAnErrorBeforeAnythingIsWritten) {
    TMemoryEngine engine;
    std::string error;
    engine.SetOnRequestError([&](TObject*, const std::exception& e) { error = e.what(); });
    TScratchDir dir;
    // Both a missing path and a directory fail before the header goes out, so Run's output is
    // empty and the error text quotes the path.
    for (const std::string& name : {std::string("/nonexistent/x.json"), dir.Path()}) {
        error.clear();
        EXPECT_EQ(engine.Run([&] { PutFile(name); }), "") << name;
        EXPECT_EQ(error, "PutFile: cannot read \"" + name + "\"");
    }
}

TEST(NonHtml, AFileLargerThanOnePieceArrivesWhole) {
    TScratchDir dir;
    // The 200000 bytes follow i * 7 mod 251, so values, NUL included, vary along the file. A
    // dropped or repeated piece would change the result.
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    WriteFile(dir / "big.bin", bytes);
    TMemoryEngine engine;
    EXPECT_EQ(engine.Run([&] { PutFile(dir / "big.bin"); }),
              kStatus + "content-type:application/octet-stream\r\n\r\n" + bytes);
}

TEST(NonHtml, JsonStrings) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"a\r\nb\tc", "\"a\\r\\nb\\tc\""},
        {std::string("nul\0\x1f\x7f", 6), "\"nul\\u0000\\u001f\\u007f\""},
        {"</script>", "\"</script>\""},
        {"Zo\xeb \x80 \x9f", "\"Zo\\u00eb \\u20ac \\u0178\""},  // Windows-1252 escaped
        // UTF-8 bytes in a Windows-1252 program are Windows-1252 characters.
        {"Zo\xc3\xab", "\"Zo\\u00c3\\u00ab\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.first), c.second) << c.first;

    // In UTF-8 mode, valid sequences pass through unescaped. Each invalid part becomes U+FFFD: the
    // overlong C0 AF gives two, the surrogate ED A0 80 three, and the cut E2 82 one.
    calvane_test::TUtf8Scope utf8;
    const std::pair<std::string, std::string> utf8Cases[] = {
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x98\x80", "\"Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x98\x80\""},  // kept
        // No valid UTF-8: overlong, a surrogate, a cut sequence; one U+FFFD per invalid part.
        {"\xc0\xaf \xed\xa0\x80 \xe2\x82", "\"\\ufffd\\ufffd \\ufffd\\ufffd\\ufffd \\ufffd\""},
    };
    for (const auto& c : utf8Cases) EXPECT_EQ(JsonString(c.first), c.second) << c.first;
}

TEST(NonHtml, ContentTypesByExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.json", "application/json"}, {"dir.d/A.HTML", "text/html"}, {"x.txt", "text/plain"},
        {"x.jpeg", "image/jpeg"},       {"x.svg", "image/svg+xml"},   {"x.css", "text/css"},
        {"noext", "application/octet-stream"}, {"x.tar.gz", "application/octet-stream"},
    };
    // The extension match ignores case ("A.HTML"), and a full stop in a directory does not count.
    // Both "noext" and "x.tar.gz" fall back to application/octet-stream.
    for (const auto& c : cases) EXPECT_EQ(ContentTypeForFile(c.first), c.second) << c.first;
}

TEST(Cookies, ReadByName) {
    const struct {
        const char* Header;
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"a=1; b=2", "b", "2"},
        {"a=1;b=2", "a", "1"},
        {"  sid = x%3B1 ; a=2", "sid", "x;1"},  // encoded as SetCookie writes it
        {"greeting=hello+world", "greeting", "hello world"},
        {"q=\"quoted\"", "q", "quoted"},
        {"a=1; a=2", "a", "1"},
        {"ab=1", "a", "<none>"},
        {"a", "a", "<none>"},
        {"x=; a=", "a", ""},
        {"", "a", "<none>"},
        {"A=1", "a", "<none>"},
    };
    // Pairs split at ";" with or without a space. Spaces around names and values are trimmed, and
    // values are percent-decoded, with "+" as a space and outer quotes removed. The name must
    // match whole and with case, and the first of two equal names wins. "a" without "=" counts as
    // absent, while "a=" gives an empty value.
    for (const auto& c : cases) EXPECT_EQ(CookieValue(c.Header, c.Name, "<none>"), c.Expected) << c.Header;
}

TEST(Cookies, SetCookieLines) {
    // Default options give Path=/, HttpOnly and SameSite=Lax with no Max-Age. Attributes appear in
    // the order Path, Domain, Max-Age, HttpOnly, Secure, SameSite.
    TCookieOptions session;
    TCookieOptions full;
    full.Path = "/shop";
    full.Domain = "shop.example";
    full.MaxAge = 3600;
    full.Secure = true;
    full.SameSite = "Strict";
    TCookieOptions bare;
    // Emptying Path and SameSite and clearing HttpOnly leaves only "name=value".
    bare.Path = "";
    bare.HttpOnly = false;
    bare.SameSite = "";
    TCookieOptions remove;
    // MaxAge 0 is written as Max-Age=0, unlike the default, which writes no Max-Age at all.
    remove.MaxAge = 0;
    const struct {
        const char* Name;
        std::string Value;
        TCookieOptions Options;
        std::string Expected;
    } cases[] = {
        {"sid", "abc", session, "sid=abc; Path=/; HttpOnly; SameSite=Lax"},
        {"sid", "abc", full,
         "sid=abc; Path=/shop; Domain=shop.example; Max-Age=3600; HttpOnly; Secure; SameSite=Strict"},
        {"n", "v", bare, "n=v"},
        {"n", "", remove, "n=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax"},
        // Bytes that could end the cookie or the header line are encoded.
        {"n", "a;b c\r\nSet-Cookie:x=1\"\\,\xe9", bare, "n=a%3Bb+c%0D%0ASet%2DCookie%3Ax%3D1%22%5C%2C%E9"},
    };
    // In the last row, every byte other than letters and digits is encoded: ";" as %3B, space as
    // "+", "-" as %2D and 0xE9 as %E9.
    for (const auto& c : cases) EXPECT_EQ(SetCookieLine(c.Name, c.Value, c.Options), c.Expected) << c.Name;
}

TEST(Cookies, UnsafeNamesAndOptionsAreRefused) {
    TCookieOptions badPath;
    badPath.Path = "/a; Domain=evil";
    TCookieOptions badDomain;
    badDomain.Domain = "a.example; Path=/";
    TCookieOptions badSameSite;
    badSameSite.SameSite = "lax ";
    TCookieOptions noneWithoutSecure;
    noneWithoutSecure.SameSite = "None";
    const struct {
        const char* Name;
        TCookieOptions Options;
    } cases[] = {
        {"", {}}, {"a b", {}}, {"a=b", {}}, {"a;b", {}}, {"a\r\n", {}}, {"\xe9", {}},
        {"a", badPath}, {"a", badDomain}, {"a", badSameSite}, {"a", noneWithoutSecure},
    };
    // A name is refused when it is empty or holds a space, "=", ";", a line break or a byte above
    // 0x7F. A Path or Domain containing ";" is refused too, as are SameSite with a trailing space
    // and SameSite=None without Secure.
    for (const auto& c : cases) EXPECT_THROW(SetCookieLine(c.Name, "v", c.Options), Exception) << c.Name;
}

TEST(Cookies, ThroughTheRequest) {
    TMemoryEngine engine;
    engine.Vars["HTTP COOKIE"] = "theme=dark; sid=42";
    std::string seen;
    // CookieVar reads the request's HTTP COOKIE header and falls back to its default. SetCookie
    // adds a Set-Cookie line with default options ahead of the content type.
    EXPECT_EQ(engine.Run([&] {
        seen = CookieVar("sid") + "|" + CookieVar("none", "default");
        SetCookie("theme", "light");
        Put("<p>");
    }),
              kStatus + "Set-Cookie:theme=light; Path=/; HttpOnly; SameSite=Lax\r\n" + kContentType + "<p>");
    EXPECT_EQ(seen, "42|default");
    // The Windows CGI engine reports a missing cookie header as the sentinel.
    engine.Vars["HTTP COOKIE"] = NotAvailable;
    // The sentinel reads as no cookie header, so the default comes back.
    engine.Run([&] { seen = CookieVar("sid", "none"); });
    EXPECT_EQ(seen, "none");
}

}  // namespace
}  // namespace calvane_test
