/*
 * Reads and writes the flat form-image encoding: each value is a tag byte followed by
 * little-endian fields, with scalars holding an 8-byte word and containers a 4-byte count and
 * 4-byte byte size before their children. Begin reserves a container's header and End fills it in
 * after the children are written. TFormImageNode reads in place from P.
 */
#include "FormImage.h"

#include <cstring>

#include "SysUtils.h"

namespace calvane {

// The 8 bytes after the tag hold the double's bit pattern, copied back with memcpy.
double TFormImageNode::Float() const {
    const uint64_t bits = Word64(P + 1);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Entries follow the 9-byte header as a length-prefixed key, then its value node; on a mismatch,
// End skips the value, and the first match wins.
bool TFormImageNode::Find(std::string_view Key, TFormImageNode& Value) const {
    const unsigned char* at = P + 9;
    for (uint32_t i = Count(); i > 0; --i) {
        const std::string_view key = Chars(at);
        const TFormImageNode v(at + 4 + key.size());
        if (key.size() == Key.size() && key == Key) {
            Value = v;
            return true;
        }
        at = v.End();
    }
    return false;
}

TFormImageNode CheckFormImage(const unsigned char* Data, size_t Size, int MaxNesting) {
    if (!FormImageIsWhole(Data, Size, MaxNesting)) throw Exception("not a valid form image");
    return TFormImageNode(Data + 4);
}

// Least significant byte first: 0x01020304 appends 04 03 02 01.
void TFormImageWriter::Word32(uint32_t Value) {
    for (int i = 0; i < 4; ++i) FOut += static_cast<char>(Value >> (8 * i) & 0xff);
}

void TFormImageWriter::Word64(uint64_t Value) {
    Word32(static_cast<uint32_t>(Value));
    Word32(static_cast<uint32_t>(Value >> 32));
}

void TFormImageWriter::Chars(std::string_view Value) {
    if (Value.size() > UINT32_MAX) throw Exception("a text of the form is too long for a form image");
    Word32(static_cast<uint32_t>(Value.size()));
    FOut.append(Value.data(), Value.size());
}

void TFormImageWriter::Int(int64_t Value) {
    FOut += 'i';
    Word64(static_cast<uint64_t>(Value));
}

void TFormImageWriter::UInt(uint64_t Value) {
    FOut += 'u';
    Word64(Value);
}

void TFormImageWriter::Float(double Value) {
    uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    FOut += 'd';
    Word64(bits);
}

void TFormImageWriter::Text(std::string_view Value) {
    FOut += 's';
    Chars(Value);
}

size_t TFormImageWriter::Begin(char Tag) {
    const size_t at = FOut.size();
    FOut += Tag;
    FOut.append(8, '\0');
    return at;
}

// Size counts only the bytes after the 9-byte header; for example, one int child ('i' plus 8
// bytes) gives 9.
void TFormImageWriter::End(size_t Begun, uint32_t Count) {
    const size_t size = FOut.size() - (Begun + 9);
    if (size > UINT32_MAX) throw Exception("the form is too large for a form image");
    for (int i = 0; i < 4; ++i) {
        FOut[Begun + 1 + i] = static_cast<char>(Count >> (8 * i) & 0xff);
        FOut[Begun + 5 + i] = static_cast<char>(size >> (8 * i) & 0xff);
    }
}

}  // namespace calvane
