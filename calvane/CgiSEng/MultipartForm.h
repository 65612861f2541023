// Turns a multipart/form-data request body into the engine's form data:
// plain fields become URL-encoded NAME=VALUE pairs, exactly as if the
// browser had sent the form URL-encoded, and each uploaded file goes into a
// new file whose form value is the text FormFileValue builds (the same text a
// Windows CGI server writes for an upload).
//
// What a bad body gives:
//   - no usable boundary in the Content-Type (missing, empty, longer than
//     70 bytes, a byte a boundary may not hold), a part without headers, a
//     part with malformed headers or without a form-data name, a boundary
//     line with trailing text, more than kMultipartMaxParts parts, or an
//     upload that cannot be stored (disk full, no temporary directory):
//     no form data at all, and every file stored so far is deleted. A
//     request that cannot be read as a whole is not half-read.
//   - a body that ends before its closing boundary line (a client that went
//     away, a short Content-Length): the parts that arrived complete, as a
//     URL-encoded body that ends early keeps the bytes that arrived; the
//     part that was cut off is dropped (its file deleted).
//   - a file name with path separators, control characters or "..": the
//     request runs as usual. The name is only reported, with control
//     characters made "_"; no file is ever created under it.
// Each of these leaves a line in Problems, for the request log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace calvane {

struct TMultipartForm {
    std::string FormData;             // URL-encoded pairs in the order of the parts
    std::vector<std::string> Files;   // the stored uploads: delete them after the request
    std::vector<std::string> Problems;
};

// Reads up to Count bytes of the body into Buffer; 0 at its end.
using TBodyReader = std::function<int32_t(char* Buffer, int32_t Count)>;

// Reads at most Length bytes of a body whose Content-Type is ContentType.
// Uploads are stored in TempDir, or in $TMPDIR (else /tmp) when TempDir is
// empty, as new files readable by the owner only (mode 0600) with a random
// name "calvane-upload-" and 32 hexadecimal digits, never following a
// symbolic link. Memory stays bounded by the largest plain field: file
// contents pass through in pieces.
TMultipartForm ReadMultipartForm(const std::string& ContentType, int64_t Length, const TBodyReader& Read,
                                 const std::string& TempDir);

// The directory where uploads go for a TempDir setting.
std::string UploadDirectory(const std::string& TempDir);

}  // namespace calvane
