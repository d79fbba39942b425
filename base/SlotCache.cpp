#include "base/SlotCache.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "base/Allocator.h"
#include "base/AllocatorRegistry.h"

SlotCache::SlotCache(std::size_t arenaBytes, std::size_t slotSize)
    : allocator_(AllocatorRegistry::Instance().GetAllocator("lc:mmap-grow,2")),
      slotSize_(slotSize == 0 ? 1 : slotSize) {
    std::fill(std::begin(oldest_), std::end(oldest_), -1);
    std::fill(std::begin(newest_), std::end(newest_), -1);
    // Addresses become slots on every reference taken or let go: a shift
    // where the size allows one, since a division costs tens of cycles.
    if ((slotSize_ & (slotSize_ - 1)) == 0) {
        slotShift_ = 0;
        while ((std::size_t{1} << slotShift_) < slotSize_) ++slotShift_;
    }
    std::size_t count = (arenaBytes + slotSize_ - 1) / slotSize_;
    if (count == 0 || count > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        allocator_ == nullptr)
        return;
    arena_ = static_cast<char*>(allocator_->Allocate(count * slotSize_));
    descriptors_ = static_cast<Descriptor*>(allocator_->Allocate(count * sizeof(Descriptor)));
    if (arena_ == nullptr || descriptors_ == nullptr) {
        allocator_->Free(arena_);
        allocator_->Free(descriptors_);
        arena_ = nullptr;
        descriptors_ = nullptr;
        return;
    }
    slotCount_ = static_cast<int>(count);
    // Every slot free; the bits past the last slot stay clear.
    freeBits_.assign((count + 63) / 64, ~std::uint64_t{0});
    if (count % 64 != 0) freeBits_.back() = (std::uint64_t{1} << (count % 64)) - 1;
    freeSlots_ = slotCount_;
}

void SlotCache::Prepare(int end) {
    // Their bits are set already: Clear leaves the count as it is.
    for (; prepared_ < end; ++prepared_) Clear(prepared_);
}

SlotCache::~SlotCache() {
    if (allocator_ != nullptr) {
        allocator_->Free(arena_);
        allocator_->Free(descriptors_);
    }
}

void SlotCache::Clear(int i) {
    descriptors_[i] = Descriptor{0, 0, kFree, 0, -1, -1, 0, -1, -1};
    MarkFree(i, true);
}

void SlotCache::MarkFree(int i, bool free) {
    std::uint64_t& word = freeBits_[static_cast<std::size_t>(i) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (((word & bit) != 0) == free) return;
    word ^= bit;
    freeSlots_ += free ? 1 : -1;
}

void SlotCache::Unlink(int first) {
    Descriptor& d = descriptors_[first];
    const int c = ClassOf(d.length);
    if (d.older >= 0) {
        descriptors_[d.older].newer = d.newer;
    } else if (oldest_[c] == first) {
        oldest_[c] = d.newer;
    } else {
        return;  // not in a list
    }
    if (d.newer >= 0) {
        descriptors_[d.newer].older = d.older;
    } else {
        newest_[c] = d.older;
    }
    d.older = d.newer = -1;
}

int SlotCache::FirstFreeRun(int n) const {
    if (freeSlots_ < n) return -1;
    // Runs of set bits, word by word: a run may go on into the next word.
    int start = -1, length = 0;
    for (std::size_t w = 0; w < freeBits_.size(); ++w) {
        const std::uint64_t word = freeBits_[w];
        int pos = 0;
        while (pos < 64) {
            const std::uint64_t rest = word >> pos;
            if (rest == 0) {
                length = 0;
                break;
            }
            const int gap = std::countr_zero(rest);
            if (gap > 0) {
                length = 0;
                pos += gap;
            }
            // Bits above the word's end read as set in ~(word >> pos), so
            // the count stops there at the latest.
            const int ones = std::min(std::countr_zero(~(word >> pos)), 64 - pos);
            if (length == 0) start = static_cast<int>(w * 64) + pos;
            length += ones;
            pos += ones;
            if (length >= n) return start;
        }
    }
    return -1;
}

int SlotCache::OldestUnheldRun(int n) const {
    // The oldest unheld published run of each class long enough; of those
    // the oldest.
    int best = -1;
    for (int c = ClassOf(n); c <= kLengthClasses; ++c) {
        for (int i = oldest_[c]; i >= 0; i = descriptors_[i].newer) {
            const Descriptor& d = descriptors_[i];
            if (StateOf(i) != kInUse || RefsOf(i) != 0 || d.length < n) continue;
            if (best < 0 || d.stamp < descriptors_[best].stamp) best = i;
            break;
        }
    }
    return best;
}

int SlotCache::RunLength(int i) const {
    int j = i + 1;
    while (j < slotCount_ && StateOf(j) == kContinuation) ++j;
    return j - i;
}

int SlotCache::RunStart(int i) const {
    // A continuation names its run's first slot, so that references on a
    // block of many slots do not walk back over them.
    if (StateOf(i) == kContinuation) i = descriptors_[i].runStart;
    return i < 0 || StateOf(i) == kFree || StateOf(i) == kContinuation ? -1 : i;
}

int SlotCache::Find(std::uint64_t key) const {
    // Readers mostly ask for the block they asked for last (objects of one
    // area lie in one block).
    if (lastFound_.valid && lastFound_.key == key) return lastFound_.slot;
    auto it = keys_.find(key);
    lastFound_ = {key, it == keys_.end() ? -1 : it->second, true};
    return lastFound_.slot;
}

int SlotCache::FreeRun(int first, bool includingReserved) {
    std::uint32_t state = StateOf(first);
    if (state == kFree) {
        int j = first;
        while (j < slotCount_ && StateOf(j) == kFree) ++j;
        return j - first;
    }
    if (state == kContinuation || (state == kReserved && !includingReserved)) return 0;
    std::uint64_t key = GetKey(first);
    int length = RunLength(first);
    Unlink(first);
    for (int i = first; i < first + length; ++i) Clear(i);
    // Another run may have been reserved under the same key while this one
    // was mapped; its entry is not this run's to remove.
    auto it = keys_.find(key);
    if (it != keys_.end() && it->second == first) {
        keys_.erase(it);
        lastFound_.valid = false;
    }
    return length;
}

int SlotCache::Evict(int n) {
    // Windows of n slots that start where a run or a free slot starts and
    // hold only free slots and unreferenced published runs; the one whose
    // newest run is oldest wins (the first of equals).
    int best = -1;
    std::uint64_t bestScore = std::numeric_limits<std::uint64_t>::max();
    for (int s = 0; s + n <= slotCount_; ++s) {
        if (StateOf(s) == kContinuation || !Evictable(s)) continue;
        std::uint32_t score = 0;
        bool usable = true;
        for (int i = s; i < s + n;) {
            if (!Evictable(i)) {
                usable = false;
                break;
            }
            if (StateOf(i) == kFree) {
                ++i;
                continue;
            }
            if (descriptors_[i].stamp > score) score = descriptors_[i].stamp;
            i += RunLength(i);
        }
        if (usable && score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    if (best < 0) return -1;
    for (int i = best; i < best + n;) {
        if (StateOf(i) == kFree)
            ++i;
        else
            i += FreeRun(i, false);
    }
    return best;
}

void* SlotCache::Allocate(std::uint32_t keyLow, std::uint32_t keyHigh, std::size_t bytes) {
    if (slotCount_ == 0) return nullptr;
    std::size_t slots = (bytes + slotSize_ - 1) / slotSize_;
    if (slots == 0) slots = 1;
    if (slots > static_cast<std::size_t>(slotCount_)) return nullptr;
    const int n = static_cast<int>(slots);

    // The first free run long enough, else the least recently used
    // unheld run long enough, else a window of several.
    int result = FirstFreeRun(n);
    if (result < 0) {
        const int candidate = OldestUnheldRun(n);
        if (candidate >= 0) {
            FreeRun(candidate, false);
            result = candidate;
        }
    }
    if (result < 0) result = Evict(n);
    if (result < 0) return nullptr;

    Prepare(result + n);
    for (int i = result; i < result + n; ++i) {
        descriptors_[i] = Descriptor{
            keyLow, keyHigh, i == result ? kReserved : kContinuation, 0, -1, result, n, -1, -1};
        MarkFree(i, false);
    }
    keys_.emplace((static_cast<std::uint64_t>(keyHigh) << 32) | keyLow, result);
    lastFound_.valid = false;
    Stamp(result);
    return Address(result);
}

int SlotCache::SetUserValue(const void* firstSlot, std::int32_t value) {
    int i = SlotIndexOf(firstSlot);
    if (i < 0 || Address(i) != firstSlot) return -1;
    std::uint32_t state = StateOf(i);
    if (state != kReserved && state != kInUse) return -1;
    if (value == -1) return FreeRun(i, true);
    descriptors_[i].stateAndRefs = (descriptors_[i].stateAndRefs & ~kStateMask) | kInUse;
    descriptors_[i].userValue = value;
    return i;
}

int SlotCache::Free(int slot) {
    if (slot < 0 || slot >= slotCount_) return -1;
    return SetUserValue(Address(slot), -1);
}

void* SlotCache::SlotData(int slot) {
    if (slot < 0 || slot >= slotCount_) return nullptr;
    int first = RunStart(slot);
    if (first >= 0) Stamp(first);
    return Address(slot);
}

void SlotCache::Stamp(int first) {
    if (stampCounter_ == std::numeric_limits<std::uint32_t>::max()) {
        // Keep the order of the runs, restart the counter just above them.
        std::uint32_t lo = std::numeric_limits<std::uint32_t>::max(), hi = 0;
        bool any = false;
        for (int i = 0; i < prepared_; ++i) {
            std::uint32_t s = StateOf(i);
            if (s != kInUse && s != kReserved) continue;
            any = true;
            if (descriptors_[i].stamp < lo) lo = descriptors_[i].stamp;
            if (descriptors_[i].stamp > hi) hi = descriptors_[i].stamp;
        }
        if (!any) lo = hi = 0;
        for (int i = 0; i < prepared_; ++i) {
            std::uint32_t s = StateOf(i);
            if (s == kInUse || s == kReserved) descriptors_[i].stamp -= lo;
        }
        stampCounter_ = hi - lo;
    }
    descriptors_[first].stamp = ++stampCounter_;
    // The newest run goes to the end of its list.
    Unlink(first);
    const int c = ClassOf(descriptors_[first].length);
    descriptors_[first].older = newest_[c];
    descriptors_[first].newer = -1;
    if (newest_[c] >= 0) {
        descriptors_[newest_[c]].newer = first;
    } else {
        oldest_[c] = first;
    }
    newest_[c] = first;
}

bool SlotCache::AddRef(const void* address) {
    int i = SlotIndexOf(address);
    int first = i < 0 ? -1 : RunStart(i);
    if (first < 0 || RefsOf(first) >= kMaxRefs) return false;
    SetRefs(first, RefsOf(first) + 1);
    return true;
}

bool SlotCache::Release(const void* address) {
    int i = SlotIndexOf(address);
    int first = i < 0 ? -1 : RunStart(i);
    if (first < 0 || RefsOf(first) == 0) return false;
    SetRefs(first, RefsOf(first) - 1);
    return true;
}

bool SlotCache::IsReserved(int slot) const {
    return slot >= 0 && slot < slotCount_ && StateOf(slot) == kReserved;
}

bool SlotCache::IsInUse(int slot) const {
    return slot >= 0 && slot < slotCount_ && StateOf(slot) == kInUse;
}

std::int32_t SlotCache::GetUserValue(int slot) const {
    return slot >= 0 && slot < prepared_ ? descriptors_[slot].userValue : -1;
}

std::uint64_t SlotCache::GetKey(int slot) const {
    if (slot < 0 || slot >= prepared_) return 0;
    return (static_cast<std::uint64_t>(descriptors_[slot].keyHigh) << 32) |
           descriptors_[slot].keyLow;
}

int SlotCache::GetRefCount(int slot) const {
    return slot >= 0 && slot < slotCount_ ? static_cast<int>(RefsOf(slot)) : 0;
}

std::uint32_t SlotCache::GetStamp(int slot) const {
    return slot >= 0 && slot < prepared_ ? descriptors_[slot].stamp : 0;
}

int SlotCache::SlotIndexOf(const void* address) const {
    auto p = static_cast<const char*>(address);
    if (arena_ == nullptr || p < arena_) return -1;
    const auto offset = static_cast<std::size_t>(p - arena_);
    const std::size_t i = slotShift_ >= 0 ? offset >> slotShift_ : offset / slotSize_;
    return i < static_cast<std::size_t>(slotCount_) ? static_cast<int>(i) : -1;
}
