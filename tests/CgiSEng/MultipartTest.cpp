// The multipart/form-data parser on exact bytes, fed whole and in pieces of
// every size from 1 byte up, so that no boundary, header block or line end
// that falls across two pieces is mistaken.
#include <gtest/gtest.h>

#include <calvane/calvane.h>

using namespace calvane;

namespace {

// Writes what the parser reports as one line of text:
// <name|file=filename|type|encoding>content</>
class Transcript : public TMultipartSink {
public:
    // Every part the parser reports, in the order reported, so a comparison against one string
    // checks names, headers, content and part ends together.
    std::string Text;
    void BeginPart(const TMultipartPart& P) override {
        Text += "<" + P.Name + "|" + (P.IsFile ? "file=" + P.FileName : "-") + "|" + P.ContentType + "|" +
                P.Encoding + ">";
    }
    void PartData(const char* Data, size_t Count) override {
        // The parser must never report an empty piece of content, whatever the slicing.
        EXPECT_GT(Count, 0u);
        Text.append(Data, Count);
    }
    void EndPart() override { Text += "</>"; }
};

struct Outcome {
    std::string Text;
    TMultipartError Error;
    bool Complete;
};

// Feeds Body in slices of Piece bytes, so a 10-byte body with Piece 3 goes in as 3, 3, 3 and 1
// bytes. Finish is called even when feeding stopped early, so a body that ends too soon is
// reported as Truncated rather than left pending.
Outcome Parse(const std::string& Boundary, const std::string& Body, size_t Piece, int MaxParts = kMultipartMaxParts) {
    Transcript t;
    TMultipartParser p(Boundary, t, MaxParts);
    for (size_t i = 0; i < Body.size(); i += Piece)
        if (!p.Feed(Body.data() + i, std::min(Piece, Body.size() - i))) break;
    p.Finish();
    return {t.Text, p.Error(), p.Complete()};
}

// A literal's bytes, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&Literal)[N]) {
    // N - 1 drops only the literal's terminating NUL, so NUL bytes inside the literal stay in the
    // string.
    return std::string(Literal, N - 1);
}

// Its first 40 bytes are the disposition line without its CR LF; the tests below rely on that
// count.
const char* const kFieldA = "Content-Disposition: form-data; name=\"a\"\r\n\r\n";

TEST(MultipartParser, PartsWholeAndInEveryPieceSize) {
    using E = TMultipartError;
    const struct {
        const char* What;
        std::string Body;
        std::string Text;
        E Error;
    } cases[] = {
        {"one field, preamble and epilogue ignored",
         "junk\r\n--XyZ\r\n" + std::string(kFieldA) + "1\r\n--XyZ--\r\nepilogue", "<a|-||>1</>", E::None},
        {"boundary at the very start, value with CR LF and dashes",
         "--XyZ\r\n" + std::string(kFieldA) + "x\r\n--y\r\n-\r\n--XyZ--", "<a|-||>x\r\n--y\r\n-</>", E::None},
        {"empty value, then a file with type and encoding",
         "--XyZ\r\n" + std::string(kFieldA) +
             "\r\n--XyZ\r\ncontent-disposition: form-data; filename=\"c:\\dir\\p q.png\"; name=f\r\n"
             "Content-Type:  image/png \r\nContent-Transfer-Encoding: binary\r\n\r\n" +
             Bytes("\x89PNG\0\r\n\r\n--XyZ--"),
         Bytes("<a|-||></><f|file=c:\\dir\\p q.png|image/png|binary>\x89PNG\0\r\n</>"), E::None},
        {"a file field with no file chosen, blanks after the boundary",
         "--XyZ  \r\nContent-Disposition: form-data; name=\"u\"; filename=\"\"\r\n"
         "Content-Type: application/octet-stream\r\n\r\n\r\n--XyZ--",
         "<u|file=|application/octet-stream|></>", E::None},
        {"a folded header line", "--XyZ\r\nContent-Disposition: form-data;\r\n name=\"n\"\r\n\r\nv\r\n--XyZ--",
         "<n|-||>v</>", E::None},
        {"a near-boundary inside the content stays content",
         "--XyZ\r\n" + std::string(kFieldA) + "\r\n--XyY\r\n--XY\r\n--XyZ--", "<a|-||>\r\n--XyY\r\n--XY</>", E::None},
        {"no boundary line at all", "a=1&b=2", "", E::Truncated},
        {"cut inside a value", "--XyZ\r\n" + std::string(kFieldA) + "1234567890", "<a|-||>1234", E::Truncated},
        {"cut inside the closing boundary", "--XyZ\r\n" + std::string(kFieldA) + "1\r\n--XyZ-", "<a|-||>1</>",
         E::Truncated},
        {"cut inside the headers", "--XyZ\r\nContent-Disposition: form-data; na", "", E::Truncated},
        {"a part without headers", "--XyZ\r\n" + std::string(kFieldA) + "1\r\n--XyZ\r\n\r\nlost\r\n--XyZ--",
         "<a|-||>1</>", E::NoHeaders},
        {"a header line without a colon", "--XyZ\r\nContent-Disposition form-data\r\n\r\nv\r\n--XyZ--", "",
         E::BadHeaders},
        {"no form-data name", "--XyZ\r\nContent-Disposition: form-data; filename=\"a\"\r\n\r\nv\r\n--XyZ--", "",
         E::BadHeaders},
        {"an empty name", "--XyZ\r\nContent-Disposition: form-data; name=\"\"\r\n\r\nv\r\n--XyZ--", "",
         E::BadHeaders},
        {"another disposition", "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nv\r\n--XyZ--", "",
         E::BadHeaders},
        {"no disposition", "--XyZ\r\nContent-Type: text/plain\r\n\r\nv\r\n--XyZ--", "", E::BadHeaders},
        {"text after a boundary", "--XyZ\r\n" + std::string(kFieldA) + "1\r\n--XyZabc\r\n", "<a|-||>1</>",
         E::BadDelimiter},
        {"endless padding after a boundary", "--XyZ" + std::string(100, ' ') + "\r\n", "", E::BadDelimiter},
        {"a header block over the limit",
         "--XyZ\r\n" + std::string(kFieldA, 40) + "\r\nX-Pad: " + std::string(kMultipartMaxHeaderBytes, 'p') +
             "\r\n\r\nv\r\n--XyZ--",
         "", E::BadHeaders},
    };
    for (const auto& c : cases) {
        // The first slice size is the whole body at once; the others force every boundary and line
        // end to be split at different points.
        for (size_t piece : {c.Body.size(), size_t(1), size_t(2), size_t(3), size_t(7), size_t(64)}) {
            // An empty body would make the slicing loop step by zero and never end.
            if (piece == 0) continue;
            const Outcome o = Parse("XyZ", c.Body, piece);
            EXPECT_EQ(o.Text, c.Text) << c.What << ", pieces of " << piece;
            EXPECT_EQ(o.Error, c.Error) << c.What << ", pieces of " << piece;
            // Complete is expected exactly when the case ends without an error.
            EXPECT_EQ(o.Complete, c.Error == E::None) << c.What;
        }
    }
}

TEST(MultipartParser, AHeaderBlockAtTheLimitIsRead) {
    // 40 bytes of disposition, CR LF, then the padding header fills the rest.
    const std::string pad = "X-Pad: " + std::string(kMultipartMaxHeaderBytes - 40 - 2 - 7, 'p');
    // The header block is 40 + 2 + 7 bytes plus the padding, which together make exactly
    // kMultipartMaxHeaderBytes; the over-limit case above adds the full limit in padding and
    // fails.
    const std::string body = "--b\r\n" + std::string(kFieldA, 40) + "\r\n" + pad + "\r\n\r\nv\r\n--b--";
    EXPECT_EQ(Parse("b", body, 5).Text, "<a|-||>v</>");
}

TEST(MultipartParser, PartsUpToTheLimit) {
    auto body = [](int Parts) {
        std::string b;
        for (int i = 0; i < Parts; ++i) b += "--b\r\n" + std::string(kFieldA) + std::to_string(i) + "\r\n";
        return b + "--b--";
    };
    // With a limit of 3, three parts parse cleanly.
    EXPECT_EQ(Parse("b", body(3), 4, 3).Error, TMultipartError::None);
    const Outcome over = Parse("b", body(4), 4, 3);
    // A fourth part fails with TooManyParts, but only after the first three were reported in full.
    EXPECT_EQ(over.Error, TMultipartError::TooManyParts);
    EXPECT_EQ(over.Text, "<a|-||>0</><a|-||>1</><a|-||>2</>");
}

TEST(MultipartParser, EndsAtTheClosingBoundaryAndPassesContentOnAsItArrives) {
    Transcript t;
    TMultipartParser p("b", t);
    const std::string head = "--b\r\n" + std::string(kFieldA);
    EXPECT_TRUE(p.Feed(head.data(), head.size()));
    // A large value passes through in pieces as it arrives.
    const std::string chunk(100000, 'x');
    // Ten chunks of 100000 bytes make 1000000 bytes of content, fed before any delimiter arrives.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(p.Feed(chunk.data(), chunk.size()));
    // At least 999000 bytes have already reached the sink, so at most 1000 bytes are held back
    // while the parser waits to see whether a delimiter begins.
    EXPECT_GE(t.Text.size(), 999000u);
    const std::string tail = "\r\n--b--\r\n--b\r\nignored";
    // Feed returns false once the closing boundary is read, and the second boundary and text after
    // it are never parsed.
    EXPECT_FALSE(p.Feed(tail.data(), tail.size()));
    p.Finish();
    EXPECT_TRUE(p.Complete());
    EXPECT_EQ(p.Error(), TMultipartError::None);
    // The held-back tail comes out when the delimiter proves it was content, giving exactly the
    // one million bytes.
    EXPECT_EQ(t.Text, "<a|-||>" + std::string(1000000, 'x') + "</>");
}

// The parameter name is matched in any letter case and may be quoted; a boundary of 70 bytes is
// accepted and one of 71 is not, nor one that is empty, ends in a blank or holds a control byte.
TEST(MultipartBoundary, FromTheContentType) {
    const struct {
        std::string ContentType;
        bool Ok;
        std::string Boundary;
    } cases[] = {
        {"multipart/form-data; boundary=----WebKitFormBoundaryAbC09", true, "----WebKitFormBoundaryAbC09"},
        {"multipart/form-data; charset=utf-8; BOUNDARY=\"a b:c\"", true, "a b:c"},
        {"multipart/form-data;boundary=x;charset=y", true, "x"},
        {"multipart/form-data; boundary=" + std::string(70, 'b'), true, std::string(70, 'b')},
        {"multipart/form-data; boundary=" + std::string(71, 'b'), false, ""},
        {"multipart/form-data", false, ""},
        {"multipart/form-data; boundary=", false, ""},
        {"multipart/form-data; boundary=\"\"", false, ""},
        {"multipart/form-data; boundary=\"ends in blank \"", false, ""},
        {"multipart/form-data; boundary=a\x01z", false, ""},
        {"multipart/form-data; xboundary=a", false, ""},
    };
    for (const auto& c : cases) {
        std::string b;
        EXPECT_EQ(MultipartBoundary(c.ContentType, b), c.Ok) << c.ContentType;
        // On failure the output string is left empty.
        EXPECT_EQ(b, c.Boundary) << c.ContentType;
    }
}

TEST(HeaderParameter, QuotedAndPlainValues) {
    // A quoted value may hold a semicolon, and blanks around a parameter or its equals sign are
    // allowed.
    const std::string d = "form-data; name=\"a;b\"; filename=\"c:\\x\\%22q%22.txt\" ; size = 12 ;flag";
    const struct {
        const char* Name;
        bool Found;
        const char* Value;
    } cases[] = {
        {"name", true, "a;b"},  {"FILENAME", true, "c:\\x\\%22q%22.txt"},
        {"size", true, "12"},   {"flag", false, ""},
        {"form-data", false, ""}, {"file", false, ""},
    };
    for (const auto& c : cases) {
        std::string v;
        EXPECT_EQ(HeaderParameter(d, c.Name, v), c.Found) << c.Name;
        EXPECT_EQ(v, c.Value) << c.Name;
    }
}

}  // namespace
