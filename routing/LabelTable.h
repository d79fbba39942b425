// The route search's label store: a hash table from node id to label, open
// addressing with linear probing over a power-of-two array. A label is found
// with one hashed probe, mostly within one cache line, where an ordered tree
// walks a node per level; the search never needs the labels in order.
//
// Entries are found, inserted when absent and updated in place through the
// pointer an insertion or a find answers; they are never erased one by one.
// Clear is constant time: each slot carries the number of the run that wrote
// it, and a slot of an older run counts as empty. The array is kept between
// runs and shrunk back to its reserve after a run that grew it past that.
//
// Pointers stay valid until the next insertion (growing moves entries).
//
// Threads: one owner; no locking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "routing/BPlusTree.h"

class LabelTable {
public:
    struct InsertResult {
        SearchLabel* value = nullptr;
        bool inserted = false;
    };

    LabelTable();
    LabelTable(const LabelTable&) = delete;
    LabelTable& operator=(const LabelTable&) = delete;

    // The key's label, or null.
    SearchLabel* Find(uint32_t key) {
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.run != run_) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    const SearchLabel* Find(uint32_t key) const { return const_cast<LabelTable*>(this)->Find(key); }
    // Asks the processor for the key's home slot ahead of a Find or Insert.
    void Prefetch(uint32_t key) const { __builtin_prefetch(&slots_[Home(key)]); }
    // Inserts when absent; a present key keeps its value and answers it with
    // inserted = false.
    InsertResult Insert(uint32_t key, const SearchLabel& value);
    // Forgets every entry.
    void Clear();

    uint32_t Size() const { return size_; }
    size_t Capacity() const { return slots_.size(); }

private:
    struct Slot {
        uint32_t key;
        uint32_t run;  // the run that wrote it; another run's slot is empty
        SearchLabel value;
    };
    static constexpr size_t kReserveSlots = size_t{1} << 16;

    size_t Home(uint32_t key) const {
        // Fibonacci hashing of groups of four ids, which keep their order
        // inside the group: a road's junctions have consecutive ids in their
        // block and a search labels them one after another, so neighbours
        // share cache lines while the groups spread over the array.
        const uint32_t group = key >> kGroupBits;
        return static_cast<size_t>((group * 0x9E3779B9u) >> shift_ << kGroupBits |
                                   (key & ((1u << kGroupBits) - 1))) &
               mask_;
    }
    static constexpr int kGroupBits = 2;
    void Allocate(size_t slots);
    void Grow();

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    int shift_ = 0;
    uint32_t run_ = 1;
    uint32_t size_ = 0;
};
