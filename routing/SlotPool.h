// A reserved range of address space cut into equal slots whose pages are
// committed only while a slot is in use: the graph block cache keeps its
// blocks here, so that loading and evicting them never fragments the heap.
// Each range is at least 2 MiB. Used bytes are the committed bytes of the
// slots in use, counted exactly as asked (not rounded to pages).
//
// Threads: no lock of its own; its owner (the block cache) calls it under
// the cache's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/VmRegion.h"

class SlotPool {
public:
    static constexpr size_t kMinimumReservation = 0x200000;

    SlotPool() = default;
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // Sets the limit, rounds the slot size up to whole pages and makes room
    // for `slotCount` slots. A pool whose range already holds that many
    // slots of that size keeps its range and frees every slot; otherwise the
    // range is released and a new one reserved. When the reservation fails
    // the pool has no slots and every Allocate fails. Returns 0.
    int Init(size_t slotSize, size_t slotCount, size_t limit);
    // The address of the first free slot with `n` bytes committed, or null
    // when used + n would reach the limit, n exceeds the slot size or is 0,
    // no slot is free, or the commit fails.
    uint8_t* Allocate(size_t n);
    // Gives back the slot at this address (its first byte); an address
    // outside the pool, inside a slot or of a free slot is ignored.
    void Free(const void* address);
    // Gives back every slot; used becomes 0.
    void FreeAll();
    // Gives the whole range back to the system at once, as a pool that is
    // going away does: no slot is then left to free one by one. Allocate
    // fails until the next Init.
    void Release();

    bool Contains(const void* address) const { return region_.Contains(address); }
    size_t UsedBytes() const { return used_; }
    size_t SlotSize() const { return slotSize_; }
    size_t SlotCount() const { return committed_.size(); }
    size_t Limit() const { return limit_; }
    size_t ReservedBytes() const { return region_.Size(); }
    // Bytes committed in the slot at this address; 0 for a free slot or an
    // address that starts no slot.
    size_t CommittedAt(const void* address) const;

private:
    long SlotIndex(const void* address) const;

    VmRegion region_;
    size_t slotSize_ = 0;
    size_t limit_ = 0;
    size_t used_ = 0;
    std::vector<uint32_t> committed_;  // bytes committed per slot; 0 = free
};
