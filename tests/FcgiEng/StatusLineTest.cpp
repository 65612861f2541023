/*
 * Tests the rewriting of an HTTP status line such as "HTTP/1.0 200 OK" into a CGI "Status: 200 OK"
 * header. StatusHeaderFor does this for single lines. TStatusLineFilter receives a response in
 * pieces, rewrites only a leading status line and passes everything else through. Filtered feeds
 * pieces until the filter reports Done, appends later pieces unchanged, and ends with Finish,
 * which releases whatever the filter still held.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <calvane/FcgiEng/StatusLine.h>

using namespace calvane;

TEST(StatusHeaderFor, StatusLinesBecomeHeadersAndNothingElseDoes) {
    struct Case {
        std::string Line, Header;
    };
    // The version must be digits, a dot and digits; the code must be exactly three digits after
    // one space. The reason is kept as given, inner spaces included. Any line end becomes CRLF.
    // Lowercase "http", other headers and the empty line give "".
    const std::vector<Case> cases = {
        {"HTTP/1.0 200 OK\r\n", "Status: 200 OK\r\n"},
        {"HTTP/1.1 404 Not Found\n", "Status: 404 Not Found\r\n"},
        {"HTTP/1.0 302", "Status: 302\r\n"},
        {"HTTP/10.25 503 Busy  now\r\n", "Status: 503 Busy  now\r\n"},
        {"HTTP/1.0 2000 OK\r\n", ""},
        {"HTTP/1.0 20 OK\r\n", ""},
        {"HTTP/1.0 2x0 OK\r\n", ""},
        {"HTTP/1.0200 OK\r\n", ""},
        {"HTTP/1 200 OK\r\n", ""},
        {"HTTP/.1 200 OK\r\n", ""},
        {"http/1.0 200 OK\r\n", ""},
        {"Status: 200 OK\r\n", ""},
        {"content-type:text/html\r\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusHeaderFor(c.Line), c.Header) << c.Line;
}

// The response as the filter passes it on when it arrives in the given
// pieces.
std::string Filtered(const std::vector<std::string>& Pieces) {
    TStatusLineFilter filter;
    std::string out;
    for (const std::string& p : Pieces) {
        if (filter.Done()) out += p;
        else out += filter.Feed(p.data(), p.size());
    }
    return out + filter.Finish();
}

TEST(TStatusLineFilter, RewritesOnlyALeadingStatusLineWhateverThePieces) {
    struct Case {
        std::vector<std::string> Pieces;
        std::string Out;
    };
    const std::string head = "content-type:text/html\r\n\r\n<p>HTTP/1.0 200 OK\r\n";
    // The status line may be split anywhere. Only the first line is rewritten, even when a later
    // one looks the same. "H" is held back, then released once "X-Other" rules a status line out.
    // A status line cut off early is released unchanged by Finish.
    const std::vector<Case> cases = {
        {{"HTTP/1.0 200 OK\r\n" + head}, "Status: 200 OK\r\n" + head},
        {{"HT", "TP/1.0 4", "04 Gone\r", "\n", head}, "Status: 404 Gone\r\n" + head},
        {{"HTTP/1.0 200 OK\r\n", "HTTP/1.0 500 Again\r\n"}, "Status: 200 OK\r\nHTTP/1.0 500 Again\r\n"},
        {{head}, head},
        {{"H", "X-Other:1\r\n"}, "HX-Other:1\r\n"},
        {{"Location:/x\r\n\r\n"}, "Location:/x\r\n\r\n"},
        {{"HTTP/1.0 2"}, "HTTP/1.0 2"},
        {{"HTTP/x\r\n", head}, "HTTP/x\r\n" + head},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Filtered(c.Pieces), c.Out) << c.Out;
}

TEST(TStatusLineFilter, AFirstLineBeyondTheLimitPassesUnchanged) {
    // With kMaxStatusLine x's after the prefix, the line is longer than the filter waits for, so
    // it is passed on as given and the filter is done.
    const std::string line = "HTTP/1.0 200 " + std::string(TStatusLineFilter::kMaxStatusLine, 'x');
    TStatusLineFilter filter;
    EXPECT_EQ(filter.Feed(line.data(), line.size()), line);
    EXPECT_TRUE(filter.Done());
}
