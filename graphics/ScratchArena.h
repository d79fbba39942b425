// Bump allocators for the point arrays of one drawing call. Nothing is freed
// one by one: after every drawing call the canvas rewinds both pools
// (ResetScratchPools) and the blocks are reused. UI thread only; no locks.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Allocator.h"
#include "base/ChunkArena.h"

class ScratchArena {
public:
    // Blocks of 2^n 32-bit words (n taken modulo 32), from allocator when
    // given, else the heap. The first block is allocated at once.
    explicit ScratchArena(int n, Allocator* allocator = nullptr);

    // words 32-bit words (rounded up to a multiple of alignment when that is
    // above 1) from the current block, moving to the next block when it is
    // full. Null when words is negative, no block can hold that many words or
    // a block could not be allocated.
    void* Allocate(int32_t words, int32_t alignment);
    // Back to the start of the first block; all blocks stay for reuse.
    void Rewind() { blocks_.Reset(); }

    uint32_t BlockWords() const { return blocks_.ChunkUnits(); }
    // Index of the block in use.
    int32_t Current() const { return blocks_.CurrentChunk(); }
    // Words handed out from it.
    uint32_t Used() const { return blocks_.Used(); }
    // Blocks taken so far; a failed one is kept as a null entry so that
    // requests fail until the next Rewind.
    const std::vector<unsigned char*>& Blocks() const { return blocks_.Chunks(); }

private:
    ChunkArena blocks_;
};

// Point arrays (2^14 words: 8192 points per block) and point-list arrays
// (2^11 words), both from the heap.
extern ScratchArena PointPool;
extern ScratchArena ListPool;

// Rewinds PointPool and ListPool.
void ResetScratchPools();
