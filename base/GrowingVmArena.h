// A list of address-space reservations that grows and shrinks with its
// blocks ("mmap-grow"): first fit over the regions, a new region when none
// has room, and a region given back as soon as its last block is freed.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "base/Allocator.h"
#include "base/VmRegion.h"

class GrowingVmArena final : public Allocator {
public:
    // Regions of max(mb MiB, request) bytes, at least 2 MiB.
    explicit GrowingVmArena(int mb = 2);

    void* Allocate(std::size_t size) override;
    void Free(void* pointer) override;

    std::size_t RegionCount() const { return regions_.size(); }
    // The reserved size of region i (in list order).
    std::size_t RegionSize(std::size_t i) const { return regions_[i]->region.Size(); }
    std::size_t RegionBytesInUse(std::size_t i) const { return regions_[i]->inUse; }

private:
    struct Block {
        std::size_t offset;
        std::size_t size;  // rounded to pages
    };
    struct Region {
        VmRegion region;
        std::size_t inUse = 0;
        std::vector<Block> blocks;  // in offset order
    };

    enum class Placement { NoRoom, Placed, CommitFailed };
    // First fit in one region; the address goes to *out when placed.
    Placement PlaceIn(Region& r, std::size_t size, void** out);

    int mb_;
    std::vector<std::unique_ptr<Region>> regions_;
};
