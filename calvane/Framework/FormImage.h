// The layout of a form image: a form file as flat records that the form
// reader walks in place, without parsing text and without building a tree.
// The build (calvane-formc, through CompileFormText) writes them; programs
// read them with ReadFormImage (FormFile.h).
//
//   image  := "CFI1" value
//   value  := 'n'                       null
//           | 'f' | 't'                 false, true
//           | 'i' int64                 an integer below 0
//           | 'u' uint64                an integer from 0 up
//           | 'd' float64               a number with a fraction or exponent
//           | 's' length text           UTF-8 text, as in the file
//           | 'a' count size value*     an array; size counts the bytes of the values
//           | 'o' count size member*    an object, members in the file's order
//   member := length text value         the key, then its value
//
// Numbers and lengths are little-endian; length, count and size are 32 bits.
// The records keep every distinction the reader makes between JSON values,
// so an image reads exactly as its file does, errors included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace calvane {

// One value of a checked image (see CheckFormImage); a view, valid while
// the image is.
class TFormImageNode {
public:
    explicit TFormImageNode(const unsigned char* At) : P(At) {}

    bool IsNull() const { return *P == 'n'; }
    bool IsBool() const { return *P == 'f' || *P == 't'; }
    bool IsInteger() const { return *P == 'i' || *P == 'u'; }
    bool IsUnsigned() const { return *P == 'u'; }
    bool IsFloat() const { return *P == 'd'; }
    bool IsString() const { return *P == 's'; }
    bool IsArray() const { return *P == 'a'; }
    bool IsObject() const { return *P == 'o'; }

    bool Bool() const { return *P == 't'; }
    int64_t Int() const { return static_cast<int64_t>(Word64(P + 1)); }
    uint64_t UInt() const { return Word64(P + 1); }
    double Float() const;
    std::string_view Text() const { return Chars(P + 1); }
    // Arrays and objects: the number of elements or members.
    uint32_t Count() const { return Word32(P + 1); }

    // F(TFormImageNode) for each element of an array, in order.
    template <class F>
    void ForEachElement(F&& Each) const {
        const unsigned char* at = P + 9;
        for (uint32_t i = Count(); i > 0; --i) {
            const TFormImageNode e(at);
            at = e.End();
            Each(e);
        }
    }
    // F(std::string_view Key, TFormImageNode Value) for each member of an
    // object, in the file's order.
    template <class F>
    void ForEachMember(F&& Each) const {
        const unsigned char* at = P + 9;
        for (uint32_t i = Count(); i > 0; --i) {
            const std::string_view key = Chars(at);
            const TFormImageNode v(at + 4 + key.size());
            at = v.End();
            Each(key, v);
        }
    }
    // The member Key of an object; false when it has none.
    bool Find(std::string_view Key, TFormImageNode& Value) const;

    // Where the records after this value begin. Inline: every step over a
    // member or an element takes it.
    const unsigned char* End() const {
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

    static constexpr uint32_t Word32(const unsigned char* At) {
        return uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24;
    }
    static uint64_t Word64(const unsigned char* At) { return uint64_t(Word32(At)) | uint64_t(Word32(At + 4)) << 32; }
    static std::string_view Chars(const unsigned char* At) {
        return std::string_view(reinterpret_cast<const char*>(At + 4), Word32(At));
    }

private:
    const unsigned char* P;
};

// How deep arrays and objects of a form file (and so of its image) may nest.
constexpr int kFormMaxNesting = 100;

namespace detail {

// Checks the value at At, which must end by Limit and nest no deeper than
// Depth arrays and objects; returns where it ends, or nullptr when it does
// not fit or is no value. Lengths are checked against the room left before
// any pointer moves past them.
constexpr const unsigned char* CheckImageValue(const unsigned char* At, const unsigned char* Limit, int Depth) {
    if (At >= Limit) return nullptr;
    const size_t room = size_t(Limit - At);
    switch (*At) {
        case 'n':
        case 'f':
        case 't': return At + 1;
        case 'i':
        case 'u':
        case 'd': return room >= 9 ? At + 9 : nullptr;
        case 's': {
            if (room < 5 || room - 5 < TFormImageNode::Word32(At + 1)) return nullptr;
            return At + 5 + TFormImageNode::Word32(At + 1);
        }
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
                end = CheckImageValue(end, stop, Depth - 1);
                if (!end) return nullptr;
            }
            return end == stop ? end : nullptr;
        }
        default: return nullptr;
    }
}

}  // namespace detail

// True when the Size bytes at Data are a whole image: the records end
// exactly at its end, nest no deeper than MaxNesting arrays and objects,
// and the top value is an object (the reader looks members up in it
// without asking its kind, so anything else would be read past its end).
// A constant expression, so that the source the build generates checks its
// image when it is compiled.
constexpr bool FormImageIsWhole(const unsigned char* Data, size_t Size, int MaxNesting = kFormMaxNesting) {
    if (!Data || Size < 5 || Data[0] != 'C' || Data[1] != 'F' || Data[2] != 'I' || Data[3] != '1') return false;
    return detail::CheckImageValue(Data + 4, Data + Size, MaxNesting) == Data + Size && Data[4] == 'o';
}

// The top-level value of an image of Size bytes at Data, after checking that
// it is whole (FormImageIsWhole); raises Exception("not a valid form image")
// otherwise. Images are made by the build, but a damaged or foreign one
// must not be read past its end.
TFormImageNode CheckFormImage(const unsigned char* Data, size_t Size, int MaxNesting);

// Writes the records of one value, depth first: a container's count and
// size are filled in when it ends.
class TFormImageWriter {
public:
    TFormImageWriter() : FOut("CFI1") {}
    void Null() { FOut += 'n'; }
    void Bool(bool Value) { FOut += Value ? 't' : 'f'; }
    void Int(int64_t Value);
    void UInt(uint64_t Value);
    void Float(double Value);
    void Text(std::string_view Value);
    // Begin, the elements (or Key and value for each member), End with
    // what Begin returned.
    size_t BeginArray() { return Begin('a'); }
    size_t BeginObject() { return Begin('o'); }
    void Key(std::string_view Name) { Chars(Name); }
    // Count: the elements or members written since the matching Begin.
    void End(size_t Begun, uint32_t Count);
    const std::string& Image() const { return FOut; }

private:
    size_t Begin(char Tag);
    void Word32(uint32_t Value);
    void Word64(uint64_t Value);
    void Chars(std::string_view Value);
    std::string FOut;
};

}  // namespace calvane
