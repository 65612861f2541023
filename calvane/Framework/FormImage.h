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

    // Where the records after this value begin.
    const unsigned char* End() const;

    static uint32_t Word32(const unsigned char* At) {
        return uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24;
    }
    static uint64_t Word64(const unsigned char* At) { return uint64_t(Word32(At)) | uint64_t(Word32(At + 4)) << 32; }
    static std::string_view Chars(const unsigned char* At) {
        return std::string_view(reinterpret_cast<const char*>(At + 4), Word32(At));
    }

private:
    const unsigned char* P;
};

// The top-level value of an image of Size bytes at Data, after checking that
// the records are whole and nest no deeper than MaxNesting arrays and
// objects; raises Exception("not a valid form image") otherwise. Images are
// made by the build, but a damaged or foreign one must not be read past its end.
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
