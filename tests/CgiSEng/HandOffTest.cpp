// The pure parts of the resident-server hand-off: the status record, client
// ids, request names, the relayed answer's head, the variable block of a
// request file, the server's environment and the marker record.
#include <gtest/gtest.h>

#include <cstring>

#include <calvane/calvane.h>

using namespace calvane;

namespace {

// Byte 0 holds the state (rsClaimed is 1). Bytes 4 to 11 hold the time as a little-endian IEEE 754
// double, and for 1.5 only the top two bytes are set, F8 and 3F. The name starts at byte 12 and is
// padded with NULs to the end of the record.
TEST(ServerRequestEntry, Is268LittleEndianBytes) {
    TServerRequestEntry e;
    e.State = rsClaimed;
    e.Time = 1.5;
    SetEntryName(e, "/srv/Temp/shop_C_1F_REQ");
    unsigned char bytes[ServerRequestEntrySize];
    EncodeServerRequestEntry(e, bytes);
    std::string expected(ServerRequestEntrySize, '\0');
    expected[0] = 1;
    expected[10] = '\xF8';
    expected[11] = '\x3F';
    expected.replace(12, 23, "/srv/Temp/shop_C_1F_REQ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), sizeof bytes), expected);

    const TServerRequestEntry back = DecodeServerRequestEntry(bytes);
    EXPECT_EQ(back.State, rsClaimed);
    EXPECT_EQ(back.Time, 1.5);
    EXPECT_EQ(EntryName(back), "/srv/Temp/shop_C_1F_REQ");
}

// Names longer than 255 bytes are cut when set. A record filled with 'x' that has no closing NUL
// still decodes to a name of exactly 255 bytes.
TEST(ServerRequestEntry, NamesAreCutTo255AndAlwaysEnd) {
    TServerRequestEntry e;
    SetEntryName(e, std::string(300, 'n'));
    EXPECT_EQ(EntryName(e), std::string(255, 'n'));
    unsigned char bytes[ServerRequestEntrySize];
    std::memset(bytes, 'x', sizeof bytes);  // a damaged record without its NUL
    EXPECT_EQ(EntryName(DecodeServerRequestEntry(bytes)), std::string(255, 'x'));
}

// Ids are upper-case hexadecimal, and a zero time with handle 0 or 1 still gives three digits.
TEST(HandOffNames, ClientIdsRequestNamesAndAnswerNames) {
    const struct {
        TDateTime Now;
        int32_t Handle;
        const char* Id;
    } ids[] = {
        {0, 1, "001"},
        {46000.0, 0, "000"},
        {45000.5, 1234, "1F402DE"},
        {45000.099999, 4242, "63102F"},
        {45040.0, 7, "9C3F63C7"},  // past 2^31: the two's complement
    };
    for (const auto& c : ids) EXPECT_EQ(MakeClientId(c.Now, c.Handle), c.Id) << c.Now;

    // A standard request name ends in "_REQ" in exactly that letter case, with nothing after it.
    // An empty name is not one; a bare "_REQ" is. The answer file name swaps that ending for
    // "_OUT".
    const struct {
        const char* Name;
        bool Std;
    } names[] = {
        {"/t/shop_C_1F_REQ", true},   {"/t/shop_C_1F_req", false}, {"/t/shop_REQ_C_1F_REQ", false},
        {"/t/shop_C_1F_REQ.ini", false}, {"_REQ", true},            {"", false},
    };
    for (const auto& c : names) EXPECT_EQ(IsStdRequestName(c.Name), c.Std) << c.Name;
    EXPECT_EQ(AnswerFileName("/t/shop_C_1F_REQ"), "/t/shop_C_1F_OUT");
}

// Size is the length of the whole answer, head included, and the block may hold only its start.
// The inserted length is Size minus the head through the empty line: 32 minus a 27-byte head gives
// 5. The name matches in any letter case and with spaces before the colon, but not as the start of
// a longer name. Without a header end, or with a NUL before it, the block comes back unchanged.
TEST(AnswerHead, InsertsTheBodyLengthUnlessTheHeaderHasOne) {
    const std::string big(2000, 'b');
    const struct {
        const char* What;
        std::string Block;
        int64_t Size;
        std::string Head;
    } cases[] = {
        {"the 32-byte answer", "Content-type: text/html\r\n\r\nHello", 32,
         "Content-type: text/html\r\nContent-Length: 5\r\n\r\nHello"},
        {"status line, body beyond the block", "HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n<P>", 5000,
         "HTTP/1.0 200 OK\r\ncontent-type:text/html\r\nContent-Length: 4957\r\n\r\n<P>"},
        {"empty body", "Location: /x\r\n\r\n", 16, "Location: /x\r\nContent-Length: 0\r\n\r\n"},
        {"a length of its own", "Content-Length: 3\r\nContent-type: a\r\n\r\nabc", 39,
         "Content-Length: 3\r\nContent-type: a\r\n\r\nabc"},
        {"any letter case", "content-type: a\r\nCONTENT-LENGTH : 3\r\n\r\nabc", 40,
         "content-type: a\r\nCONTENT-LENGTH : 3\r\n\r\nabc"},
        {"a longer name is not the length", "Content-Lengths: 1\r\n\r\nabc", 25,
         "Content-Lengths: 1\r\nContent-Length: 3\r\n\r\nabc"},
        {"header end not in the block", "X: " + big.substr(0, 1021), 3000, "X: " + big.substr(0, 1021)},
        {"NUL before the header end", std::string("X: a\0\r\n\r\nbody", 13), 13,
         std::string("X: a\0\r\n\r\nbody", 13)},
        {"empty answer", "", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AnswerHead(c.Block, c.Size), c.Head) << c.What;
}

// The variable block ends at the first four line-end bytes in a row, and the result is the offset
// just after them, or npos when there are none: 5 + 4 + 24 + 2 gives 35. A lone LF is dropped and
// joins its two lines, and line ends after the block belong to the body.
TEST(RequestVariables, BlockEndsAtTheFourthLineEndByteInARow) {
    const struct {
        const char* What;
        std::string Data;
        std::vector<std::string> Lines;
        size_t Body;
    } cases[] = {
        {"stub's block", "A=1\r\nB=\r\nCALVANE_CGI_DEBUG=true\r\n\r\nbody", {"A=1", "B=", "CALVANE_CGI_DEBUG=true"}, 35},
        {"no variables: one empty line", "\r\n\r\nx", {""}, 4},
        {"a single line end joins lines", "A=1\nB=2\r\n\r\n", {"A=1B=2"}, 11},
        {"ends early", "A=1\r\nB=2", {"A=1"}, std::string::npos},
        {"body may hold line ends", "A=1\r\n\r\n\r\n\r\n", {"A=1"}, 7},
    };
    for (const auto& c : cases) {
        TStringList lines;
        EXPECT_EQ(ParseRequestVariables(c.Data, lines), c.Body) << c.What;
        std::vector<std::string> got;
        for (int i = 0; i < lines.Count(); ++i) got.push_back(lines[i]);
        EXPECT_EQ(got, c.Lines) << c.What;
    }
}

// Only PATH, LC_ALL, TZ and the two library settings are kept, in input order. Request variables,
// client headers, names that merely start like a kept one and an entry without '=' are dropped.
TEST(ServerEnvironment, KeepsMachineAndLibrarySettingsOnly) {
    const std::vector<std::string> env = {
        "PATH=/bin",           "SERVER_SOFTWARE=Apache", "GATEWAY_INTERFACE=CGI/1.1", "HTTP_COOKIE=secret",
        "QUERY_STRING=a=1",    "LC_ALL=C",               "CGI_LOG_DIR=/var/log/x",   "CALVANE_SERVER_LIFETIME=5",
        "CALVANEX=1",          "TZ=UTC",                 "REMOTE_ADDR=1.2.3.4",      "noequals",
        "PATHX=/no",
    };
    EXPECT_EQ(ServerEnvironment(env), (std::vector<std::string>{"PATH=/bin", "LC_ALL=C", "CGI_LOG_DIR=/var/log/x",
                                                                "CALVANE_SERVER_LIFETIME=5", "TZ=UTC"}));
}

// The record is six space-separated decimal numbers and a newline: process id, device, inode,
// size, then modification seconds and nanoseconds. Empty text, too few fields, a non-number and a
// process id of 0 or below are all refused.
TEST(ServerMarker, RecordRoundTripsAndRejectsGarbage) {
    TProgramIdentity id;
    id.Device = 2049;
    id.Inode = 1234567;
    id.Size = 2500000;
    id.MTimeSec = 1765000000;
    id.MTimeNsec = 999999999;
    const std::string text = FormatMarkerRecord(4242, id);
    EXPECT_EQ(text, "4242 2049 1234567 2500000 1765000000 999999999\n");
    pid_t pid = 0;
    TProgramIdentity back;
    ASSERT_TRUE(ParseMarkerRecord(text, pid, back));
    EXPECT_EQ(pid, 4242);
    EXPECT_TRUE(back == id);
    for (const char* bad : {"", "4242", "x 1 2 3 4 5", "0 1 2 3 4 5", "-3 1 2 3 4 5"})
        EXPECT_FALSE(ParseMarkerRecord(bad, pid, back)) << bad;
}

}  // namespace
