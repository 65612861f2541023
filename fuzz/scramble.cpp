// Scrambling over arbitrary bytes: the first four bytes are the key, the
// rest the text. Unscrambling with the same key gives the text back, for
// every key.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <calvane/HttpEng/ProcessHelpers.h>

#include "FuzzCheck.h"

using namespace calvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
    if (Size < 4) return 0;
    int32_t key;
    std::memcpy(&key, Bytes, 4);
    const std::string text(reinterpret_cast<const char*>(Bytes) + 4, Size - 4);
    const std::string scrambled = Scramble(text, key);
    FUZZ_REQUIRE(scrambled.size() == text.size());
    FUZZ_REQUIRE(UnScramble(scrambled, key) == text);
    return 0;
}
