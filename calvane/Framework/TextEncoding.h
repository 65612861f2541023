// The program's text encoding, and conversions between Windows-1252 and UTF-8.
//
// Text in the library is bytes (std::string). By default those bytes are
// Windows-1252, one byte per character: upper-casing uses the Windows-1252
// table, EncodeSpecChar turns every byte from 160 up into a character
// reference, and the automatic content type names no charset.
//
// A program whose text is UTF-8 says so once, before it creates its forms:
//
//     SetUtf8Text(true);
//
// From then on, for the whole process:
// - EncodeSpecChar (and every component that escapes what it writes, the
//   remembered values included) escapes only '"', '&', '<' and '>' and copies
//   valid UTF-8 sequences unchanged. A byte that does not belong to a valid
//   sequence (a stray continuation byte, a cut-off, overlong or surrogate
//   sequence, a code point above U+10FFFF) is written as U+FFFD, the
//   replacement character, one per maximal invalid part as Unicode
//   recommends: the page stays valid UTF-8 whatever the request held.
// - Upper-casing maps the same letters as the Windows-1252 table does, in
//   their UTF-8 form (a-z, U+00E0..U+00FE except U+00F7, and U+0161, U+0153,
//   U+017E, U+00FF); every other byte stays as it is, so no sequence is ever
//   split or changed in length. Trimming removes bytes 0 to 32, which never
//   occur inside a UTF-8 sequence.
// - The automatic content type of a text type names the charset
//   ("text/html; charset=utf-8").
// - Form files, which are UTF-8 JSON in either mode, are read and written
//   without conversion; in the default mode their texts are converted between
//   UTF-8 and Windows-1252.
#pragma once

#include <cstddef>
#include <string>

namespace calvane {

// The switch, for the whole process. Set it before the first request; it is
// read, never written, while requests run.
void SetUtf8Text(bool On);
bool Utf8Text();

// The length of the valid UTF-8 sequence that starts at S[I], or 0 when the
// bytes there do not begin one (I < S.size()). ASCII bytes are sequences of 1.
size_t Utf8SequenceLength(const std::string& S, size_t I);
// For an invalid start at S[I]: the number of bytes that form the maximal
// invalid part there (1 to 3), all replaced by one U+FFFD.
size_t Utf8InvalidLength(const std::string& S, size_t I);
bool IsValidUtf8(const std::string& S);

// Appends code point Cp (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& Out, char32_t Cp);

// The character (code point) of a Windows-1252 byte; the undefined bytes
// keep their own value.
char32_t Windows1252CodePoint(unsigned char Byte);

// Windows-1252 text as UTF-8. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081 and so on, so that
// every byte converts and converts back.
std::string Windows1252ToUtf8(const std::string& S);
// UTF-8 text as Windows-1252: false (Out unspecified) when S is not valid
// UTF-8 or holds a character that Windows-1252 has no byte for.
bool Utf8ToWindows1252(const std::string& S, std::string& Out);

}  // namespace calvane
