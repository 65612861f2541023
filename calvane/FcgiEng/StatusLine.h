// A FastCGI responder tells the web server the response status with a
// "Status:" header line; a status line such as "HTTP/1.0 404 Not Found" at
// the head of the response would reach the server as a malformed header.
// TStatusLineFilter rewrites the response's first line when it is a status
// line and passes everything else through unchanged. Pure: no I/O.
#pragma once

#include <cstddef>
#include <string>

namespace calvane {

// "Status: 404 Not Found\r\n" for the status line "HTTP/1.0 404 Not Found"
// (with or without its line end); "" when Line is not a status line
// ("HTTP/" digits "." digits, a blank, three digits, then nothing or a blank
// and the reason).
std::string StatusHeaderFor(const std::string& Line);

class TStatusLineFilter {
public:
    // True once the first line has been dealt with: from then on bytes pass
    // unchanged, and callers may write them without Feed.
    bool Done() const { return FDone; }
    // The bytes to send now for the next Count bytes of the response. While
    // the first line may still be a status line (it starts with "HTTP/" or
    // a prefix of it, and has no line end yet) the bytes are held back.
    std::string Feed(const char* Data, size_t Count);
    // The bytes still held back when the response ends (a response that is
    // only the start of a line).
    std::string Finish();

    // A first line longer than this is not a status line.
    static constexpr size_t kMaxStatusLine = 1024;

private:
    std::string FHeld;
    bool FDone = false;
};

}  // namespace calvane
