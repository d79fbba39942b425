#include "base/GrowingVmArena.h"

#include <algorithm>

namespace {
constexpr std::size_t kMiB = 1024 * 1024;
}

GrowingVmArena::GrowingVmArena(int mb) : mb_(mb) {}

GrowingVmArena::Placement GrowingVmArena::PlaceIn(Region& r, std::size_t size, void** out) {
    std::size_t pos = 0;
    std::size_t index = 0;
    for (; index < r.blocks.size(); ++index) {
        if (r.blocks[index].offset - pos >= size) break;
        pos = r.blocks[index].offset + r.blocks[index].size;
    }
    if (index == r.blocks.size() && r.region.Size() - pos < size) return Placement::NoRoom;
    // Listed and counted before committing: a reclaim may free other blocks
    // of this arena meanwhile, and must neither reuse this place nor give
    // the region back.
    r.blocks.insert(r.blocks.begin() + index, Block{pos, size});
    r.inUse += size;
    if (r.region.CommitWithReclaim(pos, size, this)) {
        *out = r.region.Base() + pos;
        return Placement::Placed;
    }
    auto it = std::find_if(r.blocks.begin(), r.blocks.end(),
                           [&](const Block& b) { return b.offset == pos; });
    if (it != r.blocks.end()) r.blocks.erase(it);
    r.inUse -= size;
    return Placement::CommitFailed;
}

void* GrowingVmArena::Allocate(std::size_t n) {
    if (n == 0) return nullptr;
    const std::size_t size = VmRegion::RoundToPages(n);
    if (size < n) return nullptr;  // wrapped around
    // Indexes, not iterators: a reclaim during a commit may remove regions.
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        Region& r = *regions_[i];
        if (r.inUse + size >= r.region.Size()) continue;
        void* p = nullptr;
        Placement placed = PlaceIn(r, size, &p);
        if (placed == Placement::CommitFailed) {
            // A failed commit ends the request; a new region would fail too.
            if (r.inUse == 0) {
                auto it = std::find_if(regions_.begin(), regions_.end(),
                                       [&](const auto& e) { return e.get() == &r; });
                if (it != regions_.end()) regions_.erase(it);
            }
            return nullptr;
        }
        if (placed == Placement::Placed) return p;
    }
    auto r = std::make_unique<Region>();
    std::size_t bytes = std::max(static_cast<std::size_t>(std::max(mb_, 0)) * kMiB, size);
    if (!r->region.Reserve(std::max(bytes, 2 * kMiB))) return nullptr;
    if (!r->region.CommitWithReclaim(0, size, this)) return nullptr;  // released with r
    r->blocks.push_back({0, size});
    r->inUse = size;
    regions_.push_back(std::move(r));
    return regions_.back()->region.Base();
}

void GrowingVmArena::Free(void* pointer) {
    if (pointer == nullptr) return;
    for (auto rit = regions_.begin(); rit != regions_.end(); ++rit) {
        Region& r = **rit;
        if (!r.region.Contains(pointer)) continue;
        std::size_t offset = static_cast<char*>(pointer) - r.region.Base();
        auto it = std::find_if(r.blocks.begin(), r.blocks.end(),
                               [&](const Block& b) { return b.offset == offset; });
        if (it == r.blocks.end()) return;
        r.inUse -= it->size;
        if (r.inUse == 0) {
            // The region goes back whole: releasing it frees its pages, and
            // a decommit first would only cost two more passes over them.
            regions_.erase(rit);
            return;
        }
        r.region.Decommit(it->offset, it->size);
        r.blocks.erase(it);
        return;
    }
}
