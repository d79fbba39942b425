// One fixed reservation of address space ("mmap-lmt"), blocks placed at its
// end or in the holes left by freed blocks.
#pragma once

#include <cstddef>
#include <vector>

#include "base/Allocator.h"
#include "base/VmRegion.h"

class VmArena final : public Allocator {
public:
    // A region of mb MiB (at least 2 MiB), reserved on first use.
    explicit VmArena(int mb = 32);

    void* Allocate(std::size_t size) override;
    void Free(void* pointer) override;

    std::size_t ReservedBytes() const { return region_.Size(); }
    std::size_t BlockCount() const { return blocks_.size(); }

private:
    struct Block {
        char* address;
        std::size_t firstPage;
        std::size_t size;  // rounded to pages
        std::size_t pages;
    };

    // Commits the block at `index` (already in the list) or removes it again.
    void* CommitBlock(std::size_t index);

    int mb_;
    VmRegion region_;
    std::size_t endMark_ = 0;    // first page after the last block
    std::vector<Block> blocks_;  // in address order
};
