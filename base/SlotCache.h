// A fixed arena of equal slots in which readers keep decoded blocks under a
// 64-bit key.
//
// A block occupies a run of consecutive slots. A run is reserved by
// Allocate, filled by its owner, then published by SetUserValue; published
// runs with no reference are evicted, least recently used first, when room
// is needed. AddRef/Release around every use protect a run from eviction.
//
// Threads: the cache takes no lock. Every call on a cache must come from one
// thread at a time (in practice the UI thread, which owns it). The single
// exception is the memory of a reserved run: between Allocate and
// SetUserValue another thread (the decoder) may write into those bytes while
// the owner goes on calling any operation on the cache, because the cache
// never reads, moves or evicts a reserved run. Only the owner's own
// SetUserValue/Free of that run would end the reservation, so it must not
// call them before the run has come back. The hand-over of the run to that
// thread and back must go through a lock or event, so that its writes are
// complete and visible before the owner publishes the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class Allocator;

class SlotCache {
public:
    // arenaBytes rounded up to whole slots. The arena and the descriptors are
    // taken once, from the allocator "lc:mmap-grow,2"; when that fails the
    // cache has no slots and every Allocate answers null. A slot's descriptor
    // is first written when a run reaches it.
    SlotCache(std::size_t arenaBytes, std::size_t slotSize);
    ~SlotCache();
    SlotCache(const SlotCache&) = delete;
    SlotCache& operator=(const SlotCache&) = delete;

    // The first slot of the run stored under the key, or -1.
    int Find(std::uint64_t key) const;
    // Reserves ceil(bytes / slot size) consecutive slots (at least one) for
    // the key, freeing or evicting unreferenced runs when needed; the first
    // slot's address, or null when no run of free or evictable slots is
    // large enough.
    void* Allocate(std::uint32_t keyLow, std::uint32_t keyHigh, std::size_t bytes);
    // Publishes the reserved run at this first-slot address with the owner's
    // value and returns its slot index. With value -1 the run (reserved or
    // published) is freed instead and the number of freed slots returned.
    // -1 for an address outside the arena or one that starts no run.
    int SetUserValue(const void* firstSlot, std::int32_t value);
    // Frees the run starting at the slot: SetUserValue(its address, -1).
    int Free(int slot);
    // Stamps the run as just used and returns its address; null for a slot
    // outside the arena.
    void* SlotData(int slot);
    // One reference more on the run holding this address; false outside the
    // arena, on a free slot or when the count is at its limit.
    bool AddRef(const void* address);
    // One reference less; refused (false) when the run holds none, so a
    // release without a matching AddRef cannot unprotect someone else's hold.
    bool Release(const void* address);

    bool IsReserved(int slot) const;
    bool IsInUse(int slot) const;
    std::int32_t GetUserValue(int slot) const;
    std::uint64_t GetKey(int slot) const;
    // The references held on the run that starts at the slot.
    int GetRefCount(int slot) const;
    // The last-use stamp of the run that starts at the slot.
    std::uint32_t GetStamp(int slot) const;
    // (address - arena) / slot size, or -1 outside the slots.
    int SlotIndexOf(const void* address) const;

    int SlotCount() const { return slotCount_; }
    std::size_t SlotSize() const { return slotSize_; }
    // The stamp counter; setting it lets callers (and tests) reach the
    // renormalisation at its wrap.
    std::uint32_t StampCounter() const { return stampCounter_; }
    void SetStampCounter(std::uint32_t value) { stampCounter_ = value; }

private:
    enum State : std::uint32_t { kFree = 0, kReserved = 1, kInUse = 2, kContinuation = 4 };
    struct Descriptor {
        std::uint32_t keyLow;
        std::uint32_t keyHigh;
        std::uint32_t stateAndRefs;  // bits 0-2 state, 3-26 references
        std::uint32_t stamp;
        std::int32_t userValue;
        std::int32_t runStart;  // the run's first slot, on its continuations
        // On the first slot of a reserved or published run: its length, and
        // the runs of its length class stamped just before and just after it
        // (-1 at either end).
        std::int32_t length;
        std::int32_t older;
        std::int32_t newer;
    };
    // Runs are listed by length: one list for each length below
    // kLengthClasses, one for all the longer ones.
    static constexpr int kLengthClasses = 8;
    static int ClassOf(int length) { return length < kLengthClasses ? length : kLengthClasses; }
    static constexpr std::uint32_t kStateMask = 7;
    static constexpr std::uint32_t kRefShift = 3;
    static constexpr std::uint32_t kMaxRefs = (1u << 24) - 1;

    // Slots from prepared_ on are free and their descriptors not yet
    // written: a large cache costs nothing at its start for slots it never
    // uses.
    std::uint32_t StateOf(int i) const {
        return i < prepared_ ? descriptors_[i].stateAndRefs & kStateMask : kFree;
    }
    std::uint32_t RefsOf(int i) const {
        return i < prepared_ ? descriptors_[i].stateAndRefs >> kRefShift : 0;
    }
    void SetRefs(int i, std::uint32_t refs) {
        descriptors_[i].stateAndRefs =
            (descriptors_[i].stateAndRefs & kStateMask) | (refs << kRefShift);
    }
    // Slots in the run that starts at i (1 + its continuations).
    int RunLength(int i) const;
    // The first slot of the run holding slot i, or -1 for a free slot.
    int RunStart(int i) const;
    bool Evictable(int i) const {
        return StateOf(i) == kFree || (StateOf(i) == kInUse && RefsOf(i) == 0);
    }
    int FreeRun(int first, bool includingReserved);
    // The first slot of the first run of at least n free slots, or -1.
    int FirstFreeRun(int n) const;
    // The least recently stamped published run of at least n slots that no
    // one holds, or -1.
    int OldestUnheldRun(int n) const;
    void Unlink(int first);
    void MarkFree(int i, bool free);
    int Evict(int n);
    void Stamp(int first);
    void Clear(int i);
    // Writes the free descriptors of the slots below end not yet written.
    void Prepare(int end);
    char* Address(int slot) const { return arena_ + static_cast<std::size_t>(slot) * slotSize_; }

    Allocator* allocator_;
    std::size_t slotSize_;
    int slotShift_ = -1;  // log2 of a slot size that is a power of 2
    int slotCount_ = 0;
    int prepared_ = 0;
    char* arena_ = nullptr;
    Descriptor* descriptors_ = nullptr;
    std::uint32_t stampCounter_ = 0;
    std::unordered_map<std::uint64_t, int> keys_;  // key -> first slot
    // Every reserved and published run, in a list per length class from the
    // least to the most recently stamped (stamps only grow, so this is their
    // order by stamp), and a bit per free slot: a full cache finds its
    // victim without walking every slot.
    int oldest_[kLengthClasses + 1];
    int newest_[kLengthClasses + 1];
    std::vector<std::uint64_t> freeBits_;
    int freeSlots_ = 0;
    // The last answer of Find, until keys_ changes.
    struct LastFound {
        std::uint64_t key = 0;
        int slot = -1;
        bool valid = false;
    };
    mutable LastFound lastFound_;
};
