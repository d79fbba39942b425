#pragma once
// Static character tables behind the text conversions. The definitions live in
// base/TextTables.cpp, which tools/gen_text_tables.py writes.

#include <cstddef>
#include <cstdint>

// One Windows single-byte code page. Bytes 0x00-0x7F are ASCII everywhere and
// are not stored; undefined bytes map to U+FFFD.
struct CodePageReverseEntry {
    uint32_t codePoint;
    uint8_t byte;
};

struct CodePageTable {
    uint32_t id;
    uint32_t forward[128];              // code point of byte 0x80 + i
    CodePageReverseEntry reverse[128];  // the same pairs, ascending by code point
};

// Indexed by ((id >> 4) & 15) + (id & 15); 1250..1258 occupy slots 16..24. A
// slot answers for an id only when the table's id equals it.
extern const CodePageTable* const kCodePageDirectory[32];

// Case mapping of the Basic Multilingual Plane: one page per high byte. The
// bitmap has bit (cp & 7) of byte ((cp & 0xFF) >> 3) set for every entry.
struct CaseMapEntry {
    uint16_t codePoint;
    uint16_t mapped;  // kNoCaseMapping: the letter has no one-to-one mapping
};

struct CasePage {
    uint32_t count;
    const uint8_t* bitmap;        // 32 bytes, or null when count is 0
    const CaseMapEntry* entries;  // count entries, ascending by code point
};

constexpr uint16_t kNoCaseMapping = 0xFFFE;

extern const CasePage kUpperCasePages[256];
extern const CasePage kLowerCasePages[256];

// The base letter of a precomposed letter (one level of its canonical
// decomposition); kLigatureBase for the letters that expand to two.
struct LatinBaseEntry {
    uint16_t codePoint;
    uint16_t base;
};

constexpr uint16_t kLigatureBase = 0xFFFF;

extern const LatinBaseEntry kLatinBaseTable[];  // ascending by code point
extern const size_t kLatinBaseCount;

struct LigatureEntry {
    uint16_t codePoint;
    char first;
    char second;
};

extern const LigatureEntry kLigatureTable[];
extern const size_t kLigatureCount;
