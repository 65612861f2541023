/*
 * Implements the stream helpers and the descriptor-backed streams. TStream builds Size,
 * WriteBuffer and ReadAll on the virtual Read, Write and Seek, which THandleStream maps onto read,
 * write and lseek, retrying on EINTR. TFileStream turns Mode bits into open flags and opens the
 * file. It can then refuse a file that is not plain or has more than one link, takes a
 * non-blocking flock to emulate the share mode, and only then truncates. Each failure after open
 * closes the descriptor and sets it to -1 before raising EFOpenError, so the base destructor has
 * nothing left to close.
 */
#include "Streams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SysUtils.h"

namespace calvane {

// Saves the current offset, seeks to the end to learn the length, then restores the offset; e.g. a
// 100-byte file positioned at 40 returns 100 and stays at 40.
int64_t TStream::Size() {
    const int64_t pos = Seek(0, soCurrent);
    const int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
    const char* p = static_cast<const char*>(Buffer);
    while (Count > 0) {
        const int32_t n = Write(p, Count);
        // A count of zero or less means no progress, so without this throw the loop would spin
        // forever.
        if (n <= 0) throw Exception("Stream write error");
        p += n;
        Count -= n;
    }
}

std::string TStream::ReadAll() {
    std::string out;
    char buf[65536];
    for (;;) {
        const int32_t n = Read(buf, sizeof buf);
        // Read reports both the end of data and errors as 0 or less, so ReadAll stops quietly on
        // either.
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

THandleStream::~THandleStream() {
    if (FOwns && FHandle >= 0) close(FHandle);
}

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    for (;;) {
        const ssize_t n = ::read(FHandle, Buffer, static_cast<size_t>(Count));
        if (n < 0 && errno == EINTR) continue;
        // Errors other than EINTR come back as 0 and cannot be told apart from end of file.
        return n < 0 ? 0 : static_cast<int32_t>(n);
    }
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    const char* p = static_cast<const char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        const ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write or a non-EINTR error ends the loop with a short count; WriteBuffer
        // raises once a call makes no progress.
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = lseek(FHandle, static_cast<off_t>(Offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

namespace {

[[noreturn]] void OpenFailed(const std::string& FileName, const char* What, int Err) {
    throw EFOpenError(std::string("Cannot ") + What + " file \"" + FileName + "\". " + std::strerror(Err));
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, uint32_t Mode, uint32_t Rights)
    : THandleStream(-1, true), FFileName(FileName) {
    // fmCreate spans all of 0xFF00, so create applies only when every one of those bits is set;
    // e.g. fmCreate|fmShareDenyNone gives create with share 0x40, which takes a shared lock.
    const bool create = (Mode & 0xFF00) == fmCreate;
    const uint32_t access = Mode & 0x3;
    uint32_t share = Mode & 0xF0;
    int flags = O_CLOEXEC;
    if (create) {
        flags |= O_RDWR | O_CREAT;
        // With no explicit share mode, a created file is locked exclusively.
        if (share == 0) share = fmShareExclusive;
    } else {
        flags |= access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    }
    if (Mode & fmNoFollow) flags |= O_NOFOLLOW;
    // open uses the permissions only when O_CREAT makes a new file; fmPrivate replaces Rights with
    // owner-only 0600.
    const mode_t perm = (Mode & fmPrivate) ? 0600 : static_cast<mode_t>(Rights);
    FHandle = ::open(FileName.c_str(), flags, perm);
    if (FHandle < 0) OpenFailed(FileName, create ? "create" : "open", errno);
    struct stat st {};
    if ((Mode & fmSingleLink) && (fstat(FHandle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)) {
        // A second name for the file (a hard link planted at this name)
        // would let a write here change a file somewhere else.
        ::close(FHandle);
        // Reset so the base destructor, which still runs when this constructor throws, does not
        // close the descriptor a second time.
        FHandle = -1;
        OpenFailed(FileName, create ? "create" : "open", EMLINK);
    }
    // Every share mode except fmShareExclusive takes a shared lock, and LOCK_NB makes a conflict
    // fail at once instead of waiting.
    const int lock = share == fmShareExclusive ? LOCK_EX : LOCK_SH;
    if (flock(FHandle, lock | LOCK_NB) != 0) {
        const int err = errno;
        ::close(FHandle);
        FHandle = -1;
        OpenFailed(FileName, create ? "create" : "open", err);
    }
    // Truncate only once the lock is ours, so a refused open never damages
    // the file another holder is using.
    if ((create || (Mode & fmTruncate)) && ftruncate(FHandle, 0) != 0) {
        const int err = errno;
        ::close(FHandle);
        FHandle = -1;
        OpenFailed(FileName, "create", err);
    }
}

}  // namespace calvane
