#include "MultipartForm.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <calvane/Framework/Files.h>
#include <calvane/HttpEng/FormFileValue.h>
#include <calvane/HttpEng/UrlCodec.h>

#include "Multipart.h"

namespace calvane {

namespace {

constexpr int32_t kReadPiece = 65536;
const char kPrefix[] = "multipart/form-data: ";

// 16 bytes from the kernel's random source as 32 hexadecimal digits; false
// when there is no such source (a guessable name is never made instead).
bool RandomHex(std::string& Hex) {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    Hex.clear();
    for (unsigned char b : bytes) {
        Hex += digits[b >> 4];
        Hex += digits[b & 15];
    }
    return true;
}

// A new file of the owner's alone; -1 with errno set when none could be made.
int CreateUploadFile(const std::string& Dir, std::string& Path) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string hex;
        if (!RandomHex(hex)) return -1;
        Path = Dir + "/calvane-upload-" + hex;
        const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int Fd, const char* Data, size_t Count) {
    while (Count > 0) {
        const ssize_t n = ::write(Fd, Data, Count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        Data += n;
        Count -= static_cast<size_t>(n);
    }
    return true;
}

// The client's text with control characters made "_", so that it stays on
// one line of the form data and of the log.
std::string Printable(const std::string& S) {
    std::string r = S;
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
    return r;
}

// A label without blanks and control characters (a value's words are
// separated by blanks), or Default when nothing is left.
std::string Word(const std::string& S, const char* Default) {
    std::string r;
    for (char c : S)
        if (static_cast<unsigned char>(c) > 32 && c != 127) r += c;
    return r.empty() ? std::string(Default) : r;
}

bool PlainFileName(const std::string& Name) {
    for (char c : Name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return Name.find("..") == std::string::npos;
}

// Builds the form data as the parser reports the parts. Files it created
// and still owns are deleted when it goes (an error, an exception).
class TFormBuilder : public TMultipartSink {
public:
    explicit TFormBuilder(std::string Dir) : FDir(std::move(Dir)) {}
    ~TFormBuilder() override {
        CloseFile();
        DeleteFiles();
    }

    void BeginPart(const TMultipartPart& Part) override {
        FPart = Part;
        FValue.clear();
        FLength = 0;
        if (!Part.IsFile || Part.FileName.empty() || Failed()) return;
        std::string path;
        FFd = CreateUploadFile(FDir, path);
        if (FFd < 0) {
            FStoreError = "cannot create a file in " + FDir + ": " + std::strerror(errno);
            return;
        }
        FFiles.push_back(path);
    }

    void PartData(const char* Data, size_t Count) override {
        if (Failed()) return;
        FLength += static_cast<int64_t>(Count);
        if (FFd < 0) {
            // A file field without a chosen file has no content to keep.
            if (!FPart.IsFile) FValue.append(Data, Count);
        } else if (!WriteAll(FFd, Data, Count)) {
            FStoreError = "cannot write " + FFiles.back() + ": " + std::strerror(errno);
        }
    }

    void EndPart() override {
        if (Failed()) return;
        if (FFd >= 0) {
            if (::close(FFd) != 0) FStoreError = "cannot write " + FFiles.back() + ": " + std::strerror(errno);
            FFd = -1;
            FValue = FileValue();
        }
        FData += (FData.empty() ? "" : "&") + URLEncode(FPart.Name) + "=" + URLEncode(FValue);
        FKept = FFiles.size();
    }

    bool Failed() const { return !FStoreError.empty(); }
    const std::string& StoreError() const { return FStoreError; }
    const std::vector<std::string>& NameProblems() const { return FNameProblems; }

    // The parts that were complete. Their files now belong to the caller;
    // a file of a part that was cut off is deleted.
    void TakeCompleteParts(TMultipartForm& Form) {
        CloseFile();
        Form.FormData = std::move(FData);
        Form.Files.assign(FFiles.begin(), FFiles.begin() + static_cast<std::ptrdiff_t>(FKept));
        FFiles.erase(FFiles.begin(), FFiles.begin() + static_cast<std::ptrdiff_t>(FKept));
        FKept = 0;
        DeleteFiles();
    }

private:
    std::string FileValue() {
        TFormFileParts parts;
        parts.Path = FFiles.back();
        parts.Length = FLength;
        parts.ContentType = Word(FPart.ContentType, "text/plain");
        parts.Encoding = Word(FPart.Encoding, "binary");
        parts.OriginalName = Printable(FPart.FileName);
        if (!PlainFileName(FPart.FileName))
            FNameProblems.push_back(std::string(kPrefix) + "the file name [" + parts.OriginalName +
                                    "] is not a plain name; it is reported only");
        return FormFileValue(parts);
    }

    void CloseFile() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }

    void DeleteFiles() {
        for (const std::string& f : FFiles) ::unlink(f.c_str());
        FFiles.clear();
    }

    std::string FDir;
    TMultipartPart FPart;
    std::string FValue;
    int64_t FLength = 0;
    int FFd = -1;
    std::vector<std::string> FFiles;  // created, in order; the first FKept are complete
    size_t FKept = 0;
    std::string FData;
    std::string FStoreError;
    std::vector<std::string> FNameProblems;
};

// Feeds the body to the parser until it is over or Length bytes were read.
void Parse(TMultipartParser& Parser, const TFormBuilder& Builder, int64_t Length, const TBodyReader& Read) {
    std::string buf(static_cast<size_t>(std::min<int64_t>(kReadPiece, std::max<int64_t>(Length, 1))), '\0');
    while (Length > 0 && !Builder.Failed()) {
        const int32_t n = Read(&buf[0], static_cast<int32_t>(std::min<int64_t>(Length, buf.size())));
        if (n <= 0) break;
        Length -= n;
        if (!Parser.Feed(buf.data(), static_cast<size_t>(n))) return;
    }
    if (!Builder.Failed()) Parser.Finish();
}

}  // namespace

std::string UploadDirectory(const std::string& TempDir) {
    std::string dir = TempDir;
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

TMultipartForm ReadMultipartForm(const std::string& ContentType, int64_t Length, const TBodyReader& Read,
                                 const std::string& TempDir) {
    TMultipartForm form;
    std::string boundary;
    if (!MultipartBoundary(ContentType, boundary)) {
        form.Problems.push_back(std::string(kPrefix) +
                                "no valid boundary in the content type; the request runs without form data");
        return form;
    }
    TFormBuilder builder(UploadDirectory(TempDir));
    TMultipartParser parser(boundary, builder);
    Parse(parser, builder, Length, Read);
    form.Problems = builder.NameProblems();
    if (builder.Failed()) {
        form.Problems.push_back(std::string(kPrefix) + "upload not stored (" + builder.StoreError() +
                                "); the request runs without form data");
        return form;
    }
    const TMultipartError error = parser.Error();
    if (error == TMultipartError::None || error == TMultipartError::Truncated) builder.TakeCompleteParts(form);
    if (error == TMultipartError::Truncated)
        form.Problems.push_back(std::string(kPrefix) + MultipartErrorText(error) +
                                "; the request runs with the parts read before");
    else if (error != TMultipartError::None)
        form.Problems.push_back(std::string(kPrefix) + MultipartErrorText(error) +
                                (error == TMultipartError::TooManyParts
                                     ? " (" + std::to_string(kMultipartMaxParts) + ")"
                                     : std::string()) +
                                "; the request runs without form data");
    return form;
}

}  // namespace calvane
