#include "HandOff.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <calvane/HttpEng/ProcessHelpers.h>

namespace calvane {

// ---- files and names ---------------------------------------------------------

namespace {

std::string ProgramDirectory() { return ExtractFilePath(ExeOrDllPath()); }

bool IsRealDirectory(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string HandOffDirectory() {
    const std::string program = ProgramDirectory();
    std::string dir = program + "Temp";
    struct stat st {};
    // Only the owner may list or touch the hand-off files: they carry
    // request data. A directory that cannot be made falls back to the
    // program's own.
    if (lstat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        dir = program;
        if (!dir.empty() && dir.back() == '/') dir.pop_back();
    }
    return dir;
}

bool HandOffDirectoryUsable(const std::string& Dir) {
    struct stat st {};
    return lstat(Dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string ServerFilePrefix() { return HandOffDirectory() + "/" + ExtractFileName(ExeOrDllPath()); }

std::string ExistingStatusFileName() {
    // Every plain CGI start asks, so the program path is read once and the
    // name is built in one string.
    const std::string exe = ExeOrDllPath();
    const size_t slash = exe.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string path;
    path.reserve(exe.size() + 7);
    path.append(exe, 0, nameAt).append("Temp");
    if (IsRealDirectory(path)) path += '/';
    else path.resize(nameAt);
    path.append(exe, nameAt, std::string::npos).append("_S");
    return path;
}

std::string StatusFileName() { return ServerFilePrefix() + "_S"; }

std::string ServerWindowTitle() { return ExtractFileName(ExeOrDllPath()) + "_S"; }

std::string AnswerFileName(const std::string& RequestFileName) {
    if (RequestFileName.size() < 3) return "OUT";
    return RequestFileName.substr(0, RequestFileName.size() - 3) + "OUT";
}

bool IsStdRequestName(const std::string& Name) {
    const size_t at = Name.find("_REQ");
    return at != std::string::npos && at + 4 == Name.size();
}

std::string MakeClientId(TDateTime Now, int32_t Handle) {
    // The product wraps in 32 bits on purpose: the id only has to differ
    // between stubs that run at the same time (the request file is created
    // exclusively, so a clash is detected, never overwritten).
    const auto thousandths = static_cast<int64_t>(std::trunc(Now * 1000.0));
    const auto slot = static_cast<uint32_t>(static_cast<int32_t>(thousandths % 100000));
    const uint32_t value = slot * 65535u + static_cast<uint32_t>(Handle);
    const auto id = static_cast<int32_t>(value);
    char buf[16];
    if (id < 0) std::snprintf(buf, sizeof buf, "%08X", value);
    else std::snprintf(buf, sizeof buf, "%03X", static_cast<unsigned>(id));
    return buf;
}

// ---- the status record ---------------------------------------------------------------

void EncodeServerRequestEntry(const TServerRequestEntry& Entry, unsigned char* Out) {
    std::memset(Out, 0, ServerRequestEntrySize);
    Out[0] = Entry.State;
    uint64_t bits = 0;
    std::memcpy(&bits, &Entry.Time, sizeof bits);
    for (int i = 0; i < 8; ++i) Out[4 + i] = static_cast<unsigned char>(bits >> (8 * i));
    std::memcpy(Out + 12, Entry.Name, sizeof Entry.Name);
}

TServerRequestEntry DecodeServerRequestEntry(const unsigned char* In) {
    TServerRequestEntry e;
    e.State = In[0];
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(In[4 + i]) << (8 * i);
    std::memcpy(&e.Time, &bits, sizeof bits);
    std::memcpy(e.Name, In + 12, sizeof e.Name);
    // A record from a damaged file may lack its NUL; the name ends anyway.
    e.Name[sizeof e.Name - 1] = '\0';
    return e;
}

std::string EntryName(const TServerRequestEntry& Entry) { return std::string(Entry.Name, strnlen(Entry.Name, 255)); }

void SetEntryName(TServerRequestEntry& Entry, const std::string& Name) {
    std::memset(Entry.Name, 0, sizeof Entry.Name);
    std::memcpy(Entry.Name, Name.data(), std::min(Name.size(), MaxRequestNameLength));
}

// ---- relaying the answer -----------------------------------------------------------------

namespace {

bool HasContentLengthLine(const std::string& Header) {
    static const char kName[] = "content-length";
    size_t start = 0;
    while (start <= Header.size()) {
        size_t end = Header.find("\r\n", start);
        if (end == std::string::npos) end = Header.size();
        const size_t colon = Header.find(':', start);
        if (colon != std::string::npos && colon < end &&
            AnsiSameText(Trim(Header.substr(start, colon - start)), kName))
            return true;
        start = end + 2;
    }
    return false;
}

}  // namespace

std::string AnswerHead(const std::string& FirstBlock, int64_t AnswerSize) {
    const std::string text = CutAtNul(FirstBlock);
    const size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos) return FirstBlock;
    // A second Content-Length line would make some web servers refuse the
    // answer, so one the application wrote stands alone.
    if (HasContentLengthLine(FirstBlock.substr(0, end))) return FirstBlock;
    const int64_t body = AnswerSize - static_cast<int64_t>(end) - 4;
    return FirstBlock.substr(0, end) + "\r\nContent-Length: " + IntToStr(body) + FirstBlock.substr(end);
}

}  // namespace calvane
