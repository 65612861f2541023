#include "Multipart.h"

#include <calvane/Framework/SysUtils.h>

namespace calvane {

namespace {

const char kCrLf[] = "\r\n";

// Blanks allowed between a boundary and the end of its line.
constexpr size_t kMaxPadding = 64;

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// The bytes a boundary may hold besides letters and digits.
bool IsBoundaryChar(char C) {
    if ((C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z')) return true;
    for (const char* p = "'()+_,-./:=? "; *p; ++p)
        if (*p == C) return true;
    return false;
}

// The header block's lines, continuation lines (starting with a blank)
// joined to the line before. False for a line without ":".
bool ParseHeaderBlock(const std::string& Block, TMultipartPart& Part, std::string& Disposition) {
    std::string line;
    auto take = [&](const std::string& Line) {
        const size_t colon = Line.find(':');
        if (colon == std::string::npos) return false;
        const std::string name = AnsiUpperCase(Trim(Line.substr(0, colon)));
        const std::string value = Trim(Line.substr(colon + 1));
        if (name == "CONTENT-DISPOSITION") Disposition = value;
        else if (name == "CONTENT-TYPE") Part.ContentType = value;
        else if (name == "CONTENT-TRANSFER-ENCODING") Part.Encoding = value;
        return true;
    };
    size_t start = 0;
    while (start <= Block.size()) {
        size_t end = Block.find(kCrLf, start);
        if (end == std::string::npos) end = Block.size();
        const std::string next = Block.substr(start, end - start);
        if (!next.empty() && IsBlank(next[0]) && !line.empty()) {
            line += next;
        } else {
            if (!line.empty() && !take(line)) return false;
            line = next;
        }
        start = end + 2;
    }
    return line.empty() || take(line);
}

// A form-data disposition with a non-empty name; its filename, if any.
bool ParseDisposition(const std::string& Disposition, TMultipartPart& Part) {
    const std::string type = Trim(Disposition.substr(0, Disposition.find(';')));
    if (!AnsiSameText(type, "form-data")) return false;
    if (!HeaderParameter(Disposition, "name", Part.Name) || Part.Name.empty()) return false;
    Part.IsFile = HeaderParameter(Disposition, "filename", Part.FileName);
    return true;
}

}  // namespace

const char* MultipartErrorText(TMultipartError Error) {
    switch (Error) {
        case TMultipartError::None: return "no error";
        case TMultipartError::NoHeaders: return "a part without headers";
        case TMultipartError::BadHeaders: return "a part whose headers are too long, malformed or name no form field";
        case TMultipartError::BadDelimiter: return "a boundary line with trailing text";
        case TMultipartError::TooManyParts: return "more parts than the limit";
        case TMultipartError::Truncated: return "the body ends before its closing boundary";
    }
    return "unknown error";
}

bool HeaderParameter(const std::string& Value, const std::string& Name, std::string& Result) {
    size_t i = Value.find(';');
    while (i != std::string::npos && i < Value.size()) {
        ++i;  // past the ";"
        while (i < Value.size() && IsBlank(Value[i])) ++i;
        const size_t nameStart = i;
        while (i < Value.size() && Value[i] != '=' && Value[i] != ';') ++i;
        const std::string name = Trim(Value.substr(nameStart, i - nameStart));
        if (i >= Value.size() || Value[i] == ';') continue;  // a parameter without a value
        ++i;  // past the "="
        while (i < Value.size() && IsBlank(Value[i])) ++i;
        std::string value;
        if (i < Value.size() && Value[i] == '"') {
            const size_t close = Value.find('"', i + 1);
            const size_t end = close == std::string::npos ? Value.size() : close;
            value = Value.substr(i + 1, end - i - 1);
            i = close == std::string::npos ? Value.size() : close + 1;
            i = Value.find(';', i);
        } else {
            const size_t end = Value.find(';', i);
            value = Trim(Value.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end;
        }
        if (AnsiSameText(name, Name)) {
            Result = value;
            return true;
        }
    }
    return false;
}

bool MultipartBoundary(const std::string& ContentType, std::string& Boundary) {
    std::string b;
    if (!HeaderParameter(ContentType, "boundary", b)) return false;
    if (b.empty() || b.size() > kMultipartMaxBoundary || b.back() == ' ') return false;
    for (char c : b)
        if (!IsBoundaryChar(c)) return false;
    Boundary = b;
    return true;
}

// ---- the parser -----------------------------------------------------------------

TMultipartParser::TMultipartParser(const std::string& Boundary, TMultipartSink& Sink, int MaxParts)
    : FDelimiter(std::string(kCrLf) + "--" + Boundary), FSink(Sink), FMaxParts(MaxParts) {
    // The first boundary line may open the body: as if a line ended before it.
    FPending = kCrLf;
}

void TMultipartParser::Fail(TMultipartError Error) {
    FError = Error;
    FState = sFailed;
    FPending.clear();
    FPos = 0;
}

bool TMultipartParser::Feed(const char* Data, size_t Count) {
    if (FState == sDone || FState == sFailed) return false;
    FPending.append(Data, Count);
    while (Step()) {
    }
    // Consumed bytes go, so that the pending text stays short.
    FPending.erase(0, FPos);
    FPos = 0;
    return FState != sDone && FState != sFailed;
}

void TMultipartParser::Finish() {
    if (FState != sDone && FState != sFailed) Fail(TMultipartError::Truncated);
}

// One step of the state machine; false when it needs more input or is over.
bool TMultipartParser::Step() {
    switch (FState) {
        case sPreamble: return SkipPreamble();
        case sAfterDelimiter: return ReadDelimiterEnd();
        case sHeaders: return ReadHeaders();
        case sBody: return ReadBody();
        default: return false;
    }
}

// Text before the first boundary line is ignored.
bool TMultipartParser::SkipPreamble() {
    const size_t at = FPending.find(FDelimiter, FPos);
    if (at == std::string::npos) {
        // Keep what could still be the start of a boundary line.
        if (Available() > FDelimiter.size()) FPos = FPending.size() - FDelimiter.size();
        return false;
    }
    FPos = at + FDelimiter.size();
    FState = sAfterDelimiter;
    return true;
}

// After a boundary: "--" closes the body; else blanks, then the line end.
bool TMultipartParser::ReadDelimiterEnd() {
    if (Available() < 2) return false;
    if (FPending.compare(FPos, 2, "--") == 0) {
        FState = sDone;
        FPending.clear();
        FPos = 0;
        return false;
    }
    size_t i = FPos;
    while (i < FPending.size() && IsBlank(FPending[i])) ++i;
    // Padding is a few blanks at most; an endless run would only grow the
    // pending text.
    if (i - FPos > kMaxPadding) {
        Fail(TMultipartError::BadDelimiter);
        return false;
    }
    if (FPending.size() - i < 2) return false;
    if (FPending.compare(i, 2, kCrLf) != 0) {
        Fail(TMultipartError::BadDelimiter);
        return false;
    }
    FPos = i + 2;
    FState = sHeaders;
    return true;
}

bool TMultipartParser::ReadHeaders() {
    if (Available() < 2) return false;
    if (FPending.compare(FPos, 2, kCrLf) == 0) {
        Fail(TMultipartError::NoHeaders);
        return false;
    }
    const size_t end = FPending.find("\r\n\r\n", FPos);
    if (end == std::string::npos) {
        if (Available() > kMultipartMaxHeaderBytes + 3) Fail(TMultipartError::BadHeaders);
        return false;
    }
    if (end - FPos > kMultipartMaxHeaderBytes) {
        Fail(TMultipartError::BadHeaders);
        return false;
    }
    TMultipartPart part;
    std::string disposition;
    if (!ParseHeaderBlock(FPending.substr(FPos, end - FPos), part, disposition) ||
        !ParseDisposition(disposition, part)) {
        Fail(TMultipartError::BadHeaders);
        return false;
    }
    if (++FParts > FMaxParts) {
        Fail(TMultipartError::TooManyParts);
        return false;
    }
    FPos = end + 4;
    FState = sBody;
    FSink.BeginPart(part);
    return true;
}

// Content passes to the sink as it arrives, all but the bytes that could be
// the start of the next boundary line.
bool TMultipartParser::ReadBody() {
    const size_t at = FPending.find(FDelimiter, FPos);
    if (at == std::string::npos) {
        const size_t keep = FDelimiter.size() - 1;
        if (Available() > keep) {
            const size_t n = Available() - keep;
            FSink.PartData(FPending.data() + FPos, n);
            FPos += n;
        }
        return false;
    }
    if (at > FPos) FSink.PartData(FPending.data() + FPos, at - FPos);
    FSink.EndPart();
    FPos = at + FDelimiter.size();
    FState = sAfterDelimiter;
    return true;
}

}  // namespace calvane
