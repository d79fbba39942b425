// The six integer codes of the map data, each with an encoder and a decoder,
// written and read least significant bit first through BitWriter/BitReader.
// Every code carries unsigned 64-bit values; 0 is valid in all of them.
#pragma once

#include <cstdint>

#include "mapdata/BitReader.h"
#include "mapdata/BitWriter.h"

// Index of a code in the CodeTable.
enum class IntegerCode : int {
    Unary = 0,                  // v one-bits, then a zero-bit
    Gamma = 1,                  // Elias gamma of v + 1
    Delta = 2,                  // Elias delta of v + 1
    Fibonacci = 3,              // Zeckendorf code of v + 1, closed by an extra 1-bit
    FibonacciLengthBinary = 4,  // bit length by Fibonacci, then the low bits
    PrefixVarint = 5,           // bytes with a unary length prefix
};

struct CodeTableEntry {
    void (*Encode)(uint64_t value, BitWriter& writer);
    uint64_t (*Decode)(BitReader& reader);
    int flags;  // 1 in every entry
};

inline constexpr int kCodeTableSize = 6;
extern const CodeTableEntry CodeTable[kCodeTableSize];

inline const CodeTableEntry& CodeFor(IntegerCode code) { return CodeTable[static_cast<int>(code)]; }

// Decoders of damaged input return some value and leave the reader failed;
// they never read outside the reader's buffer.
void EncodeUnary(uint64_t value, BitWriter& writer);
uint64_t DecodeUnary(BitReader& reader);
void EncodeGamma(uint64_t value, BitWriter& writer);
uint64_t DecodeGamma(BitReader& reader);
void EncodeDelta(uint64_t value, BitWriter& writer);
uint64_t DecodeDelta(BitReader& reader);
void EncodeFibonacci(uint64_t value, BitWriter& writer);
uint64_t DecodeFibonacci(BitReader& reader);
void EncodeFibonacciLengthBinary(uint64_t value, BitWriter& writer);
uint64_t DecodeFibonacciLengthBinary(BitReader& reader);
void EncodePrefixVarint(uint64_t value, BitWriter& writer);
uint64_t DecodePrefixVarint(BitReader& reader);
