/*
 * Converts text between UTF-8, UTF-16 and single-byte code pages, and maps it for case, Latin base
 * letters and ordering. The character-wise work decodes to a code point with NextUtf8Char or
 * NextUtf16Char, looks it up where a table is needed and encodes the result; the conversions to
 * and from wide text copy runs of ASCII without decoding. Failures travel in the return values:
 * the decoders give special code points, and a conversion that cannot go on returns an error text
 * in place of its result. Nothing is kept between calls, but the tables searched by halving must
 * be sorted by code point.
 */
#include "base/TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "base/TextTables.h"

namespace {

const CodePageTable* FindCodePageTable(int encodingId) {
    if (encodingId == 0) return nullptr;
    // The slot is the sum of the two low hex digits of the id, at most 30. Different ids can share
    // a slot (0x12 and 0x21 both give 3), so the id stored in the table is compared before it is
    // used.
    const CodePageTable* table = kCodePageDirectory[((encodingId >> 4) & 15) + (encodingId & 15)];
    if (table == nullptr || table->id != static_cast<uint32_t>(encodingId)) return nullptr;
    return table;
}

// Turns each byte into one unit without decoding, which is right for ASCII only. It serves to
// return the error texts as wide strings.
std::u16string WideText(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Six bytes is the longest form EncodeUtf8 writes. For a value it refuses the length is 0 and
// nothing is appended.
void AppendUtf8(std::string& out, uint32_t cp) {
    char buffer[6];
    out.append(buffer, static_cast<size_t>(EncodeUtf8(cp, buffer)));
}

void AppendUtf16(std::u16string& out, uint32_t cp) {
    char16_t buffer[2];
    out.append(buffer, static_cast<size_t>(EncodeUtf16(cp, buffer)));
}

// The length of the run of ASCII characters (below 0x80) that starts at
// begin, tested eight at a time.
template <typename Unit>
size_t AsciiRun(const Unit* begin, const Unit* end) {
    const Unit* p = begin;
    // The mask below tests the top bit of each byte, so it fits one-byte units only; wider units
    // go straight to the loop that tests one at a time.
    if constexpr (sizeof(Unit) == 1) {
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            // A set top bit somewhere in these eight bytes ends the fast loop; the loop after it
            // finds the exact place. With 10 ASCII bytes before a two-byte character, one word is
            // taken here and two bytes there.
            if ((word & 0x8080808080808080ull) != 0) break;
            p += 8;
        }
    }
    while (p < end && static_cast<std::make_unsigned_t<Unit>>(*p) < 0x80) ++p;
    return static_cast<size_t>(p - begin);
}

// Appends the n ASCII units at from to out, widened or narrowed.
template <typename Out, typename Unit>
void AppendAscii(Out& out, const Unit* from, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    for (size_t i = 0; i < n; ++i) out[at + i] = static_cast<typename Out::value_type>(from[i]);
}

uint32_t MapCase(const CasePage* pages, uint32_t cp) {
    // Keeps the page index within 0 to 255; characters beyond the Basic Multilingual Plane come
    // back unchanged.
    if (cp >= 0xFFFE) return cp;
    const CasePage& page = pages[cp >> 8];
    const uint32_t low = cp & 0xFF;
    // The bitmap has one bit for each low byte, so characters without an entry are answered
    // without a search. For 0xE9 that is bit 1 of byte 29.
    if (page.count == 0 || (page.bitmap[low >> 3] & (1u << (low & 7))) == 0) return cp;
    const CaseMapEntry* end = page.entries + page.count;
    const CaseMapEntry* it = std::lower_bound(
        page.entries, end, cp, [](const CaseMapEntry& e, uint32_t c) { return e.codePoint < c; });
    if (it != end && it->codePoint == cp && it->mapped != kNoCaseMapping) return it->mapped;
    return cp;
}

template <typename MapFn>
std::string MapEachChar(std::string_view text, MapFn map) {
    std::string out;
    out.reserve(text.size());
    const char* pos = text.data();
    const char* end = pos + text.size();
    while (pos < end) {
        const uint32_t mapped = map(NextUtf8Char(pos, end));
        // A result of 0xFFFF is left out of the output instead of being encoded.
        if (mapped != 0xFFFF) AppendUtf8(out, mapped);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Character codecs

size_t Utf8CutLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    // text[cut] is the first byte left out, so a cut is clean when that byte does not continue a
    // character. For "aé" (61 C3 A9) and 2 bytes, A9 continues one, the cut moves back to C3 and 1
    // is returned.
    size_t cut = maxBytes;
    for (int back = 0; back < 5 && cut > 0; ++back) {
        if ((static_cast<uint8_t>(text[cut]) & 0xC0) != 0x80) return cut;
        --cut;
    }
    // Five steps back cover the longest form of six bytes. If there is still no lead byte the text
    // is not UTF-8, and the plain byte limit is used.
    return (static_cast<uint8_t>(text[cut]) & 0xC0) != 0x80 ? cut : maxBytes;
}

// Counts the bytes that do not continue a character, without validating: "aé" has three bytes and
// gives 2.
size_t Utf8CharacterCount(std::string_view text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// Gives 0 for bytes that cannot start a character: 0x80 to 0xBF, 0xFE and 0xFF. Lengths 5 and 6
// lie beyond Unicode but are recognised, so that a decoder can step over such a sequence as a
// whole.
int Utf8SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 0;
}

// Checks only the pattern of lead and continuation bytes, not the value. The caller makes sure
// that n bytes can be read and that n suits the lead byte.
bool IsValidUtf8Sequence(const char* bytes, int n) {
    if ((static_cast<uint8_t>(bytes[0]) & 0xC0) == 0x80) return false;
    for (int i = 1; i < n; ++i) {
        if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) return false;
    }
    return true;
}

uint32_t DecodeUtf8Sequence(const char* bytes, int n) {
    // Smallest value that needs n bytes; anything below is an overlong form.
    static constexpr uint32_t kMinimum[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    if (n < 1 || n > 6 || !IsValidUtf8Sequence(bytes, n)) return kReplacementCharacter;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    // The mask strips the length marks from the lead byte: 0x1F for two bytes, 0x0F for three. C3
    // A9 leaves 3, and (3 << 6) | 0x29 is 0xE9.
    uint32_t cp = n == 1 ? b[0] : b[0] & (0x7Fu >> n);
    for (int i = 1; i < n; ++i) cp = (cp << 6) | (b[i] & 0x3Fu);
    // Overlong forms and surrogates would let one text be spelt several ways
    // (a hidden "/" or NUL, say); they are refused like any undecodable byte.
    if (cp < kMinimum[n] || (cp >= 0xD800 && cp <= 0xDFFF)) return kNoCharacter;
    if (cp > 0x10FFFF) return kReplacementCharacter;
    return cp;
}

// Needs pos < end. It moves pos forward by at least one byte even on bad input, so loops built on
// it end. A sequence cut off by the end of the text uses up the rest; one with a broken
// continuation byte is skipped at its full length and gives kReplacementCharacter.
uint32_t NextUtf8Char(const char*& pos, const char* end) {
    const int n = Utf8SequenceLength(static_cast<uint8_t>(*pos));
    if (n == 0) {
        ++pos;
        return kNoCharacter;
    }
    if (end - pos < n) {
        pos = end;
        return kNoCharacter;
    }
    const uint32_t cp = DecodeUtf8Sequence(pos, n);
    pos += n;
    return cp;
}

// Returns the offset of the first bad sequence, counted at its lead byte, or -1 when the whole
// text is valid, as an empty one is.
ptrdiff_t FindInvalidUtf8(const char* bytes, size_t length) {
    size_t i = 0;
    while (i < length) {
        const int n = Utf8SequenceLength(static_cast<uint8_t>(bytes[i]));
        if (n == 0 || length - i < static_cast<size_t>(n) || !IsValidUtf8Sequence(bytes + i, n)) {
            return static_cast<ptrdiff_t>(i);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8
        // either. U+FFFD itself is written with three bytes, so a replacement
        // from any other length stands for such a value.
        const uint32_t cp = DecodeUtf8Sequence(bytes + i, n);
        if (cp == kNoCharacter || (cp == kReplacementCharacter && n != 3)) {
            return static_cast<ptrdiff_t>(i);
        }
        i += static_cast<size_t>(n);
    }
    return -1;
}

int EncodeUtf8(uint32_t cp, char out[6]) {
    static constexpr uint32_t kLimit[5] = {0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    static constexpr uint8_t kLeadMark[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    if (cp >= 0x80000000u) return 0;
    int n = 6;
    for (int i = 0; i < 5; ++i) {
        if (cp < kLimit[i]) {
            n = i + 1;
            break;
        }
    }
    if (n == 1) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    // Fills from the last byte backwards, six bits at a time, and what remains goes into the lead
    // byte. 0x20AC needs three bytes: AC, then 82, then E2 in front.
    for (int i = n - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = static_cast<char>(kLeadMark[n] | cp);
    return n;
}

// Needs pos < end. A high surrogate as the last unit gives kNoCharacter; any other surrogate
// without its partner comes back as its own value, and pos moves by one unit.
uint32_t NextUtf16Char(const char16_t*& pos, const char16_t* end) {
    const uint32_t unit = *pos;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (end - pos < 2) {
            pos = end;
            return kNoCharacter;
        }
        const uint32_t low = pos[1];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            pos += 2;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // 0x1F600.
            return 0x10000 + ((unit & 0x3FF) << 10) + (low & 0x3FF);
        }
    }
    ++pos;
    return unit;
}

int EncodeUtf16(uint32_t cp, char16_t out[2]) {
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    out[0] = static_cast<char16_t>(0xD800 + (((cp - 0x10000) >> 10) & 0x3FF));
    // Subtracting 0x10000 does not touch the low ten bits, so cp is used directly here.
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

uint32_t ToUpperChar(uint32_t cp) { return MapCase(kUpperCasePages, cp); }

uint32_t ToLowerChar(uint32_t cp) { return MapCase(kLowerCasePages, cp); }

uint32_t LatinBaseChar(uint32_t cp) {
    // The table covers the Basic Multilingual Plane only; characters beyond it
    // have no base letter and stay whole.
    // Nor below its first entry (all of ASCII), which most text is.
    if (cp > 0xFFFF || cp < kLatinBaseTable[0].codePoint) return cp;
    const LatinBaseEntry* end = kLatinBaseTable + kLatinBaseCount;
    const LatinBaseEntry* it =
        std::lower_bound(kLatinBaseTable, end, cp,
                         [](const LatinBaseEntry& e, uint32_t c) { return e.codePoint < c; });
    if (it != end && it->codePoint == cp) return it->base;
    return cp;
}

// ---------------------------------------------------------------------------
// Whole-string conversions

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    // Enough for the whole result, since no UTF-8 sequence gives more units than it has bytes.
    out.reserve(text.size());
    const char* pos = text.data();
    const char* end = pos + text.size();
    while (pos < end) {
        const size_t ascii = AsciiRun(pos, end);
        AppendAscii(out, pos, ascii);
        pos += ascii;
        if (pos == end) break;
        const uint32_t cp = NextUtf8Char(pos, end);
        // One such character discards what was converted so far, and the caller gets the error
        // text alone. A replacement character, by contrast, is kept and the conversion goes on.
        if (cp == kNoCharacter) return WideText(kRecodeError);
        AppendUtf16(out, cp);
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const char16_t* pos = text.data();
    const char16_t* end = pos + text.size();
    char buffer[6];
    while (pos < end) {
        const size_t ascii = AsciiRun(pos, end);
        AppendAscii(out, pos, ascii);
        pos += ascii;
        if (pos == end) break;
        const uint32_t cp = NextUtf16Char(pos, end);
        const int n = cp == kNoCharacter ? 0 : EncodeUtf8(cp, buffer);
        if (n == 0) return kRecodeError;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

std::string WideToUtf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        // Writes no byte order mark. 0x0041 becomes 00 41 in big-endian order and 41 00 otherwise.
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

std::u16string Utf16BytesToWide(std::string_view bytes, bool bigEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // Takes whole pairs only; an odd last byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint8_t first = static_cast<uint8_t>(bytes[i]);
        const uint8_t second = static_cast<uint8_t>(bytes[i + 1]);
        out += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return out;
}

std::u16string CodePageToWide(std::string_view bytes, int encodingId) {
    if (encodingId == kUtf8EncodingId) return Utf8ToWide(bytes);
    const CodePageTable* table = FindCodePageTable(encodingId);
    if (table == nullptr) return WideText(kInvalidCodepage);
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        // The table holds just the upper half of the code page, so byte 0x80 is its entry 0; lower
        // bytes are ASCII and stand for themselves.
        const uint32_t cp = byte < 0x80 ? byte : table->forward[byte - 0x80];
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));  // what EncodeUtf16 gives
        } else {
            AppendUtf16(out, cp);
        }
    }
    return out;
}

std::string WideToCodePage(std::u16string_view text, int encodingId) {
    if (encodingId == kUtf8EncodingId) return WideToUtf8(text);
    const CodePageTable* table = FindCodePageTable(encodingId);
    if (table == nullptr) return kInvalidCodepage;
    std::string out;
    out.reserve(text.size());
    const char16_t* pos = text.data();
    const char16_t* end = pos + text.size();
    // One reverse entry for each of the 128 upper bytes, sorted by code point for the search
    // below.
    const CodePageReverseEntry* reverseEnd = table->reverse + 128;
    while (pos < end) {
        const size_t ascii = AsciiRun(pos, end);
        AppendAscii(out, pos, ascii);
        pos += ascii;
        if (pos == end) break;
        const uint32_t cp = NextUtf16Char(pos, end);
        if (cp == kNoCharacter) return kRecodeError;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        const CodePageReverseEntry* it = std::lower_bound(
            table->reverse, reverseEnd, cp,
            [](const CodePageReverseEntry& e, uint32_t c) { return e.codePoint < c; });
        // A character the code page lacks becomes '?' and the conversion continues, unlike a cut
        // surrogate pair, which fails the whole text.
        out.push_back(it != reverseEnd && it->codePoint == cp ? static_cast<char>(it->byte) : '?');
    }
    return out;
}

std::string ToUpperUtf8(std::string_view text) { return MapEachChar(text, ToUpperChar); }

std::string ToLowerUtf8(std::string_view text) { return MapEachChar(text, ToLowerChar); }

std::string TransliterateToLatin(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* pos = text.data();
    const char* end = pos + text.size();
    while (pos < end) {
        const uint32_t cp = NextUtf8Char(pos, end);
        const uint32_t base = LatinBaseChar(cp);
        // kLigatureBase is a mark shared by the characters that need two letters, so the pair is
        // looked up by the original code point.
        if (base != kLigatureBase) {
            AppendUtf8(out, base);
            continue;
        }
        for (size_t i = 0; i < kLigatureCount; ++i) {
            if (kLigatureTable[i].codePoint == cp) {
                out.push_back(kLigatureTable[i].first);
                out.push_back(kLigatureTable[i].second);
                break;
            }
        }
    }
    return out;
}

// Decides at the first differing character, by base letter and then by code point; there is no
// second pass for accents. If é has the base e, "éa" sorts after "eb", because é against e already
// settles it. Case is not folded, so "B" comes before "a".
int CollateCompare(std::string_view a, std::string_view b) {
    const char* pa = a.data();
    const char* endA = pa + a.size();
    const char* pb = b.data();
    const char* endB = pb + b.size();
    while (pa < endA && pb < endB) {
        const uint32_t ca = NextUtf8Char(pa, endA);
        const uint32_t cb = NextUtf8Char(pb, endB);
        const uint32_t ka = LatinBaseChar(ca);
        const uint32_t kb = LatinBaseChar(cb);
        if (ka != kb) return ka < kb ? -1 : 1;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // All characters compared were equal, so the longer text sorts last; two empty texts are
    // equal.
    if (pa < endA) return 1;
    if (pb < endB) return -1;
    return 0;
}
