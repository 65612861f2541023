// TCGIWinEngine serving requests laid out as a Windows CGI 1.3a server lays
// them out; the output file is compared byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "WinCgiFixture.h"

using namespace calvane;
using namespace wincgi_test;

namespace {

// The body of the POST request below; "essay" is also announced in
// [Form Huge] at offset 10, length 18.
const std::string kBody = "a=1&essay=Long+text+%26+more&city=Rome";

// The POST profile exercises every section the engine reads. [CGI] holds the 1.3a keys. [Accept]
// and [Extra Headers] are further sources for ServerVar. [System] names the output and content
// files, and the four form sections give literal, external-file, huge and uploaded values. Content
// Length=38 matches kBody: "a=1&" is 4 bytes, "essay=" 6, the encoded essay 18 and "&city=Rome"
// 10. "Empty Here" appears both empty in [CGI] and with a value in [System], so a test can see
// which one wins.
const char* const kPostProfile = R"([CGI]
Request Protocol=HTTP/1.0
Request Method=POST
Executable Path=/cgi-win/echo.exe
Logical Path=/extra/path
Physical Path=/srv/www/extra/path
Query String=
Server Software=TestServer/1.0
Server Name=www.example.test
Server Port=8080
CGI Version=CGI/1.3a (Win)
Remote Address=127.0.0.1
Remote Host=client.example.test
User Agent=Mozilla/4.0 (compatible)
Authentication Method=Basic
Authenticated Username=alice
Content Type=application/x-www-form-urlencoded
Content Length=38
Empty Here=

[Accept]
text/html=Yes
Only In Accept=found

[System]
GMT Offset=3600
Debug Mode=No
Output File=@DIR@/request.out
Content File=@DIR@/request.inp
Empty Here=not this

[Extra Headers]
Cookie=session=abc; theme=dark
Host=www.example.test

[Form Literal]
city=Rome
city_1=Paris
city_2=Oslo
gap=one
gap_2=three
name=  Ann Lee  
fake=[/etc/passwd] 5 text/plain binary [x]

[Form External]
comment=@DIR@/ext 1.txt 11
short=@DIR@/ext2.txt 10
nolength=@DIR@/ext2.txt
gone=@DIR@/missing.txt 5

[Form Huge]
essay=10 18

[Form File]
upload=[@DIR@/up.bin] 5 application/octet-stream binary [photo.jpg]
)";

// A byte sink that remembers the size of every write.
class RecordingStream : public TStream {
public:
    // Writes holds the Count of each Write call in call order, so a test can see how one PutBinary
    // call was split.
    std::vector<int32_t> Writes;
    // Reads yield no bytes and Seek always reports 0; only the write sizes matter to the tests
    // that use this stream.
    int32_t Read(void*, int32_t) override { return 0; }
    // Write reports the whole Count as written, so the engine never sees a short write.
    int32_t Write(const void*, int32_t Count) override {
        Writes.push_back(Count);
        return Count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

}  // namespace

class WinEnginePost : public WinCgiTest {
protected:
    // The base SetUp must run first, since it creates the directory and the paths that the files
    // below are written to.
    void SetUp() override {
        WinCgiTest::SetUp();
        WriteProfile(kPostProfile);
        // The content file holds kBody, which both the [Form Huge] entry and ReadBinary read from.
        WriteFile(ContentPath, kBody);
        // "ext 1.txt" has a blank in its name and holds 20 bytes, more than the 11 its entry
        // states, so the value must stop after 11 bytes at "hello world".
        WriteFile(Dir + "/ext 1.txt", "hello world and more");
        // ext2.txt is 5 bytes with a NUL at index 2 while its entry states 10, so the value ends
        // at the NUL as "ab".
        WriteFile(Dir + "/ext2.txt", std::string("ab\0cd", 5));
    }
};

TEST_F(WinEnginePost, ServerVariablesComeFromTheProfileAnd13aNames) {
    std::vector<std::pair<std::string, std::string>> got;
    Run([&](TObject*) {
        // Going through a THttpEngine reference checks that the base-class getters reach the
        // Windows CGI profile.
        THttpEngine& e = *Engine;
        got = {
            {"ServerSoftware", e.GetServerSoftware()},
            {"ServerName", e.GetServerName()},
            {"ServerPort", e.GetServerPort()},
            {"RequestMethod", e.GetRequestMethod()},
            {"ScriptName", e.GetScriptName()},
            {"script_name", e.ServerVar("script_name")},
            {"Script Name", e.ServerVar("Script Name")},
            {" script name", e.ServerVar(" script name")},
            {" remote addr ", e.ServerVar(" remote addr ")},
            {"URL", e.GetURL()},
            {"RemoteHost", e.GetRemoteHost()},
            {"RemoteAddr", e.GetRemoteAddr()},
            {"UserAgent", e.GetUserAgent()},
            {"ServerProtocol", e.GetServerProtocol()},
            {"PathInfo", e.GetPathInfo()},
            {"PathTranslated", e.GetPathTranslated()},
            {"AuthType", e.GetAuthType()},
            {"RemoteUser", e.GetRemoteUser()},
            {"Remote User", e.ServerVar("Remote User")},
            {"GatewayInterface", e.GetGatewayInterface()},
            {"ContentType", e.GetContentType()},
            {"ContentLength", std::to_string(e.GetContentLength())},
            {"HttpCookie", e.GetHttpCookie()},
            {"QueryString", e.GetQueryString()},
            {"RemoteIdent", e.GetRemoteIdent()},
            {"only_in_accept", e.ServerVar("only_in_accept")},
            {"empty in CGI", e.ServerVar("EMPTY_HERE")},
            {"extra header", e.ServerVar("host")},
            {"absent", e.ServerVar("nothing")},
        };
    });
    // Expected results, traced through the profile. "EMPTY_HERE" finds the empty [CGI] entry and
    // does not fall through to the "not this" in [System]. "only_in_accept" is found in [Accept],
    // "host" in [Extra Headers], and HttpCookie comes from the Cookie extra header. RemoteIdent
    // has no key in the profile and gives "".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ServerSoftware", "TestServer/1.0"},
        {"ServerName", "www.example.test"},
        {"ServerPort", "8080"},
        {"RequestMethod", "POST"},
        {"ScriptName", "/cgi-win/echo.exe"},
        {"script_name", "/cgi-win/echo.exe"},
        {"Script Name", "/cgi-win/echo.exe"},
        {" script name", ""},  // a key "Script Name", which the profile lacks
        {" remote addr ", "127.0.0.1"},
        {"URL", "/cgi-win/echo.exe"},
        {"RemoteHost", "client.example.test"},
        {"RemoteAddr", "127.0.0.1"},
        {"UserAgent", "Mozilla/4.0 (compatible)"},
        {"ServerProtocol", "HTTP/1.0"},
        {"PathInfo", "/extra/path"},
        {"PathTranslated", "/srv/www/extra/path"},
        {"AuthType", "Basic"},
        {"RemoteUser", "alice"},
        {"Remote User", "alice"},
        {"GatewayInterface", "CGI/1.3a (Win)"},
        {"ContentType", "application/x-www-form-urlencoded"},
        {"ContentLength", "38"},
        {"HttpCookie", "session=abc; theme=dark"},
        {"QueryString", ""},
        {"RemoteIdent", ""},
        {"only_in_accept", "found"},
        {"empty in CGI", ""},
        {"extra header", "www.example.test"},
        {"absent", ""},
    };
    // Comparing the whole labelled vector reports every mismatch with its name in a single
    // failure.
    EXPECT_EQ(got, expected);
}

TEST_F(WinEnginePost, FormFieldsFromEveryFormSection) {
    std::vector<std::pair<std::string, std::string>> got;
    std::string names, firstCity, body;
    int cityLines = 0;
    Run([&](TObject*) {
        for (const char* n : {"city", "gap", "name", "comment", "short", "nolength", "gone", "essay", "upload", "absent"})
            got.emplace_back(n, Engine->FormVar(n, "<none>"));
        // FormVariable is asked for "CITY" in capitals and still finds the field, but it returns
        // only the first line, "Rome", where FormVar joins all three.
        firstCity = Engine->FormVariable("CITY");
        // FormMultiLineVariable gives one line per entry of city, city_1 and city_2, so 3.
        cityLines = Engine->FormMultiLineVariable("city")->Count();
        const auto list = Engine->FormVarNames();
        for (int i = 0; i < list->Count(); ++i) names += (*list)[i] + ",";
        // The 100-byte buffer is larger than the 38-byte body, so a single ReadBinary returns all
        // of it. Its return value decides how many bytes are kept.
        char buf[100];
        body.assign(buf, static_cast<size_t>(Engine->ReadBinary(buf, sizeof buf)));
        // Only the server's "Form File" entries are uploads; a literal that
        // looks like one is the client's text.
        TFormFileParts parts;
        // UploadedFile fills parts only when it succeeds: after the failed lookup of "fake", the
        // path from "upload" is still in place.
        EXPECT_TRUE(UploadedFile("upload", parts));
        EXPECT_EQ(parts.Path, Dir + "/up.bin");
        EXPECT_FALSE(UploadedFile("fake", parts));
        EXPECT_EQ(parts.Path, Dir + "/up.bin");
    });
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"city", "Rome\r\nParis\r\nOslo"},      // NAME, NAME_1, NAME_2
        {"gap", "one"},                         // NAME_1 missing: NAME_2 is not reached
        {"name", "Ann Lee"},                    // the profile's value, trimmed
        {"comment", "hello world"},             // Form External: 11 bytes of a path with a blank
        {"short", "ab"},                        // file shorter than stated, ends at NUL
        {"nolength", "<none>"},                 // malformed entry
        {"gone", "<none>"},                     // file cannot be opened
        {"essay", "Long text & more"},          // Form Huge, read from the content file
        {"upload", "[" + Dir + "/up.bin] 5 application/octet-stream binary [photo.jpg]"},
        {"absent", "<none>"},
    };
    EXPECT_EQ(got, expected);
    // The upload's value splits as the one the standard CGI engine builds.
    TFormFileParts upload;
    // got[8] is the upload entry. Its value keeps the server's bracketed form, which SplitFormFile
    // takes apart into the path, a length of 5 and the original name.
    ASSERT_TRUE(SplitFormFile(got[8].second, upload));
    EXPECT_EQ(upload.Path, Dir + "/up.bin");
    EXPECT_EQ(upload.Length, 5);
    EXPECT_EQ(upload.OriginalName, "photo.jpg");
    EXPECT_EQ(firstCity, "Rome");
    EXPECT_EQ(cityLines, 3);
    // The names are upper-cased and follow the section order Literal, External, Huge, File, sorted
    // within each section. Suffixed entries such as city_1 fold into their base name. Entries
    // whose value failed, like GONE and NOLENGTH, are still listed.
    EXPECT_EQ(names, "CITY,FAKE,GAP,NAME,COMMENT,GONE,NOLENGTH,SHORT,ESSAY,UPLOAD,");
    EXPECT_EQ(body, kBody);
}

TEST_F(WinEnginePost, OutputFileHoldsHeaderAndBodyAndIsTruncated) {
    // The output file is prefilled with 500 'X' bytes, so without truncation trailing X bytes
    // would follow the expected text.
    WriteFile(OutputPath, std::string(500, 'X'));
    Run([&](TObject*) {
        Engine->PutHttpHeader("Set-Cookie", "a=1");
        Engine->Put("<HTML>");
        Engine->PutLine("hi");
        Engine->Put("</HTML>");
    });
    // Each header is written as name, colon and value with no space. The automatic content-type
    // comes after the explicit headers, and a blank line ends the block. PutLine appends CR LF,
    // while Put appends nothing.
    EXPECT_EQ(Output(), "Set-Cookie:a=1\r\ncontent-type:text/html\r\n\r\n<HTML>hi\r\n</HTML>");
}

TEST_F(WinEnginePost, HeaderLinesWithALineBreakAreRefused) {
    // Both a bare LF and a CR LF inside a value are refused. The earlier X-Ok line stays in the
    // file, and no content-type or blank line is added after it.
    for (const std::string& value : {std::string("a\nSet-Cookie:s=1"), std::string("a\r\nSet-Cookie:s=1")}) {
        std::string error;
        // The handler captures this iteration's error string, so it is set again on each pass and
        // cleared after the loop.
        Engine->SetOnRequestError([&](TObject*, const std::exception& e) { error = e.what(); });
        Run([&](TObject*) {
            Engine->PutHttpHeader("X-Ok", "1");
            Engine->PutHttpHeader("X-Name", value);
        });
        EXPECT_EQ(Output(), "X-Ok:1\r\n");
        EXPECT_NE(error.find("HTTP header refused"), std::string::npos) << error;
    }
    Engine->SetOnRequestError(nullptr);
}

TEST_F(WinEnginePost, OutputFileIsPrivateAndNeverWrittenThroughAHardLink) {
    // With umask 0 the file mode shows only what the engine requests, so 0600 shows that it
    // creates the file readable and writable by its owner alone.
    const mode_t old = umask(0);
    Run([&](TObject*) { Engine->Put("<p>"); });
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(OutputPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A hard link planted at the output file's name: the request fails and
    // the linked file keeps its bytes.
    std::filesystem::remove(OutputPath);
    const std::string victim = Dir + "/victim";
    WriteFile(victim, "kept");
    // Once victim also has the output file's name, opening that name must fail before
    // OnExecRequest runs, leaving "kept" in victim.
    ASSERT_EQ(link(victim.c_str(), OutputPath.c_str()), 0);
    bool failed = false;
    bool ran = false;
    Engine->SetOnRequestError([&](TObject*, const std::exception&) { failed = true; });
    Run([&](TObject*) { ran = true; });
    Engine->SetOnRequestError(nullptr);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ReadFile(victim), "kept");
}

TEST_F(WinEnginePost, AutomaticHeaderCases) {
    const struct {
        const char* What;
        bool AutoHttpHeader;
        std::string ContentType;
        std::function<void()> Write;
        std::string Expected;
    } cases[] = {
        {"nothing written", true, "text/html", [] {}, "content-type:text/html\r\n\r\n"},
        {"Location only", true, "text/html", [this] { Engine->PutHttpHeader("Location", "/x"); },
         "Location:/x\r\ncontent-type:text/html\r\n\r\n"},
        {"binary body", true, "image/png", [this] { Engine->PutBinary("a\0b", 3); },
         std::string("content-type:image/png\r\n\r\na\0b", 29)},
        {"header off", false, "text/html", [this] { Engine->Put("<raw>"); }, "<raw>"},
        {"header off, nothing written", false, "text/html", [] {}, ""},
    };
    // Each case sets AutoHttpHeader and the content type before its own run. In the binary case,
    // "content-type:image/png" is 22 bytes, plus two CR LF pairs and the 3 body bytes, giving 29.
    // With the header off, nothing is added even when nothing is written.
    for (const auto& c : cases) {
        Engine->SetAutoHttpHeader(c.AutoHttpHeader);
        Engine->SetAutoContentType(c.ContentType);
        Run([&](TObject*) { c.Write(); });
        EXPECT_EQ(Output(), c.Expected) << c.What;
    }
}

TEST_F(WinEnginePost, PutBinaryWritesPiecesOfAtMost1024Bytes) {
    std::vector<int32_t> writes;
    Run([&](TObject*) {
        // The file stream is moved out of the context and put back afterwards, so the engine still
        // finishes with the real output file.
        WinCgiRequestContext& ctx = CurrentWinCgiContext();
        std::unique_ptr<TStream> file = std::move(ctx.OutStream);
        auto* recorder = new RecordingStream;
        ctx.OutStream.reset(recorder);
        const std::string bytes(2500, 'b');
        // 2500 bytes split into 1024, 1024 and 2500 - 2048 = 452.
        Engine->PutBinary(bytes.data(), 2500);
        // The sizes must be copied before OutStream is reassigned, because that reassignment
        // destroys the recorder it owns.
        writes = recorder->Writes;
        ctx.OutStream = std::move(file);
    });
    // "content-type:text/html" CR LF, then CR LF, then the pieces.
    EXPECT_EQ(writes, (std::vector<int32_t>{24, 2, 1024, 1024, 452}));
}

TEST_F(WinEnginePost, FirstEventOnceLastEventEveryRequest) {
    std::string events;
    Engine->SetOnFirstExecRequest([&](TObject*) { events += "F"; });
    Engine->SetOnLastExecRequest([&](TObject*) { events += "L"; });
    Run([&](TObject*) { events += "E"; });
    Run([&](TObject*) { events += "E"; });
    // OnFirstExecRequest runs only before the first request, while OnLastExecRequest follows every
    // request, giving F E L E L.
    EXPECT_EQ(events, "FELEL");
}

TEST_F(WinEnginePost, FailingHandlerLeavesOutputOpenOnlyWithoutAutoTerminate) {
    for (const bool autoTerminate : {false, true}) {
        Engine->SetAutoTerminate(autoTerminate);
        // The handler writes part of a page and then throws. The expected outputs show that the
        // error handler's text reaches the file only when AutoTerminate is off.
        Engine->SetOnExecRequest([&](TObject*) {
            Engine->Put("<P>partial");
            throw Exception("boom");
        });
        Engine->SetOnRequestError([&](TObject*, const std::exception& e) { Engine->Put(std::string(" ") + e.what()); });
        // ExecuteRequest rather than ProcessClientRequest: with AutoTerminate
        // the latter would end the test program.
        CurrentWinCgiContext().ProfileFileName = ProfilePath;
        Engine->ExecuteRequest();
        EXPECT_EQ(Output(), autoTerminate ? "content-type:text/html\r\n\r\n<P>partial"
                                          : "content-type:text/html\r\n\r\n<P>partial boom")
            << "AutoTerminate " << autoTerminate;
    }
}

TEST_F(WinCgiTest, GetRequestTakesFormFieldsFromTheQueryString) {
    WriteProfile(R"([CGI]
Request Method=GET
Query String=city=Milan&city=+Turin+&x=%41
[System]
Output File=@DIR@/request.out
[Form Literal]
city=Rome
y=1
)");
    std::string city, x, y, names, cookie;
    int32_t length = -1;
    Run([&](TObject*) {
        city = Engine->FormVar("City", "<none>");
        x = Engine->ReadVariable("x");
        y = Engine->FormVar("y", "<none>");
        const auto list = Engine->FormVarNames();
        for (int i = 0; i < list->Count(); ++i) names += (*list)[i] + ",";
        length = Engine->GetContentLength();
        cookie = Engine->GetHttpCookie();
    });
    // For GET, form values come from the query string and [Form Literal] is ignored. The two city
    // values are joined with CR LF, and "+Turin+" decodes to " Turin " and is trimmed. The names
    // keep their query spelling and appear once each. With no Content Length and no Cookie header,
    // the length is 0 and the cookie is NotAvailable.
    EXPECT_EQ(city, "Milan\r\nTurin");
    EXPECT_EQ(x, "A");
    EXPECT_EQ(y, "<none>");
    EXPECT_EQ(names, "city,x,");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(cookie, NotAvailable);
}

// FormVar tests for GET and FormVarNames for POST: under any other method
// the values come from the profile's form sections, the names from the
// query string.
TEST_F(WinCgiTest, OtherMethodsTakeValuesFromTheProfileAndNamesFromTheQueryString) {
    WriteProfile(R"([CGI]
Request Method=PUT
Query String=q=1
[System]
Output File=@DIR@/request.out
[Form Literal]
f=v
)");
    std::string f, q, names;
    Run([&](TObject*) {
        f = Engine->FormVar("f", "<none>");
        q = Engine->FormVar("q", "<none>");
        const auto list = Engine->FormVarNames();
        for (int i = 0; i < list->Count(); ++i) names += (*list)[i] + ",";
    });
    EXPECT_EQ(f, "v");
    EXPECT_EQ(q, "<none>");
    EXPECT_EQ(names, "q,");
}

// The generic keys "Remote Addr" and "Path Info" are taken before the 1.3a keys "Remote Address"
// and "Logical Path". This holds even when the generic value is empty.
TEST_F(WinCgiTest, GenericKeyWinsOver13aKeyEvenWhenEmpty) {
    WriteProfile(R"([CGI]
Remote Addr=10.0.0.1
Remote Address=10.0.0.2
Path Info=
Logical Path=/not/this
[System]
Output File=@DIR@/request.out
)");
    std::string addr, path;
    Run([&](TObject*) {
        addr = Engine->GetRemoteAddr();
        path = Engine->GetPathInfo();
    });
    EXPECT_EQ(addr, "10.0.0.1");
    EXPECT_EQ(path, "");
}

TEST_F(WinCgiTest, FormHugeIsDecodedOnlyForUrlEncodedBodies) {
    const struct {
        const char* ContentType;
        const char* Entry;
        std::string Expected;
    } cases[] = {
        {"application/x-www-form-urlencoded", "2 6", "a b!"},
        {"Application/X-WWW-Form-Urlencoded", "2 4", "a b%"},
        {"multipart/form-data; boundary=x", "2 6", "a+b%21"},
        {"multipart/form-data; boundary=x", "2 100", "a+b%21"},
        {"application/x-www-form-urlencoded", "100 5", ""},
        {"application/x-www-form-urlencoded", "-1 5", "<none>"},
        {"application/x-www-form-urlencoded", "25", "<none>"},
    };
    // The entries are "offset length" into "v=a+b%21". For example, "2 6" takes bytes 2 to 7,
    // "a+b%21", which decodes to "a b!". "2 4" cuts the escape off at "a+b%", which is kept as it
    // is. A length past the end is clipped, an offset past the end gives "", and a negative offset
    // or a lone number is malformed.
    WriteFile(ContentPath, "v=a+b%21");
    for (const auto& c : cases) {
        WriteProfile(std::string("[CGI]\nRequest Method=POST\nContent Type=") + c.ContentType +
                     "\n[System]\nOutput File=@DIR@/request.out\nContent File=@DIR@/request.inp\n[Form Huge]\nv=" +
                     c.Entry + "\n");
        std::string value;
        Run([&](TObject*) { value = Engine->FormVar("v", "<none>"); });
        EXPECT_EQ(value, c.Expected) << c.ContentType << " " << c.Entry;
    }
}

TEST_F(WinCgiTest, WithoutOutputFileNoEventIsRaised) {
    // The profile has a [System] section but no Output File, so no event runs and no file is
    // created.
    WriteProfile("[CGI]\nRequest Method=GET\n[System]\nGMT Offset=0\n");
    bool ran = false;
    Run([&](TObject*) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(std::filesystem::exists(OutputPath));
    // Outside a request there is no file to write to or read from.
    char buf[4] = {'k', 'e', 'e', 'p'};
    // Outside a request, ReadBinary returns 0 and leaves the buffer untouched, and Put and
    // PutBinary create no file.
    EXPECT_EQ(Engine->ReadBinary(buf, 4), 0);
    EXPECT_EQ(std::string(buf, 4), "keep");
    Engine->Put("<lost>");
    Engine->PutBinary(buf, 4);
    EXPECT_FALSE(std::filesystem::exists(OutputPath));
}

TEST_F(WinCgiTest, RequestFilesThatCannotBeOpenedEndTheRequestBeforeAnyEvent) {
    const std::string victim = Dir + "/victim";
    WriteFile(victim, "keep");
    // The symbolic link is made once before the loop. The third case names a different output
    // file, so only its missing content file can fail it.
    ASSERT_EQ(symlink(victim.c_str(), OutputPath.c_str()), 0);
    const struct {
        const char* What;
        std::string Profile;
    } cases[] = {
        {"no profile", ""},
        {"output file is a symbolic link", "[System]\nOutput File=@DIR@/request.out\n"},
        {"content file missing", "[System]\nOutput File=@DIR@/other.out\nContent File=@DIR@/none.inp\n"},
    };
    for (const auto& c : cases) {
        // An empty Profile means the profile file is removed rather than written empty.
        if (c.Profile.empty()) std::filesystem::remove(ProfilePath);
        else WriteProfile(c.Profile);
        bool ran = false;
        std::string error;
        Engine->SetOnRequestError([&](TObject*, const std::exception& e) { error = e.what(); });
        Run([&](TObject*) { ran = true; });
        EXPECT_FALSE(ran) << c.What;
        EXPECT_FALSE(error.empty()) << c.What;
    }
    EXPECT_EQ(ReadFile(victim), "keep");
}

// The query string of a GET request is indexed once per request; every
// lookup still gives the scanning parser's answer, and the next request's
// profile (same length, other values) is never answered from the old index.
TEST_F(WinCgiTest, RepeatedLookupsOfAGetRequestMatchTheParser) {
    for (const char* values : {"x", "y"}) {
        std::string query;
        // Sixty pairs with names f0 to f39, then f0 to f19 again, so the first twenty names
        // repeat. Each value is wrapped in encoded blanks and carries an encoded CR LF. Both
        // passes give queries of equal length that differ only in "x" or "y".
        for (int i = 0; i < 60; ++i)
            query += (i ? "&f" : "f") + std::to_string(i % 40) + "=+" + values + std::to_string(i) + "%0D%0Az+";
        WriteProfile("[CGI]\nRequest Method=GET\nQuery String=" + query +
                     "\n[System]\nOutput File=@DIR@/request.out\n");
        Run([&](TObject*) {
            // The names test a repeated name, a different letter case, outer blanks, an absent
            // name and "f", which is a prefix of every name but never a whole name.
            for (const std::string name : {"f0", "F1", " f39 ", "f40", "f"}) {
                EXPECT_EQ(Engine->FormVar(name, "<none>"), URLParseString(name, query, "<none>")) << name;
                EXPECT_EQ(Engine->ReadVariable(name), URLParseString(name, query, NotAvailable)) << name;
                EXPECT_EQ(Engine->FormVariable(name), FormVariable(name));
            }
            // Indexed() being true shows that the lookups above were answered from the request's
            // index.
            EXPECT_TRUE(CurrentWinCgiContext().FormLookup.Indexed());
        });
    }
}
