/*
 * Hands out frame memory by passing requests on to a ChunkArena, which counts in the pool's unit.
 * AllocateElements converts a count of 32-bit elements to that unit.
 */
#include "maprender/FrameChunkPool.h"

#include "base/TuneMemoryDivision.h"

namespace {

// 2^log2Size, once the memory division is tuned.
uint32_t TunedChunkBytes(int log2Size) {
    TuneMemoryDivision();
    return uint32_t{1} << log2Size;
}

}  // namespace

// The byte size is rounded before it is divided into units: 1000 bytes at alignment 64 become
// 1024, or 256 units in a word pool.
FrameChunkPool::FrameChunkPool(uint32_t size, uint32_t alignment, Allocator* allocator, Unit unit)
    : chunks_(ChunkArena::RoundUp(size, alignment) / uint32_t(unit), unit, allocator) {}

FrameChunkPool::FrameChunkPool(Unit unit, uint32_t chunkUnits, Allocator* allocator)
    : chunks_(chunkUnits, unit, allocator) {}

FrameChunkPool::FrameChunkPool(int log2Size, Allocator* allocator)
    : chunks_(TunedChunkBytes(log2Size), kBytes, allocator) {}

void* FrameChunkPool::AllocateBytes(uint32_t n, uint32_t alignment) {
    return chunks_.Allocate(n, alignment);
}

int32_t* FrameChunkPool::AllocateWords(uint32_t n, uint32_t alignment) {
    return static_cast<int32_t*>(chunks_.Allocate(n, alignment));
}

void FrameChunkPool::ResizeLast(const void* p, uint32_t n) { chunks_.ResizeLast(p, n); }

void FrameChunkPool::Reset() { chunks_.Reset(); }

int32_t* FrameChunkPool::AllocateElements(int32_t elements) {
    if (elements < 0) return nullptr;
    if (GetUnit() == kWords) return AllocateWords(uint32_t(elements), 1);
    // Computed in 64 bits because four times a large element count exceeds uint32_t; such a
    // request gets null instead of a wrapped, too small size.
    const uint64_t bytes = uint64_t(elements) * 4;
    if (bytes > UINT32_MAX) return nullptr;
    return static_cast<int32_t*>(AllocateBytes(uint32_t(bytes), 4));
}
