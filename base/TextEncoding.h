#pragma once
// Text encodings. All text inside the program is UTF-8 in byte strings; wide
// text (UTF-16 in 16-bit units) exists only at the boundary to the operating
// system and for the single-byte code pages 1250-1258.
//
// Conversions never throw: a failure is a text result, kRecodeError for text
// that cannot be decoded or encoded and kInvalidCodepage for an encoding id
// without a table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Marker for "no character": end of input or an undecodable sequence.
constexpr uint32_t kNoCharacter = 0xFFFE;
// Replacement for a sequence of the right length whose bytes were wrong.
constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Encoding id of UTF-8; 1250..1258 are the Windows code pages of that number.
constexpr int kUtf8EncodingId = 1259;

constexpr const char kRecodeError[] = "recode error";
constexpr const char kInvalidCodepage[] = "invalid codepage";

// Whole-string conversions.
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
std::u16string CodePageToWide(std::string_view bytes, int encodingId);
std::string WideToCodePage(std::u16string_view text, int encodingId);
// Wide text as UTF-16 bytes, little-endian unless `bigEndian`, without a
// byte-order mark; and back, where an odd last byte is left out.
std::string WideToUtf16Bytes(std::u16string_view text, bool bigEndian = false);
std::u16string Utf16BytesToWide(std::string_view bytes, bool bigEndian = false);

std::string ToUpperUtf8(std::string_view text);
std::string ToLowerUtf8(std::string_view text);
// Accents and ligatures resolved to plain letters: the search key of names.
std::string TransliterateToLatin(std::string_view text);
// Orders names by base letter first, the exact character breaking ties at the
// same position. Returns -1, 0 or 1.
int CollateCompare(std::string_view a, std::string_view b);

// The length of the longest start of text within maxBytes that ends on a
// character boundary: text.size() when it fits, else maxBytes moved back
// over at most five continuation bytes (a run that long is no character).
size_t Utf8CutLength(std::string_view text, size_t maxBytes);
// Characters in UTF-8 text: the bytes that are not continuation bytes, so a
// damaged sequence counts each stray lead byte.
size_t Utf8CharacterCount(std::string_view text);

// Character codecs.

// Length of the sequence a lead byte starts (1..6); 0 for a continuation byte
// and for 0xFE and 0xFF.
int Utf8SequenceLength(uint8_t lead);
// True when bytes[0] is not a continuation byte and bytes[1..n-1] all are.
bool IsValidUtf8Sequence(const char* bytes, int n);
// The code point of an n-byte sequence. kReplacementCharacter for bad
// continuation bytes, an n outside 1..6 or a value above U+10FFFF;
// kNoCharacter for an overlong form or an encoded surrogate, which are not
// UTF-8 at all.
uint32_t DecodeUtf8Sequence(const char* bytes, int n);
// Reads one character at pos and advances it. A byte that cannot start a
// sequence is skipped and yields kNoCharacter; a sequence cut off by end moves
// pos to end and yields kNoCharacter.
uint32_t NextUtf8Char(const char*& pos, const char* end);
// Index of the first sequence that is not UTF-8 (bad lead byte, bad
// continuation bytes, cut off, overlong, a surrogate or beyond U+10FFFF); -1
// when none.
ptrdiff_t FindInvalidUtf8(const char* bytes, size_t length);
// Writes the shortest form of cp (1..6 bytes) and returns its length; 0 for
// values of 0x80000000 and above.
int EncodeUtf8(uint32_t cp, char out[6]);

// Reads one character of UTF-16 at pos and advances it. A surrogate pair is
// one character; a lone surrogate stands for itself; a pair cut off by end
// yields kNoCharacter.
uint32_t NextUtf16Char(const char16_t*& pos, const char16_t* end);
// Writes cp as one unit (below 0x10000) or a surrogate pair; returns 1 or 2.
int EncodeUtf16(uint32_t cp, char16_t out[2]);

// Simple one-to-one case mapping of Unicode 6.0; cp unchanged when none.
uint32_t ToUpperChar(uint32_t cp);
uint32_t ToLowerChar(uint32_t cp);
// The base letter of the low 16 bits of cp, 0xFFFF for a ligature letter, or
// the low 16 bits themselves when the letter has no base.
uint32_t LatinBaseChar(uint32_t cp);
