// The fuzz targets' assertion: a property that fails is a finding, so it
// aborts (libFuzzer then saves the input that broke it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_REQUIRE(cond)                                                                 \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// Input of Size bytes (at least one) read as a name and data: the first
// byte gives the name's length (0-15), the name follows, the rest is data.
struct FuzzNameAndData {
    FuzzNameAndData(const uint8_t* Bytes, size_t Size) {
        const size_t length = std::min<size_t>(Bytes[0] % 16, Size - 1);
        Name.assign(reinterpret_cast<const char*>(Bytes) + 1, length);
        Data.assign(reinterpret_cast<const char*>(Bytes) + 1 + length, Size - 1 - length);
    }
    std::string Name, Data;
};
