#include "OutputBuffer.h"

#include <cstring>

namespace calvane {

TOutputBuffer::~TOutputBuffer() {
    try {
        Flush();
    } catch (...) {
        // The process or thread is ending; there is no one left to tell.
    }
}

void TOutputBuffer::End() {
    FGathering = false;
    Flush();
}

void TOutputBuffer::WriteAny(const void* Buffer, int32_t Count) {
    if (Count <= 0 || !FOut) return;
    const auto count = static_cast<size_t>(Count);
    if (FGathering) {
        if (FSize + count > kCapacity) {
            // Full: what is gathered goes first, keeping the order; a piece
            // as large as the buffer goes straight after it.
            Flush();
            if (count >= kCapacity) {
                FOut->WriteBuffer(Buffer, Count);
                return;
            }
        }
        if (!FBytes) FBytes.reset(new char[kCapacity]);
        std::memcpy(FBytes.get() + FSize, Buffer, count);
        FSize += count;
        return;
    }
    Flush();
    FOut->WriteBuffer(Buffer, Count);
}

void TOutputBuffer::Flush() {
    if (FSize == 0) return;
    // Emptied first: a failing write must not send the same bytes twice.
    // The bytes stay in place until the stream has taken them.
    const size_t size = FSize;
    FSize = 0;
    if (FOut) FOut->WriteBuffer(FBytes.get(), static_cast<int32_t>(size));
}

}  // namespace calvane
