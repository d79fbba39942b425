#include "graphics/ScratchArena.h"

#include <new>

#include "base/TuneMemoryDivision.h"

ScratchArena PointPool(14);
ScratchArena ListPool(11);

ScratchArena::ScratchArena(int n, Allocator* allocator)
    : blockWords(int32_t{1} << (n & 31)), allocator(allocator) {
    TuneMemoryDivision();
    blocks.push_back(NewBlock());
    current = 0;
}

ScratchArena::~ScratchArena() {
    for (uint32_t* b : blocks) {
        if (allocator != nullptr) {
            allocator->Free(b);
        } else {
            delete[] b;
        }
    }
}

uint32_t* ScratchArena::NewBlock() {
    if (allocator != nullptr) {
        return static_cast<uint32_t*>(allocator->Allocate(static_cast<size_t>(blockWords) * 4));
    }
    return new (std::nothrow) uint32_t[static_cast<size_t>(blockWords)];
}

void* ScratchArena::Allocate(int32_t words, int32_t alignment) {
    if (words < 0) return nullptr;
    int64_t want = words;
    if (alignment > 1) want = (want + alignment - 1) / alignment * alignment;
    if (want > blockWords) return nullptr;
    if (current < 0 || blocks[current] == nullptr) return nullptr;
    if (used + want > blockWords) {
        if (current + 1 == static_cast<int32_t>(blocks.size())) blocks.push_back(NewBlock());
        ++current;
        used = 0;
        if (blocks[current] == nullptr) return nullptr;
    }
    uint32_t* p = blocks[current] + used;
    used += static_cast<int32_t>(want);
    return p;
}

void ScratchArena::Rewind() {
    current = 0;
    used = 0;
}

void ResetScratchPools() {
    PointPool.Rewind();
    ListPool.Rewind();
}
