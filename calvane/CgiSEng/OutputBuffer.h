// The response bytes of a request, gathered and written in as few writes as
// possible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <calvane/Framework/Framework.h>

namespace calvane {

// Gathers what a request writes and passes it to the stream in one write
// when the request ends, instead of one write per header line and Put. The
// bytes reach the stream in exactly the order written. Whatever does not fit
// the buffer, and everything written while no request runs, is written
// through at once. Flush writes the gathered bytes now (for a page that
// should reach the client before a long computation).
class TOutputBuffer {
public:
    // Out is the slot of the stream to write to; it is read at each write,
    // so the buffer follows whatever stream the slot holds.
    explicit TOutputBuffer(std::unique_ptr<TStream>& Out) : FOut(Out) {}
    // Writes what is still gathered (the process ends inside a request);
    // write errors are ignored there.
    ~TOutputBuffer();
    TOutputBuffer(const TOutputBuffer&) = delete;
    TOutputBuffer& operator=(const TOutputBuffer&) = delete;

    // From Begin to End, writes are gathered.
    void Begin() { FGathering = true; }
    // Writes what is gathered and writes through from now on.
    void End();
    // Bytes without a stream are dropped. Raises Exception when the stream
    // fails. Inline for the usual case, a piece that joins what is gathered.
    void Write(const void* Buffer, int32_t Count) {
        const auto count = static_cast<size_t>(Count);
        if (FGathering && FSize > 0 && Count > 0 && FSize + count <= kCapacity && FOut) {
            std::memcpy(FBytes.get() + FSize, Buffer, count);
            FSize += count;
            return;
        }
        WriteAny(Buffer, Count);
    }
    void Flush();
    // The bytes gathered and not yet written.
    size_t Pending() const { return FSize; }

    // A page up to this size goes out in one write.
    static constexpr size_t kCapacity = 16384;

private:
    void WriteAny(const void* Buffer, int32_t Count);

    std::unique_ptr<TStream>& FOut;
    // kCapacity bytes once anything was gathered, kept for the thread's
    // next request; the first FSize of them are gathered.
    std::unique_ptr<char[]> FBytes;
    size_t FSize = 0;
    bool FGathering = false;
};

}  // namespace calvane
