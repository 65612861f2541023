// The resident-server hand-off: where its files live, what they are called,
// and the pure parts of their formats (the status record, the client id, the
// head of a relayed answer). Everything here except ServerFilePrefix and the
// names built from it is free of I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <calvane/Framework/Framework.h>

namespace calvane {

// ---- files and names ---------------------------------------------------------
//
// Every hand-off file lives in one directory: "Temp" next to the program
// (created 0700 when missing), or the program's own directory when that
// cannot be created. The prefix is that directory + "/" + the program's file
// name, so two programs in one directory never share a file.
//
//   prefix + "_S"                      status file (records, below)
//   prefix + "_M"                      server marker (see ServerMarker.h)
//   prefix + "_R"                      retire request (see ServerMarker.h)
//   prefix + "_C_" + id + "_REQ"       request file (stub -> server)
//   prefix + "_C_" + id + "_OUT"       answer file (server -> stub)
//
// File names are case-sensitive here, so both sides use these spellings and
// the status record stores the request file's name as spelled.

// The hand-off directory, created when missing.
std::string HandOffDirectory();
// True when Dir is a directory (not a link to one) that this process's user
// owns and nobody else may write to: only then do hand-off files go there.
bool HandOffDirectoryUsable(const std::string& Dir);
// HandOffDirectory() + "/" + the program's file name.
std::string ServerFilePrefix();
// The status file's name where it would be, without creating anything: the
// prefix in "Temp" if that directory exists, else next to the program. Lets
// a plain CGI process tell "no resident server ever ran here" for the price
// of a stat call.
std::string ExistingStatusFileName();
std::string StatusFileName();  // ServerFilePrefix() + "_S"
// The program's file name + "_S": the name the resident server announces.
std::string ServerWindowTitle();

// The longest request file name a status record holds.
constexpr size_t MaxRequestNameLength = 255;

// The answer file that belongs to a request file: the name without its last
// three characters ("REQ") + "OUT".
std::string AnswerFileName(const std::string& RequestFileName);
// True when the first "_REQ" in Name is its last four characters: the mark
// of a standard CGI request (other kinds of entries share the status file).
bool IsStdRequestName(const std::string& Name);

// The stub's client id: trunc(Now * 1000) mod 100000, times 65535, plus the
// per-process number Handle, in signed 32-bit arithmetic with wrap-around,
// as upper-case hexadecimal of at least 3 digits (negative values as their
// 8-digit two's complement).
std::string MakeClientId(TDateTime Now, int32_t Handle);

// ---- the status record -----------------------------------------------------------

enum : uint8_t { rsWaiting = 0, rsClaimed = 1, rsFinished = 2 };

// One 268-byte record of the status file, little-endian:
//   0   State (1 byte), 1-3 padding, 4 Time (IEEE double, the moment the
//   stub began submitting), 12 Name (256 bytes, NUL-terminated).
constexpr size_t ServerRequestEntrySize = 268;
struct TServerRequestEntry {
    uint8_t State = rsWaiting;
    TDateTime Time = 0;
    char Name[256] = {};
};

void EncodeServerRequestEntry(const TServerRequestEntry& Entry, unsigned char* Out);
TServerRequestEntry DecodeServerRequestEntry(const unsigned char* In);
// The entry's name up to its NUL (at most 255 characters).
std::string EntryName(const TServerRequestEntry& Entry);
// Stores Name (cut to 255 characters) NUL-terminated; the rest is zeroed.
void SetEntryName(TServerRequestEntry& Entry, const std::string& Name);

// ---- relaying the answer -----------------------------------------------------------

// The bytes a stub writes for the first block of an answer (up to 1024
// bytes) of an answer file of AnswerSize bytes. When the block holds the end
// of the header ("\r\n\r\n", searched in the block's text up to its first
// NUL) and the header has no Content-Length line, the line
// "Content-Length: <body length>" is inserted as the header's last line;
// otherwise the block goes out unchanged. The rest of the answer follows as
// it is.
std::string AnswerHead(const std::string& FirstBlock, int64_t AnswerSize);
constexpr int32_t RelayBlockSize = 1024;

}  // namespace calvane
