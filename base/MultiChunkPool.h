// A growing list of equal chunk pools ("mmap-multi-chunk"): a new pool when
// all are full, an empty pool given back while another remains.
#pragma once

#include <cstddef>
#include <list>
#include <memory>

#include "base/Allocator.h"
#include "base/ChunkPool.h"

class MultiChunkPool final : public Allocator {
public:
    MultiChunkPool(std::size_t blockSize, int mb);

    void* Allocate(std::size_t size) override;
    void Free(void* pointer) override;

    std::size_t PoolCount() const { return pools_.size(); }
    std::size_t BlockSize() const { return blockSize_; }

private:
    std::size_t blockSize_;
    int mb_;
    std::list<std::unique_ptr<ChunkPool>> pools_;  // newest first
};
