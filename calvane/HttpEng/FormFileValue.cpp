#include "FormFileValue.h"

namespace calvane {

namespace {

// The text up to the next blank from Pos (which moves past that blank);
// false when there is no blank or the word is empty.
bool NextWord(const std::string& S, size_t& Pos, std::string& Word) {
    const size_t blank = S.find(' ', Pos);
    if (blank == std::string::npos || blank == Pos) return false;
    Word = S.substr(Pos, blank - Pos);
    Pos = blank + 1;
    return true;
}

// 'LENGTH TYPE ENCODING [NAME]', the part after the path.
bool SplitTail(const std::string& Tail, TFormFileParts& Parts) {
    size_t pos = 0;
    std::string length;
    if (!NextWord(Tail, pos, length) || length.size() > 18) return false;
    int64_t n = 0;
    for (char c : length) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (!NextWord(Tail, pos, Parts.ContentType) || !NextWord(Tail, pos, Parts.Encoding)) return false;
    if (Tail.size() - pos < 2 || Tail[pos] != '[' || Tail.back() != ']') return false;
    Parts.OriginalName = Tail.substr(pos + 1, Tail.size() - pos - 2);
    Parts.Length = n;
    return true;
}

}  // namespace

bool SplitFormFile(const std::string& Value, TFormFileParts& Parts) {
    if (Value.empty() || Value[0] != '[') return false;
    // The path ends at the first "] " after which the rest reads as the
    // tail, so that a path holding "] " still splits.
    for (size_t close = Value.find("] ", 1); close != std::string::npos; close = Value.find("] ", close + 1)) {
        TFormFileParts p;
        if (!SplitTail(Value.substr(close + 2), p)) continue;
        p.Path = Value.substr(1, close - 1);
        Parts = p;
        return true;
    }
    return false;
}

std::string FormFileValue(const TFormFileParts& Parts) {
    return "[" + Parts.Path + "] " + std::to_string(Parts.Length) + " " + Parts.ContentType + " " + Parts.Encoding +
           " [" + Parts.OriginalName + "]";
}

}  // namespace calvane
