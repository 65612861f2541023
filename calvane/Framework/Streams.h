// Byte streams: files (with emulated share modes) and operating-system handles.
#pragma once

#include <cstdint>
#include <string>

namespace calvane {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Streams own what they read and write (a descriptor, a lock): they are
// neither copied nor moved; hold them by pointer to pass them around.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;
    // Reads up to Count bytes; returns how many arrived (0 at the end).
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    // Writes up to Count bytes; returns how many were written.
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
    virtual int64_t Size();
    // Writes all Count bytes or raises Exception.
    void WriteBuffer(const void* Buffer, int32_t Count);
    void WriteString(const std::string& S) { WriteBuffer(S.data(), static_cast<int32_t>(S.size())); }
    // Reads to the end.
    std::string ReadAll();
};

// A stream over a file descriptor; the stream does not close it unless told.
class THandleStream : public TStream {
public:
    explicit THandleStream(int Handle, bool OwnsHandle = false) : FHandle(Handle), FOwns(OwnsHandle) {}
    ~THandleStream() override;
    int Handle() const { return FHandle; }
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

protected:
    int FHandle;
    bool FOwns;
};

// Open modes and share modes, combined with "|".
enum : uint32_t {
    fmCreate = 0xFF00,  // create or replace (truncate), open for reading and writing
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmNoFollow = 0x10000,   // refuse a symbolic link as the last path component
    fmPrivate = 0x20000,    // create with mode 0600
    fmTruncate = 0x40000,   // with fmOpenWrite/ReadWrite: empty an existing file
    fmSingleLink = 0x80000, // refuse anything but a plain file with one link (before truncating)
};

// A file opened by name. Sharing is emulated with flock on the open file:
// fmShareExclusive takes LOCK_EX and fails while any other open of the file
// holds a lock (in this or another process); every other share mode takes
// LOCK_SH and fails only while an exclusive holder exists. fmCreate opens
// exclusively unless a share mode is given. Failures raise EFOpenError.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& FileName, uint32_t Mode, uint32_t Rights = 0666);
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

}  // namespace calvane
