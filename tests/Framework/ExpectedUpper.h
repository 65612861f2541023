// The Windows-1252 upper-casing rule, written out independently of the
// library's table, for the tests that check it byte by byte.
#pragma once

namespace calvane_test {

inline unsigned char ExpectedUpper(int c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return static_cast<unsigned char>(c);
    }
}

}  // namespace calvane_test
