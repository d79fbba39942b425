// A frame pool of 32-bit words with blocks of 2^n words, built after giving
// program memory what the object store does not need. Allocation, reset and
// reuse of blocks are those of FrameChunkPool.
#pragma once

#include <cstdint>

#include "maprender/FrameChunkPool.h"

class WordArena : public FrameChunkPool {
public:
    // Blocks of 2^n words, 1 <= n <= 31, from the allocator or, when it is
    // null, the heap. The first block is taken at once.
    explicit WordArena(int n, Allocator* allocator = nullptr);

    // count words (rounded up to a multiple of alignment when that is at
    // least 2), or null.
    int32_t* Allocate(uint32_t count, uint32_t alignment) {
        return AllocateWords(count, alignment);
    }
};
