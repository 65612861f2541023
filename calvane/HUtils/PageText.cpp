#include "PageText.h"

#include <calvane/HttpEng/RequestApi.h>

namespace calvane {

TPageText::~TPageText() {
    if (FText.empty()) return;
    try {
        Flush();
    } catch (...) {
    }
}

namespace {

// Gathered text goes out once it reaches this size (between two pieces, so
// that no piece is cut), so that a long template without entries is not
// held whole in memory.
constexpr size_t kFlushSize = 16384;

}  // namespace

void TPageText::Put(std::initializer_list<std::string_view> Parts) {
    if (FText.size() >= kFlushSize) Flush();
    for (std::string_view p : Parts)
        if (!p.empty()) {
            if (p[0] == '<' && !FText.empty() && FText[0] != '<') Flush();
            break;
        }
    Append(Parts);
}

void TPageText::PutLine(std::initializer_list<std::string_view> Parts) {
    Put(Parts);
    FText.append("\r\n", 2);
}

void TPageText::Append(std::initializer_list<std::string_view> Parts) {
    for (std::string_view p : Parts)
        if (!p.empty()) FText.append(p.data(), p.size());
}

void TPageText::Flush() {
    if (FText.empty()) return;
    // Emptied also when the write fails: the text must not be sent again.
    struct TEmptied {
        std::string& Text;
        ~TEmptied() { Text.clear(); }
    } emptied{FText};
    calvane::Put(FText);
}

}  // namespace calvane
