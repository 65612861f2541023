#include "PageText.h"

#include <algorithm>
#include <cstring>

#include <calvane/HttpEng/RequestApi.h>

namespace calvane {

TPageText::TPageText(size_t Reserve) : FData(FInline), FCapacity(kInline) {
    if (Reserve > kInline) Grow(Reserve);
}

TPageText::~TPageText() {
    if (FSize == 0) return;
    try {
        Flush();
    } catch (...) {
    }
}

// Room for Needed bytes in all, keeping what is gathered.
void TPageText::Grow(size_t Needed) {
    const size_t capacity = std::max(Needed, 2 * FCapacity);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::memcpy(bigger.get(), FData, FSize);
    FHeap = std::move(bigger);
    FData = FHeap.get();
    FCapacity = capacity;
}

void TPageText::Flush() {
    if (FSize == 0) return;
    // Emptied first: the text must not be sent again when the write fails.
    // The bytes stay where they are until the engine has taken them.
    const size_t size = FSize;
    FSize = 0;
    calvane::PutGathered(FData, size);
}

}  // namespace calvane
