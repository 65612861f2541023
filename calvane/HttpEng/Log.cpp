#include "Log.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Engine.h"
#include "ProcessHelpers.h"

namespace calvane {

namespace {

// The log directory: CGI_LOG_DIR when set (absolute, or relative to the
// module's directory), else "Log" beside the module. When the directory is
// missing and cannot be created, the module's own directory is used.
// Existence is checked and creation attempted on the directory the file
// will actually be written to, so a relative CGI_LOG_DIR never depends on
// the process's working directory.
std::string PrepareLogFile() {
    const std::string module = ExeOrDllPath();
    const std::string moduleDir = ExtractFilePath(module);
    std::string dir = GetEnvVar("CGI_LOG_DIR");
    if (dir.empty()) dir = "Log";
    if (dir[0] != '/') dir = moduleDir + dir;

    // Another request may create the directory between our check and our
    // attempt; only a directory that still is not there means falling back.
    TSearchRec rec;
    if (FindFirstFree(dir, faDirectory, rec) != 0 && !CreateDir(dir) && !DirectoryExists(dir)) dir = moduleDir;
    if (dir.empty()) dir = ".";
    return CreateFileName(module, dir, false, ExtractFileName(module), false, "Log");
}

bool WriteAll(int Fd, const std::string& Text) {
    // One write call carries the whole line, so concurrent appenders never
    // interleave within a line; a short write (disk full, signal) is not
    // retried, since a retry could land after another writer's line.
    const ssize_t n = ::write(Fd, Text.data(), Text.size());
    return n == static_cast<ssize_t>(Text.size());
}

}  // namespace

std::string LogEscape(const std::string& Message) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Message.size());
    for (const char ch : Message) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c != 127) out += ch;
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string LogFileName() {
    try {
        return PrepareLogFile();
    } catch (...) {
        return std::string();
    }
}

void Log(const std::string& Message) {
    try {
        const std::string fileName = PrepareLogFile();
        // Built before the file is opened: nothing may raise while it is open.
        const std::string line = DateTimeToStr(Now()) + ",  " + IntToStr(CurrentRequestContext().RequestNumber) +
                                 " : " + LogEscape(Message) + "\r\n";
        const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0644);
        if (fd < 0) return;
        // A program that holds the log exclusively (LOCK_EX) keeps us out,
        // as an exclusive open would; other writers share the file.
        if (flock(fd, LOCK_SH | LOCK_NB) == 0) WriteAll(fd, line);
        ::close(fd);
    } catch (...) {
        // Logging reports failures that have nowhere else to go; it must not
        // add one of its own.
    }
}

}  // namespace calvane
