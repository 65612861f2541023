// The form value of an uploaded file. Both interfaces give it the same text:
// the Windows CGI server writes it into the profile's "Form File" section,
// and the standard CGI engine builds it for each file part of a
// multipart/form-data body:
//
//     [/tmp/calvane-upload-3f9c...] 5120 image/png binary [holiday.png]
//
// the path of the stored file in brackets, its length in bytes, the content
// type, the transfer encoding, and the file name the client sent, in
// brackets. The client's name is reported only: it may hold path separators
// or "..", so never use it as a path without checking it yourself.
#pragma once

#include <cstdint>
#include <string>

namespace calvane {

struct TFormFileParts {
    std::string Path;          // where the uploaded bytes are
    int64_t Length = 0;        // how many there are
    std::string ContentType;   // as the client labelled them, without blanks
    std::string Encoding;      // "binary" unless the client named another
    std::string OriginalName;  // the client's file name, reported only
};

// Splits the value of a file field (FormVariable of the field) into its
// parts. False, leaving Parts unchanged, when the text is not such a value
// (for example the field was a plain text field, or no file was chosen).
bool SplitFormFile(const std::string& Value, TFormFileParts& Parts);

// The value text for Parts: "[" Path "] " Length " " ContentType " "
// Encoding " [" OriginalName "]". SplitFormFile reads it back whenever the
// type and encoding are non-empty and free of blanks.
std::string FormFileValue(const TFormFileParts& Parts);

}  // namespace calvane
