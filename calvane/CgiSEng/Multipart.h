// A streaming parser for multipart/form-data bodies. Pure: it is fed bytes
// and reports parts to a sink, it reads and writes nothing itself. Memory
// stays bounded by the piece it is fed plus a part's header block (at most
// kMultipartMaxHeaderBytes): part contents pass straight through to the sink.
#pragma once

#include <cstddef>
#include <string>

namespace calvane {

// A request may hold at most this many parts (fields and files together).
// One more and the body is refused as a whole (TMultipartError::TooManyParts).
constexpr int kMultipartMaxParts = 1000;
// The header block of one part may be at most this long (bytes, without the
// empty line that ends it); a longer one is TMultipartError::BadHeaders.
constexpr size_t kMultipartMaxHeaderBytes = 8192;
// The longest boundary the body's framing allows.
constexpr size_t kMultipartMaxBoundary = 70;

// One part, as its header block describes it.
struct TMultipartPart {
    std::string Name;         // the form-data name (never empty)
    bool IsFile = false;      // the disposition has a filename parameter
    std::string FileName;     // that parameter as sent (empty: no file chosen)
    std::string ContentType;  // the Content-Type header, trimmed; "" when absent
    std::string Encoding;     // the Content-Transfer-Encoding header, trimmed; "" when absent
};

// Receives the parts in order: BeginPart, any number of PartData pieces,
// EndPart. A part that the body breaks off (an error, or the input ending)
// gets no EndPart.
class TMultipartSink {
public:
    virtual ~TMultipartSink() = default;
    virtual void BeginPart(const TMultipartPart& Part) = 0;
    virtual void PartData(const char* Data, size_t Count) = 0;
    virtual void EndPart() = 0;
};

enum class TMultipartError {
    None,
    NoHeaders,     // a part starts with the empty line: no headers at all
    BadHeaders,    // a header block too long, a line without ":", or no form-data name
    BadDelimiter,  // a boundary line followed by something other than a line end or "--"
    TooManyParts,  // more than the parser's part limit
    Truncated,     // the input ended before the closing boundary line
};
// A short English description, for the request log.
const char* MultipartErrorText(TMultipartError Error);

class TMultipartParser {
public:
    // Boundary: the Content-Type's boundary parameter (see MultipartBoundary).
    TMultipartParser(const std::string& Boundary, TMultipartSink& Sink, int MaxParts = kMultipartMaxParts);
    // Parses the next Count bytes of the body. Returns false once the body is
    // complete (closing boundary seen; what follows is ignored) or failed.
    bool Feed(const char* Data, size_t Count);
    // The body has ended: without its closing boundary line that is
    // TMultipartError::Truncated.
    void Finish();
    // The closing boundary line has been read.
    bool Complete() const { return FState == sDone; }
    TMultipartError Error() const { return FError; }

private:
    enum TState { sPreamble, sAfterDelimiter, sHeaders, sBody, sDone, sFailed };
    bool Step();
    bool SkipPreamble();
    bool ReadDelimiterEnd();
    bool ReadHeaders();
    bool ReadBody();
    void Fail(TMultipartError Error);
    size_t Available() const { return FPending.size() - FPos; }

    std::string FDelimiter;  // CR LF "--" boundary
    TMultipartSink& FSink;
    int FMaxParts;
    int FParts = 0;
    TState FState = sPreamble;
    TMultipartError FError = TMultipartError::None;
    std::string FPending;  // bytes fed but not yet consumed, from FPos on
    size_t FPos = 0;
};

// The boundary parameter of a multipart Content-Type value (quoted or not).
// False when there is none, or it is empty, longer than
// kMultipartMaxBoundary, ends in a blank or holds a byte that a boundary
// may not hold.
bool MultipartBoundary(const std::string& ContentType, std::string& Boundary);

// The parameter Name (compared without regard to case) of a header value
// such as 'form-data; name="a"; filename="b.txt"'. A quoted value ends at
// the next double quote and is taken as it stands: browsers escape a double
// quote in a name as %22, and a backslash in a file name is an ordinary
// character. False when the parameter is absent.
bool HeaderParameter(const std::string& Value, const std::string& Name, std::string& Result);

}  // namespace calvane
