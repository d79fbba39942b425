/*
 * Chooses the allocator for a pixel buffer by its size and implements the one for large buffers.
 * Each large buffer owns a separate reservation, recorded in a list under a mutex; Free finds it
 * by its start address and gives the whole reservation back.
 */
#include "graphics/PixelMemory.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/AllocatorForSize.h"
#include "base/VmRegion.h"
#include "platform/memory.h"

namespace {

// One reservation per buffer. A buffer of whole large pages and more gets
// a large page more, so that it can start on a large-page boundary.
class LargePageBlocks final : public Allocator {
public:
    void* Allocate(std::size_t size) override {
        // The upper bound keeps the page rounding and the extra large page from overflowing.
        if (size == 0 || size > SIZE_MAX / 2) return nullptr;
        const std::size_t large = size / kVmHugePageBytes * kVmHugePageBytes;
        const std::size_t committed = VmRegion::RoundToPages(size);
        auto block = std::make_unique<Block>();
        if (!block->region.Reserve(committed + (large != 0 ? kVmHugePageBytes : 0))) {
            return nullptr;
        }
        const auto base = reinterpret_cast<std::uintptr_t>(block->region.Base());
        // Distance to the next large-page boundary, 0 when already on one. For 5 MiB, 7 MiB are
        // reserved; a base 0.5 MiB past a boundary gives offset 1.5 MiB, and the buffer still
        // fits.
        const std::size_t offset =
            large != 0 ? (kVmHugePageBytes - base % kVmHugePageBytes) % kVmHugePageBytes : 0;
        if (!block->region.CommitWithReclaim(offset, committed, this)) return nullptr;
        block->start = block->region.Base() + offset;
        // The advice comes before the prefault, since it can only shape pages not yet brought in.
        if (large != 0) VmAdviseHugePages(block->start, large);
        VmPrefault(block->start, committed);
        std::lock_guard<std::mutex> guard(lock_);
        blocks_.push_back(std::move(block));
        return blocks_.back()->start;
    }

    void Free(void* pointer) override {
        if (pointer == nullptr) return;
        // Declared before the guard, so it is destroyed after the guard has unlocked.
        std::unique_ptr<Block> freed;  // released outside the lock
        std::lock_guard<std::mutex> guard(lock_);
        auto it = std::find_if(blocks_.begin(), blocks_.end(),
                               [&](const auto& b) { return b->start == pointer; });
        if (it == blocks_.end()) return;
        freed = std::move(*it);
        blocks_.erase(it);
    }

private:
    struct Block {
        VmRegion region;
        char* start = nullptr;
    };
    std::mutex lock_;
    std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace

Allocator* AllocatorForPixels(std::size_t bytes) {
    if (bytes < kLargePagePixelBytes) return AllocatorForSize(bytes);
    static LargePageBlocks* blocks = new LargePageBlocks;  // buffers may outlive statics
    return blocks;
}
