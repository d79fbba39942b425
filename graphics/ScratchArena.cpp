#include "graphics/ScratchArena.h"

#include "base/TuneMemoryDivision.h"

ScratchArena PointPool(14);
ScratchArena ListPool(11);

namespace {

// 2^n, once the memory division is tuned. Counted in words: from n = 30 on
// the byte size of a block no longer fits 32 bits.
uint32_t TunedBlockWords(int n) {
    TuneMemoryDivision();
    return uint32_t{1} << (n & 31);
}

}  // namespace

ScratchArena::ScratchArena(int n, Allocator* allocator)
    : blocks_(TunedBlockWords(n), 4, allocator) {}

void* ScratchArena::Allocate(int32_t words, int32_t alignment) {
    if (words < 0) return nullptr;
    return blocks_.Allocate(uint32_t(words), alignment > 1 ? uint32_t(alignment) : 1);
}

void ResetScratchPools() {
    PointPool.Rewind();
    ListPool.Rewind();
}
