/*
 * Turns an HTTP status line at the head of a response into the FastCGI "Status:" header.
 * StatusHeaderFor checks one line against the status-line shape and builds the header.
 * TStatusLineFilter holds the first bytes back until a line end shows whether they form a status
 * line. A prefix that can no longer become "HTTP/", or one longer than kMaxStatusLine, releases
 * the held bytes and ends filtering.
 */
#include "StatusLine.h"

#include <cctype>

namespace calvane {

namespace {

const char kPrefix[] = "HTTP/";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;

bool IsDigit(char C) { return std::isdigit(static_cast<unsigned char>(C)) != 0; }

// Moves I past one or more digits; false when there is none.
bool SkipDigits(const std::string& S, size_t& I) {
    const size_t start = I;
    while (I < S.size() && IsDigit(S[I])) ++I;
    return I > start;
}

// Could Text still grow into a line that starts with "HTTP/"?
bool MayStartWithPrefix(const std::string& Text) {
    // Compares only as many bytes as Text has, so "HT" may still grow into the prefix but "HX"
    // cannot.
    const size_t n = Text.size() < kPrefixLength ? Text.size() : kPrefixLength;
    return Text.compare(0, n, kPrefix, n) == 0;
}

}  // namespace

std::string StatusHeaderFor(const std::string& Line) {
    std::string line = Line;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, kPrefixLength, kPrefix) != 0) return std::string();
    size_t i = kPrefixLength;
    if (!SkipDigits(line, i) || i >= line.size() || line[i] != '.') return std::string();
    ++i;
    if (!SkipDigits(line, i) || i >= line.size() || line[i] != ' ') return std::string();
    // For "HTTP/1.0 404 Not Found", code is 9, the index of "404", and the header keeps "404 Not
    // Found".
    const size_t code = ++i;
    if (line.size() < code + 3 || !IsDigit(line[code]) || !IsDigit(line[code + 1]) || !IsDigit(line[code + 2]))
        return std::string();
    // A fourth digit, as in "4040", makes it no status line.
    if (line.size() > code + 3 && line[code + 3] != ' ') return std::string();
    return "Status: " + line.substr(code) + "\r\n";
}

std::string TStatusLineFilter::Feed(const char* Data, size_t Count) {
    if (FDone) return std::string(Data, Count);
    FHeld.append(Data, Count);
    const size_t end = FHeld.find('\n');
    if (end == std::string::npos) {
        // Still possibly a status line: wait for its end.
        if (MayStartWithPrefix(FHeld) && FHeld.size() <= kMaxStatusLine) return std::string();
        return Finish();
    }
    FDone = true;
    std::string header = StatusHeaderFor(FHeld.substr(0, end + 1));
    if (header.empty()) return Finish();
    // Bytes after the line end in the same chunk follow the header.
    header.append(FHeld, end + 1, std::string::npos);
    FHeld.clear();
    return header;
}

std::string TStatusLineFilter::Finish() {
    FDone = true;
    std::string held;
    held.swap(FHeld);
    return held;
}

}  // namespace calvane
