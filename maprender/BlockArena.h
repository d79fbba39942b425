// An arena of 32-byte elements handed out in runs from blocks of 2^n
// elements. Nothing is freed one by one: Reset starts again at the first
// block, and the blocks are kept for reuse until the arena goes.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ChunkArena.h"

class Allocator;

class BlockArena {
public:
    static constexpr uint32_t kElementBytes = 32;

    // Blocks of 2^n elements (n taken modulo 32) from the allocator, or the
    // heap when it is null. Program memory gets what the object store does
    // not need first; then the first block is taken.
    explicit BlockArena(int n, Allocator* allocator = nullptr);

    // count elements (rounded up to a multiple of alignment when that is at
    // least 2), or null when they exceed a block or no block can be had.
    void* Allocate(uint32_t count, uint32_t alignment) {
        return blocks_.Allocate(count, alignment);
    }
    // Moves to the next block, taking a new one when the current block is
    // the last held.
    void AddBlock() { blocks_.AddChunk(); }
    // Every run handed out becomes invalid; the next one starts at the
    // beginning of the first block.
    void Reset() { blocks_.Reset(); }

    uint32_t ElementsPerBlock() const { return blocks_.ChunkUnits(); }
    int32_t CurrentBlock() const { return blocks_.CurrentChunk(); }
    uint32_t Used() const { return blocks_.Used(); }
    // Blocks taken so far; a failed one is kept as a null entry so that
    // requests fail until the next Reset.
    const std::vector<unsigned char*>& Blocks() const { return blocks_.Chunks(); }

private:
    ChunkArena blocks_;
};
