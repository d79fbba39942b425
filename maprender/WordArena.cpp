#include "maprender/WordArena.h"

#include "base/TuneMemoryDivision.h"

namespace {

// The word count of a block, once the memory division is tuned. Counted in
// words: from n = 30 on the byte size no longer fits 32 bits.
uint32_t TunedBlockWords(int n) {
    TuneMemoryDivision();
    return uint32_t{1} << (n & 31);
}

}  // namespace

WordArena::WordArena(int n, Allocator* allocator)
    : FrameChunkPool(kWords, TunedBlockWords(n), allocator) {}
