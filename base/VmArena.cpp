/*
 * Places page-aligned blocks inside one reserved address range. Allocate reserves the range on
 * first use, chooses free pages and lists the block, then CommitBlock commits it or takes it off
 * the list again; Free decommits and unlists. The placement relies on the list staying in address
 * order and on the end mark matching its last block.
 */
#include "base/VmArena.h"

#include <algorithm>

namespace {
constexpr std::size_t kMiB = 1024 * 1024;
}

VmArena::VmArena(int mb) : mb_(mb) {}

void* VmArena::CommitBlock(std::size_t index) {
    char* address = blocks_[index].address;
    const std::size_t size = blocks_[index].size;
    // The block is listed before committing, so that memory released by
    // other caches meanwhile cannot hand out the same pages twice.
    if (region_.CommitWithReclaim(address - region_.Base(), size, this)) return address;
    // Looked up again by address, since blocks freed or added during the reclaim would shift the
    // index.
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [&](const Block& b) { return b.address == address; });
    if (it != blocks_.end()) {
        bool wasLast = it + 1 == blocks_.end();
        blocks_.erase(it);
        if (wasLast)
            endMark_ = blocks_.empty() ? 0 : blocks_.back().firstPage + blocks_.back().pages;
    }
    return nullptr;
}

void* VmArena::Allocate(std::size_t n) {
    if (!region_.IsReserved()) {
        std::size_t bytes = std::max<long long>(static_cast<long long>(mb_) * kMiB, 2 * kMiB);
        if (!region_.Reserve(bytes)) return nullptr;
    }
    // Checked before rounding: the region is whole pages, so a size that passes still fits once
    // rounded up.
    if (n == 0 || n > region_.Size()) return nullptr;
    const std::size_t page = VmRegion::PageSize();
    const std::size_t size = VmRegion::RoundToPages(n);
    const std::size_t pages = size / page;
    const std::size_t totalPages = region_.Size() / page;

    // With 512 pages and an end mark of 500, 12 pages go at the end but 13 must find a hole.
    if (totalPages - endMark_ >= pages) {
        blocks_.push_back({region_.Base() + endMark_ * page, endMark_, size, pages});
        endMark_ += pages;
        return CommitBlock(blocks_.size() - 1);
    }
    if (blocks_.empty()) return nullptr;
    // The space before the first block, then the holes between blocks.
    if (blocks_.front().firstPage >= pages) {
        blocks_.insert(blocks_.begin(), Block{region_.Base(), 0, size, pages});
        return CommitBlock(0);
    }
    for (std::size_t i = 0; i + 1 < blocks_.size(); ++i) {
        std::size_t holeStart = blocks_[i].firstPage + blocks_[i].pages;
        if (blocks_[i + 1].firstPage - holeStart >= pages) {
            blocks_.insert(blocks_.begin() + i + 1,
                           Block{region_.Base() + holeStart * page, holeStart, size, pages});
            return CommitBlock(i + 1);
        }
    }
    return nullptr;
}

void VmArena::Free(void* pointer) {
    if (pointer == nullptr) return;
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [&](const Block& b) { return b.address == pointer; });
    if (it == blocks_.end()) return;
    region_.Decommit(it->address - region_.Base(), it->size);
    // Noted before the erase: freeing the last block pulls the mark back over any hole before it,
    // while freeing another leaves a hole.
    bool wasLast = it + 1 == blocks_.end();
    blocks_.erase(it);
    if (blocks_.empty())
        endMark_ = 0;
    else if (wasLast)
        endMark_ = blocks_.back().firstPage + blocks_.back().pages;
}
