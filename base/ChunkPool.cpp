/*
 * Hands out equal blocks of one reserved region, block i starting at i * blockSize_. The table
 * records the bytes committed per block and used_ counts its nonzero entries, so Allocate and Free
 * must change both together.
 */
#include "base/ChunkPool.h"

#include <algorithm>

namespace {
constexpr std::size_t kMiB = 1024 * 1024;
}

ChunkPool::ChunkPool(std::size_t blockSize, int mb)
    : blockSize_(VmRegion::RoundToPages(blockSize)),
      regionBytes_(static_cast<std::size_t>(std::max(mb, 0)) * kMiB) {
    std::size_t count = blockSize_ == 0 ? 0 : regionBytes_ / blockSize_;
    // When the reservation fails the table stays empty, and Allocate returns null because used_
    // equals its size.
    if (region_.Reserve(std::max(blockSize_ * count, 2 * kMiB))) table_.assign(count, 0);
}

void* ChunkPool::Allocate(std::size_t n) {
    if (n > blockSize_ || used_ == table_.size()) return nullptr;
    // The test for a full table above guarantees that a zero entry exists.
    std::size_t i = std::find(table_.begin(), table_.end(), 0u) - table_.begin();
    // An empty request still takes its block, which must read as used.
    std::uint32_t mark = static_cast<std::uint32_t>(std::max<std::size_t>(n, 1));
    // Marked before committing so that a reclaim cannot hand the block out.
    table_[i] = mark;
    ++used_;
    if (!region_.CommitWithReclaim(i * blockSize_, mark, this)) {
        table_[i] = 0;
        --used_;
        return nullptr;
    }
    return region_.Base() + i * blockSize_;
}

void ChunkPool::Free(void* pointer) {
    if (pointer == nullptr || !region_.IsReserved() || blockSize_ == 0) return;
    char* p = static_cast<char*>(pointer);
    if (p < region_.Base()) return;
    std::size_t i = static_cast<std::size_t>(p - region_.Base()) / blockSize_;
    if (i >= table_.size() || table_[i] == 0) return;
    // Gives back the size recorded by Allocate, so the entry may be cleared only afterwards.
    region_.Decommit(i * blockSize_, table_[i]);
    table_[i] = 0;
    --used_;
}

bool ChunkPool::Contains(const void* pointer) const {
    auto p = static_cast<const char*>(pointer);
    return region_.IsReserved() && p >= region_.Base() && p < region_.Base() + regionBytes_;
}
