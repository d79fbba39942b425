#include "maprender/BlockArena.h"

#include "base/TuneMemoryDivision.h"

namespace {

// 2^n (n taken modulo 32), once the memory division is tuned.
uint32_t TunedBlockElements(int n) {
    TuneMemoryDivision();
    return uint32_t{1} << (n & 31);
}

}  // namespace

BlockArena::BlockArena(int n, Allocator* allocator)
    : blocks_(TunedBlockElements(n), kElementBytes, allocator) {}
