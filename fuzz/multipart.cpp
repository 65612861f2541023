// The multipart/form-data reader over arbitrary bytes. The first byte gives
// the boundary's length (1-70), the second the size of the pieces the body
// arrives in (1-64); then the boundary, then the body.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <calvane/CgiSEng/CgiSEng.h>
#include <calvane/HttpEng/HttpEng.h>

#include "FuzzCheck.h"

using namespace calvane;

namespace {

// Records the parts and checks that they arrive in order.
class Transcript : public TMultipartSink {
public:
    std::string Text;
    bool Open = false;
    int Parts = 0;
    void BeginPart(const TMultipartPart& P) override {
        FUZZ_REQUIRE(!Open);
        FUZZ_REQUIRE(!P.Name.empty());
        FUZZ_REQUIRE(P.IsFile || P.FileName.empty());
        Open = true;
        ++Parts;
        Text += "<" + P.Name + "|" + (P.IsFile ? "1" : "0") + P.FileName + "|" + P.ContentType + "|" + P.Encoding + ">";
    }
    void PartData(const char* Data, size_t Count) override {
        FUZZ_REQUIRE(Open);
        FUZZ_REQUIRE(Count > 0);
        Text.append(Data, Count);
    }
    void EndPart() override {
        FUZZ_REQUIRE(Open);
        Open = false;
        Text += "</>";
    }
};

struct Parsed {
    std::string Text;
    TMultipartError Error;
    bool Complete;
    int Parts;
};

Parsed Parse(const std::string& Boundary, const std::string& Body, size_t Piece, int MaxParts) {
    Transcript t;
    TMultipartParser p(Boundary, t, MaxParts);
    for (size_t i = 0; i < Body.size(); i += Piece)
        if (!p.Feed(Body.data() + i, std::min(Piece, Body.size() - i))) break;
    p.Finish();
    return {t.Text, p.Error(), p.Complete(), t.Parts};
}

// The parser answers the same whatever pieces the body comes in; content
// never holds a boundary line.
void CheckParser(const std::string& Boundary, const std::string& Body, size_t Piece) {
    const Parsed whole = Parse(Boundary, Body, Body.size() + 1, 5);
    const Parsed pieces = Parse(Boundary, Body, Piece, 5);
    FUZZ_REQUIRE(whole.Text == pieces.Text);
    FUZZ_REQUIRE(whole.Error == pieces.Error);
    FUZZ_REQUIRE(whole.Complete == (whole.Error == TMultipartError::None));
    FUZZ_REQUIRE(whole.Parts <= 5);
    FUZZ_REQUIRE(whole.Text.find("\r\n--" + Boundary) == std::string::npos);
}

// A directory of the process's own for the reader's uploads, removed when
// the process ends (the path is never freed, so the exit handler can use it).
const std::string& UploadDir() {
    static const std::string* dir = [] {
        char tmpl[] = "/tmp/calvane-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (!d) std::abort();
        return new std::string(d);
    }();
    static const bool cleanup = [] {
        return std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*dir, ec);
        }) == 0;
    }();
    (void)cleanup;
    return *dir;
}

// The reader: every stored upload is listed, private and named in a value
// that splits back; a form that was refused leaves no file behind.
void CheckReader(const std::string& Boundary, const std::string& Body, size_t Piece) {
    size_t pos = 0;
    auto read = [&](char* Buffer, int32_t Count) {
        const size_t n = std::min({Body.size() - pos, size_t(Count), Piece});
        std::memcpy(Buffer, Body.data() + pos, n);
        pos += n;
        return int32_t(n);
    };
    const TMultipartForm form =
        ReadMultipartForm("multipart/form-data; boundary=\"" + Boundary + "\"", int64_t(Body.size()), read, UploadDir());
    std::vector<std::string> present;
    for (const auto& e : std::filesystem::directory_iterator(UploadDir())) present.push_back(e.path().string());
    std::vector<std::string> listed = form.Files;
    std::sort(present.begin(), present.end());
    std::sort(listed.begin(), listed.end());
    FUZZ_REQUIRE(present == listed);
    if (form.FormData.empty()) FUZZ_REQUIRE(form.Files.empty());
    for (const std::string& f : form.Files) {
        struct stat st {};
        FUZZ_REQUIRE(lstat(f.c_str(), &st) == 0 && (st.st_mode & 07777) == 0600);
        FUZZ_REQUIRE(form.FormData.find(URLEncode("[" + f + "] ")) != std::string::npos);
        unlink(f.c_str());
    }
}

// A value that splits builds back to one that splits the same.
void CheckFormFileValue(const std::string& Value) {
    TFormFileParts p;
    if (!SplitFormFile(Value, p)) return;
    TFormFileParts again;
    FUZZ_REQUIRE(SplitFormFile(FormFileValue(p), again));
    FUZZ_REQUIRE(again.Path == p.Path && again.Length == p.Length && again.ContentType == p.ContentType &&
                 again.Encoding == p.Encoding && again.OriginalName == p.OriginalName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
    if (Size < 2) return 0;
    const size_t boundaryLength = std::min<size_t>(1 + Bytes[0] % kMultipartMaxBoundary, Size - 2);
    const size_t piece = 1 + Bytes[1] % 64;
    const std::string boundary(reinterpret_cast<const char*>(Bytes) + 2, boundaryLength);
    const std::string body(reinterpret_cast<const char*>(Bytes) + 2 + boundaryLength, Size - 2 - boundaryLength);
    if (!boundary.empty()) CheckParser(boundary, body, piece);
    CheckReader(boundary, body, piece);
    CheckFormFileValue(body);
    return 0;
}
