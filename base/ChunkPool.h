// One reservation of equal blocks ("mmap-chunk"); each block commits only the
// bytes asked for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Allocator.h"
#include "base/VmRegion.h"

class ChunkPool final : public Allocator {
public:
    // Blocks of blockSize bytes (rounded up to pages), as many as fit in
    // mb MiB; the region is reserved at once (at least 2 MiB).
    ChunkPool(std::size_t blockSize, int mb);

    // Up to the block size, in the lowest free block; null when full.
    void* Allocate(std::size_t size) override;
    void Free(void* pointer) override;

    // True for addresses inside the pool's mb MiB.
    bool Contains(const void* pointer) const;

    std::size_t BlockSize() const { return blockSize_; }
    std::size_t BlockCount() const { return table_.size(); }
    std::size_t UsedCount() const { return used_; }

private:
    std::size_t blockSize_;
    std::size_t regionBytes_;
    VmRegion region_;
    std::vector<std::uint32_t> table_;  // 0 = free, else the bytes committed
    std::size_t used_ = 0;
};
