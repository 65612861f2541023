#include "FormImage.h"

#include <cstring>

#include "SysUtils.h"

namespace calvane {

double TFormImageNode::Float() const {
    const uint64_t bits = Word64(P + 1);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const unsigned char* TFormImageNode::End() const {
    switch (*P) {
        case 'i':
        case 'u':
        case 'd': return P + 9;
        case 's': return P + 5 + Word32(P + 1);
        case 'a':
        case 'o': return P + 9 + Word32(P + 5);
        default: return P + 1;
    }
}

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

namespace {

// Checks the value at At, which must end by Limit; returns where it ends,
// or nullptr when it does not fit or is no value.
const unsigned char* CheckValue(const unsigned char* At, const unsigned char* Limit, int Depth) {
    if (At >= Limit) return nullptr;
    const size_t room = size_t(Limit - At);
    switch (*At) {
        case 'n':
        case 'f':
        case 't': return At + 1;
        case 'i':
        case 'u':
        case 'd': return room >= 9 ? At + 9 : nullptr;
        case 's': return room >= 5 && room - 5 >= TFormImageNode::Word32(At + 1) ? At + 5 + TFormImageNode::Word32(At + 1) : nullptr;
        case 'a':
        case 'o': {
            if (Depth <= 0 || room < 9 || room - 9 < TFormImageNode::Word32(At + 5)) return nullptr;
            const bool object = *At == 'o';
            const unsigned char* end = At + 9;
            const unsigned char* const stop = end + TFormImageNode::Word32(At + 5);
            for (uint32_t i = TFormImageNode::Word32(At + 1); i > 0; --i) {
                if (object) {  // the key, within the object's bytes
                    if (stop - end < 4 || size_t(stop - end - 4) < TFormImageNode::Word32(end)) return nullptr;
                    end += 4 + TFormImageNode::Word32(end);
                }
                end = CheckValue(end, stop, Depth - 1);
                if (!end) return nullptr;
            }
            return end == stop ? end : nullptr;
        }
        default: return nullptr;
    }
}

}  // namespace

TFormImageNode CheckFormImage(const unsigned char* Data, size_t Size, int MaxNesting) {
    if (!Data || Size < 5 || std::memcmp(Data, "CFI1", 4) != 0) throw Exception("not a valid form image");
    if (CheckValue(Data + 4, Data + Size, MaxNesting) != Data + Size) throw Exception("not a valid form image");
    // The reader looks members up in the top value without asking its
    // kind, so anything but an object would be read as one, past its end.
    const TFormImageNode top(Data + 4);
    if (!top.IsObject()) throw Exception("not a valid form image");
    return top;
}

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

void TFormImageWriter::End(size_t Begun, uint32_t Count) {
    const size_t size = FOut.size() - (Begun + 9);
    if (size > UINT32_MAX) throw Exception("the form is too large for a form image");
    for (int i = 0; i < 4; ++i) {
        FOut[Begun + 1 + i] = static_cast<char>(Count >> (8 * i) & 0xff);
        FOut[Begun + 5 + i] = static_cast<char>(size >> (8 * i) & 0xff);
    }
}

}  // namespace calvane
