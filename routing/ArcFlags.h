// The arc-flag masks of an edge and how they are read from a flag block.
//
// Flag block (unpacked, little-endian): u32 at 0 = offset of a u16 array
// holding, at index e - 1, the combination number of edge element e; u32 at
// 8 = offset of the combinations, 8 bytes each: four u16 indexes into the
// word table; u32 at 16 = offset of the word table (u32 words). The four
// words of an edge are its forward mask (low, high) and its backward mask
// (low, high).
#pragma once

#include <cstddef>
#include <cstdint>

struct ArcFlagMasks {
    uint32_t forward[2] = {0, 0};   // low word, high word
    uint32_t backward[2] = {0, 0};  // low word, high word
};

// Selector bits of a flag merge: which mask of the listed edge is ORed into
// which mask of the edge being read.
inline constexpr uint8_t kMergeForwardIntoForward = 1;
inline constexpr uint8_t kMergeBackwardIntoForward = 2;
inline constexpr uint8_t kMergeBackwardIntoBackward = 4;
inline constexpr uint8_t kMergeForwardIntoBackward = 8;

// The masks of edge element `edge` (from 1) of a flag block of `size` bytes.
// False when any table entry it needs lies outside the block.
bool ReadEdgeFlags(const uint8_t* flagBlock, size_t size, uint32_t edge, ArcFlagMasks& out);

// The combination number of edge element `edge`: edges of one number have
// the same masks. False when its entry lies outside the block.
bool ReadEdgeCombination(const uint8_t* flagBlock, size_t size, uint32_t edge, uint32_t& out);

// Every bit that some edge of the flag block has in either direction (the
// OR of all its combinations); all bits when its tables are not whole.
uint64_t AnyEdgeFlags(const uint8_t* flagBlock, size_t size);

// ORs the masks of `from` into `into` as the selector says.
void MergeMasks(const ArcFlagMasks& from, uint8_t selector, ArcFlagMasks& into);
