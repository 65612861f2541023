#include "ServerMarker.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HandOff.h"

namespace calvane {

namespace {

// The marker file's descriptor while this process holds the marker. POSIX
// locks vanish when their process closes any descriptor of the file, so
// this process never opens the marker file a second time.
int gMarkerFd = -1;

TProgramIdentity IdentityOf(const struct stat& St) {
    TProgramIdentity id;
    id.Device = St.st_dev;
    id.Inode = St.st_ino;
    id.Size = St.st_size;
    id.MTimeSec = St.st_mtim.tv_sec;
    id.MTimeNsec = St.st_mtim.tv_nsec;
    return id;
}

std::string ReadSmallFile(int Fd) {
    char buf[256];
    const ssize_t n = pread(Fd, buf, sizeof buf - 1, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool WriteSmallFile(int Fd, const std::string& Text) {
    return ftruncate(Fd, 0) == 0 && pwrite(Fd, Text.data(), Text.size(), 0) == static_cast<ssize_t>(Text.size());
}

}  // namespace

bool ProgramFileIdentity(const std::string& Path, TProgramIdentity& Id) {
    struct stat st {};
    if (stat(Path.c_str(), &st) != 0) return false;
    Id = IdentityOf(st);
    return true;
}

TProgramIdentity RunningProgramIdentity() {
    TProgramIdentity id;
    // The kernel's link names the file that was executed, replaced or not.
    ProgramFileIdentity("/proc/self/exe", id);
    return id;
}

std::string ServerMarkerFileName() { return ServerFilePrefix() + "_M"; }
std::string RetireFileName() { return ServerFilePrefix() + "_R"; }

std::string FormatMarkerRecord(pid_t Pid, const TProgramIdentity& P) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%ld %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " %" PRId64 "\n",
                  static_cast<long>(Pid), P.Device, P.Inode, P.Size, P.MTimeSec, P.MTimeNsec);
    return buf;
}

bool ParseMarkerRecord(const std::string& Text, pid_t& Pid, TProgramIdentity& P) {
    long pid = 0;
    TProgramIdentity id;
    if (std::sscanf(Text.c_str(), "%ld %" SCNu64 " %" SCNu64 " %" SCNd64 " %" SCNd64 " %" SCNd64, &pid, &id.Device,
                    &id.Inode, &id.Size, &id.MTimeSec, &id.MTimeNsec) != 6 ||
        pid <= 0)
        return false;
    Pid = static_cast<pid_t>(pid);
    P = id;
    return true;
}

TServerMarkerInfo ReadServerMarker() {
    TServerMarkerInfo info;
    if (gMarkerFd >= 0) {
        info.Present = true;
        info.Pid = getpid();
        info.HasProgram = true;
        info.Program = RunningProgramIdentity();
        return info;
    }
    const int fd = ::open(ServerMarkerFileName().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return info;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
        info.Present = true;
        info.Pid = probe.l_pid;
        pid_t recorded = 0;
        info.HasProgram = ParseMarkerRecord(ReadSmallFile(fd), recorded, info.Program) && recorded == probe.l_pid;
    }
    ::close(fd);
    return info;
}

bool ServerMarkerPresent() { return ReadServerMarker().Present; }

bool AcquireServerMarker() {
    if (gMarkerFd >= 0) return true;
    const int fd = ::open(ServerMarkerFileName().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) != 0) {
        ::close(fd);
        return false;
    }
    gMarkerFd = fd;
    WriteSmallFile(fd, FormatMarkerRecord(getpid(), RunningProgramIdentity()));
    return true;
}

void ReleaseServerMarker() {
    if (gMarkerFd < 0) return;
    ::close(gMarkerFd);
    gMarkerFd = -1;
}

void RequestRetire(pid_t Pid) {
    // Written beside and renamed into place: many stubs ask at once, and a
    // server that read the file while another stub rewrote it in place
    // would see it empty and claim a request meant for the new build.
    const std::string name = RetireFileName();
    const std::string part = name + "." + std::to_string(static_cast<long>(getpid()));
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const bool written = WriteSmallFile(fd, std::to_string(static_cast<long>(Pid)) + "\n");
    ::close(fd);
    if (!written || ::rename(part.c_str(), name.c_str()) != 0) ::unlink(part.c_str());
}

bool RetireRequested() {
    const int fd = ::open(RetireFileName().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const std::string text = ReadSmallFile(fd);
    ::close(fd);
    return std::atol(text.c_str()) == static_cast<long>(getpid());
}

void ClearRetireRequest() { ::unlink(RetireFileName().c_str()); }

}  // namespace calvane
