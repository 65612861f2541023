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

void TOutputBuffer::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0 || !FOut) return;
    const auto count = static_cast<size_t>(Count);
    if (FGathering && FBytes.size() + count <= kCapacity) {
        if (FBytes.capacity() < kCapacity) FBytes.reserve(kCapacity);
        FBytes.append(static_cast<const char*>(Buffer), count);
        return;
    }
    // Full, or not gathering: what is gathered goes first, keeping the order.
    Flush();
    if (FGathering && count < kCapacity) {
        FBytes.append(static_cast<const char*>(Buffer), count);
        return;
    }
    FOut->WriteBuffer(Buffer, Count);
}

void TOutputBuffer::Flush() {
    if (FBytes.empty()) return;
    if (!FOut) {
        FBytes.clear();
        return;
    }
    // Emptied first: a failing write must not send the same bytes twice.
    std::string bytes;
    bytes.swap(FBytes);
    FOut->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Keep the allocation for the next request of this thread.
    bytes.clear();
    if (FBytes.capacity() < bytes.capacity()) FBytes.swap(bytes);
}

}  // namespace calvane
