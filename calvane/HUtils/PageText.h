// TPageText: the text an HTML writer produces between two calls of
// application code, gathered and handed to the engine in one Put. A page
// written one Put per tag or attribute paid the engine's per-call work (and
// a temporary string for every line) dozens of times.
//
// Gathering writes exactly the bytes that one Put per piece wrote: the
// engine's automatic header goes before the first Put whose text starts
// with '<', so a piece that starts with '<' is never joined to gathered text
// that does not (where the header could still be due, it then lands between
// the two as before). A writer flushes before it calls application code,
// which may write itself; gathered text also goes out once it reaches 16 KB.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace calvane {

class TPageText {
public:
    // Reserve: the bytes the writer expects to gather; up to kInline they
    // are held inside the object, without an allocation.
    explicit TPageText(size_t Reserve = 0);
    // What is left here was gathered before an exception left the writer:
    // it is written as one Put per piece had written it, quietly, since the
    // exception is already on its way.
    ~TPageText();
    TPageText(const TPageText&) = delete;
    TPageText& operator=(const TPageText&) = delete;

    // As calvane::Put of the parts joined.
    void Put(std::initializer_list<std::string_view> Parts) {
        StartPiece(Parts);
        Append(Parts);
    }
    // As calvane::PutLine of the parts joined. Always inline, as Put is
    // anyway: only then are the parts' lengths known where they are copied.
    [[gnu::always_inline]] void PutLine(std::initializer_list<std::string_view> Parts) {
        StartPiece(Parts);
        Append(Parts);
        Append({"\r\n"});
    }
    // Continues the text of the latest Put (builds one piece in steps); also
    // adds a piece that does not start with '<', which the header never precedes.
    // Inline: the writers call it for every tag and attribute, mostly with
    // literals of known length.
    void Append(std::initializer_list<std::string_view> Parts) {
        size_t size = FSize;
        // Unrolled: a writer's list is short and mostly literals, whose
        // lengths and copies the compiler then knows.
#pragma GCC unroll 8
        for (std::string_view p : Parts) size += p.size();
        if (size > FCapacity) Grow(size);
        char* out = FData + FSize;
#pragma GCC unroll 8
        for (std::string_view p : Parts)
            if (!p.empty()) {
                std::memcpy(out, p.data(), p.size());
                out += p.size();
            }
        FSize = size;
    }
    // Hands the gathered text to the engine.
    void Flush();

    // Most pieces between two calls of application code (a field, a list,
    // the frame of a page) fit here; a writer nests a few pages at most.
    static constexpr size_t kInline = 1024;
    // Gathered text goes out once it reaches this size (between two pieces,
    // so that no piece is cut), so that a long template without entries is
    // not held whole in memory.
    static constexpr size_t kFlushSize = 16384;

private:
    // What must go out before a new piece: text grown past kFlushSize, or
    // text that does not start with '<' before a piece that does (the
    // header may still be due between them).
    void StartPiece(std::initializer_list<std::string_view> Parts) {
        if (FSize == 0) return;
        if (FSize >= kFlushSize) {
            Flush();
            return;
        }
        if (FData[0] == '<') return;
        for (std::string_view p : Parts)
            if (!p.empty()) {
                if (p[0] == '<') Flush();
                return;
            }
    }
    void Grow(size_t Needed);

    char* FData;
    size_t FSize = 0;
    size_t FCapacity;
    std::unique_ptr<char[]> FHeap;  // FData when the text outgrew FInline
    char FInline[kInline];
};

// A number in decimal, as IntToStr writes it, without a string of its own.
class TDecimal {
public:
    explicit TDecimal(int64_t Value) : FEnd(std::to_chars(FDigits, FDigits + sizeof FDigits, Value).ptr) {}
    TDecimal(const TDecimal&) = delete;
    TDecimal& operator=(const TDecimal&) = delete;
    operator std::string_view() const { return std::string_view(FDigits, static_cast<size_t>(FEnd - FDigits)); }

private:
    char FDigits[24];
    char* FEnd;
};

}  // namespace calvane
