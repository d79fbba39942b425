/*
 * Allocates from the first pool with a free block and adds a pool when none has one. The list
 * starts with one pool and Free never removes the last, so a single block taken and freed
 * repeatedly does not rebuild a pool each time.
 */
#include "base/MultiChunkPool.h"

MultiChunkPool::MultiChunkPool(std::size_t blockSize, int mb)
    : blockSize_(VmRegion::RoundToPages(blockSize)), mb_(mb) {
    pools_.push_back(std::make_unique<ChunkPool>(blockSize_, mb_));
}

void* MultiChunkPool::Allocate(std::size_t n) {
    // Checked first, since a new pool of the same block size could not hold it either.
    if (n > blockSize_) return nullptr;
    for (auto& pool : pools_) {
        if (pool->UsedCount() < pool->BlockCount()) return pool->Allocate(n);
    }
    auto pool = std::make_unique<ChunkPool>(blockSize_, mb_);
    // A shape that holds no block at all would grow a new pool on every call.
    if (pool->BlockCount() == 0) return nullptr;
    pools_.push_front(std::move(pool));
    return pools_.front()->Allocate(n);
}

void MultiChunkPool::Free(void* pointer) {
    if (pointer == nullptr) return;
    for (auto it = pools_.begin(); it != pools_.end(); ++it) {
        if (!(*it)->Contains(pointer)) continue;
        (*it)->Free(pointer);
        // erase makes the iterator invalid, so the loop must not go on after it.
        if ((*it)->UsedCount() == 0 && pools_.size() >= 2) pools_.erase(it);
        return;
    }
}
