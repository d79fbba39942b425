#include "maprender/WordArena.h"

#include "base/TuneMemoryDivision.h"

namespace {

// The byte size of a block, once the memory division is tuned.
uint32_t TunedBlockBytes(int n) {
    TuneMemoryDivision();
    return uint32_t{4} << (n & 31);
}

}  // namespace

WordArena::WordArena(int n) : FrameChunkPool(TunedBlockBytes(n), 4, nullptr, kWords) {}
