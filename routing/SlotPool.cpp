/*
 * Hands out fixed-size slots from one reserved address range, committing just the bytes asked for.
 * The vector of committed sizes is the whole bookkeeping: its index gives a slot's address, and 0
 * marks the slot free. Init must come before Allocate, and Free finds its slot again from the
 * address alone.
 */
#include "routing/SlotPool.h"

#include <algorithm>

#include "platform/memory.h"

int SlotPool::Init(size_t slotSize, size_t slotCount, size_t limit) {
    limit_ = limit;
    slotSize = VmRegion::RoundToPages(slotSize);
    const size_t total = slotSize * slotCount;
    if (region_.IsReserved() && total <= slotSize_ * committed_.size()) {
        // Must run while slotSize_ and committed_ still describe the old layout, since the
        // decommit offsets come from them.
        FreeAll();
        committed_.assign(slotCount, 0);
        slotSize_ = slotSize;
        return 0;
    }
    Release();
    if (!region_.Reserve(std::max(total, kMinimumReservation))) return 0;
    committed_.assign(slotCount, 0);
    slotSize_ = slotSize;
    return 0;
}

uint8_t* SlotPool::Allocate(size_t n) {
    // The limit itself is never reached: with limit 1000 and 600 used, 399 bytes pass and 400 are
    // refused. Sizes over 32 bits would not fit committed_.
    if (n == 0 || n > slotSize_ || n > UINT32_MAX || used_ + n >= limit_) return nullptr;
    const auto free = std::find(committed_.begin(), committed_.end(), 0u);
    if (free == committed_.end()) return nullptr;
    const size_t offset = static_cast<size_t>(free - committed_.begin()) * slotSize_;
    if (!region_.Commit(offset, n)) return nullptr;
    *free = static_cast<uint32_t>(n);
    used_ += n;
    // A slot is filled as soon as it is had (a block read into it): its
    // pages come in with one call rather than a fault each, which the read
    // would take inside the system call, one page at a time.
    char* slot = region_.Base() + offset;
    VmPrefault(slot, VmRegion::RoundToPages(n));
    return reinterpret_cast<uint8_t*>(slot);
}

long SlotPool::SlotIndex(const void* address) const {
    if (slotSize_ == 0 || !region_.Contains(address)) return -1;
    const size_t offset = static_cast<size_t>(static_cast<const char*>(address) - region_.Base());
    // The range can be larger than its slots: three slots of 64 KiB fill 192 KiB of at least 2
    // MiB, so an address beyond them is rejected here.
    if (offset % slotSize_ != 0 || offset / slotSize_ >= committed_.size()) return -1;
    return static_cast<long>(offset / slotSize_);
}

void SlotPool::Free(const void* address) {
    const long i = SlotIndex(address);
    if (i < 0 || committed_[static_cast<size_t>(i)] == 0) return;
    uint32_t& n = committed_[static_cast<size_t>(i)];
    region_.Decommit(static_cast<size_t>(i) * slotSize_, n);
    used_ -= n;
    n = 0;
}

void SlotPool::FreeAll() {
    for (size_t i = 0; i < committed_.size(); ++i) {
        if (committed_[i] != 0) region_.Decommit(i * slotSize_, committed_[i]);
        committed_[i] = 0;
    }
    used_ = 0;
}

void SlotPool::Release() {
    region_.Release();
    committed_.clear();
    slotSize_ = 0;
    used_ = 0;
}

size_t SlotPool::CommittedAt(const void* address) const {
    const long i = SlotIndex(address);
    return i < 0 ? 0 : committed_[static_cast<size_t>(i)];
}
