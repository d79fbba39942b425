/*
 * Looks up an edge's direction masks in a packed flag block and ORs masks together. A lookup goes
 * from edge to combination, from combination to four indexes and from index to word, and each
 * offset is tested against the block size before it is read. Nothing is kept between calls, so the
 * whole block and its size are passed each time.
 */
#include "routing/ArcFlags.h"

#include "base/ByteOrder.h"

namespace {

// Whether `count` bytes at `offset` lie inside `size`.
bool Inside(uint64_t offset, uint64_t count, size_t size) {
    // The subtraction runs only once offset <= size holds, so it cannot wrap, while offset + count
    // could.
    return offset <= size && count <= size - offset;
}

}  // namespace

bool ReadEdgeFlags(const uint8_t* flagBlock, size_t size, uint32_t edge, ArcFlagMasks& out) {
    if (edge == 0 || !Inside(0, 20, size)) return false;
    // With the array at 20, edge 3 reads bytes 24 and 25. Edge 0 is refused above because edge - 1
    // would wrap.
    const uint64_t combinationAt = ReadLe32(flagBlock) + 2 * uint64_t{edge - 1};
    if (!Inside(combinationAt, 2, size)) return false;
    const uint64_t indexesAt =
        ReadLe32(flagBlock + 8) + 8 * uint64_t{ReadLe16(flagBlock + combinationAt)};
    if (!Inside(indexesAt, 8, size)) return false;
    const uint32_t wordsAt = ReadLe32(flagBlock + 16);
    uint32_t words[4];
    for (int i = 0; i < 4; ++i) {
        const uint64_t at = wordsAt + 4 * uint64_t{ReadLe16(flagBlock + indexesAt + 2 * i)};
        if (!Inside(at, 4, size)) return false;
        words[i] = ReadLe32(flagBlock + at);
    }
    // Written only after all four words were read, so a false answer leaves out as it was.
    out.forward[0] = words[0];
    out.forward[1] = words[1];
    out.backward[0] = words[2];
    out.backward[1] = words[3];
    return true;
}

bool ReadEdgeCombination(const uint8_t* flagBlock, size_t size, uint32_t edge, uint32_t& out) {
    if (edge == 0 || !Inside(0, 20, size)) return false;
    const uint64_t combinationAt = ReadLe32(flagBlock) + 2 * uint64_t{edge - 1};
    if (!Inside(combinationAt, 2, size)) return false;
    out = ReadLe16(flagBlock + combinationAt);
    return true;
}

uint64_t AnyEdgeFlags(const uint8_t* flagBlock, size_t size) {
    constexpr uint64_t kAll = ~uint64_t{0};
    if (flagBlock == nullptr || !Inside(0, 20, size)) return kAll;
    const uint32_t combinationsAt = ReadLe32(flagBlock + 8);
    const uint32_t wordsAt = ReadLe32(flagBlock + 16);
    if (wordsAt < combinationsAt || !Inside(combinationsAt, wordsAt - combinationsAt, size))
        return kAll;
    uint64_t any = 0;
    // The combinations are taken to end where the word table starts; a tail shorter than 8 bytes
    // is ignored.
    for (uint64_t c = combinationsAt; c + 8 <= wordsAt; c += 8) {
        uint32_t words[4];
        for (int i = 0; i < 4; ++i) {
            const uint64_t at = wordsAt + 4 * uint64_t{ReadLe16(flagBlock + c + 2 * i)};
            if (!Inside(at, 4, size)) return kAll;
            words[i] = ReadLe32(flagBlock + at);
        }
        any |= uint64_t{words[1]} << 32 | words[0] | uint64_t{words[3]} << 32 | words[2];
    }
    return any;
}

// The selector bits act independently: 5 merges each direction into its own, 10 crosses them, 0
// changes nothing.
void MergeMasks(const ArcFlagMasks& from, uint8_t selector, ArcFlagMasks& into) {
    for (int i = 0; i < 2; ++i) {
        if (selector & kMergeForwardIntoForward) into.forward[i] |= from.forward[i];
        if (selector & kMergeBackwardIntoForward) into.forward[i] |= from.backward[i];
        if (selector & kMergeBackwardIntoBackward) into.backward[i] |= from.backward[i];
        if (selector & kMergeForwardIntoBackward) into.backward[i] |= from.forward[i];
    }
}
