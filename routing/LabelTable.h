// The route search's label store: a hash table from node id to label, open
// addressing with linear probing over a power-of-two array. A label is found
// with one hashed probe, mostly within one cache line, where an ordered tree
// walks a node per level; the search never needs the labels in order.
//
// A slot is 16 bytes, the key beside its label, and four slots fill one
// aligned cache line: ids that differ only in their two lowest bits share a
// line, so that the consecutive junctions of a road cost one miss.
// Key 0, which no node has, marks an empty slot (a label for it is kept
// aside).
//
// Entries are found, inserted when absent and updated in place through the
// pointer an insertion or a find answers; they are never erased one by one.
// Clear empties only the slots the run wrote. The array starts small (a
// town's route labels a few thousand nodes, and a fresh table is zeroed and
// paged in whole before the first label) and doubles as a run fills it; it
// is kept between runs up to a size a long route's labels fit (so that it is
// not given back and grown again on each such route), and shrunk back to
// the start's size after a run that grew it further.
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
        if (key == 0) return hasZero_ ? &zero_ : nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = SlotAt(i);
            if (s.key == key) return &s.value;
            if (s.key == 0) return nullptr;
        }
    }
    const SearchLabel* Find(uint32_t key) const { return const_cast<LabelTable*>(this)->Find(key); }
    // Asks the processor for the key's home slot ahead of a Find or Insert.
    void Prefetch(uint32_t key) const { __builtin_prefetch(&lines_[Home(key) >> kGroupBits]); }
    // Inserts when absent; a present key keeps its value and answers it with
    // inserted = false.
    InsertResult Insert(uint32_t key, const SearchLabel& value);
    // Forgets every entry.
    void Clear();

    uint32_t Size() const { return size_; }
    // Calls f(key) for every key labelled since the last Clear.
    template <typename F>
    void ForEachKey(F f) const {
        if (hasZero_) f(uint32_t{0});
        for (uint32_t i : written_) f(lines_[i >> kGroupBits].slots[i & 3].key);
    }
    size_t Capacity() const { return mask_ + 1; }

private:
    struct Slot {
        uint32_t key;  // 0: empty
        SearchLabel value;
    };
    static_assert(sizeof(Slot) == 16);
    struct alignas(64) Line {
        Slot slots[4];
    };
    static constexpr size_t kReserveSlots = size_t{1} << 12;
    static constexpr size_t kKeptSlots = size_t{1} << 18;
    static constexpr int kGroupBits = 2;  // four ids a line

    size_t Home(uint32_t key) const {
        // Fibonacci hashing of groups of four ids, which keep their order
        // inside the group (and its line): a road's junctions have
        // consecutive ids in their block and a search labels them one after
        // another, so neighbours share cache lines while the groups spread
        // over the array.
        const uint32_t group = key >> kGroupBits;
        return static_cast<size_t>((group * 0x9E3779B9u) >> shift_ << kGroupBits |
                                   (key & ((1u << kGroupBits) - 1))) &
               mask_;
    }
    Slot& SlotAt(size_t i) { return lines_[i >> kGroupBits].slots[i & 3]; }
    void Allocate(size_t slots);
    void Grow();
    InsertResult Place(uint32_t key, const SearchLabel& value);

    std::vector<Line> lines_;
    std::vector<uint32_t> written_;  // the slots this run filled
    size_t mask_ = 0;
    int shift_ = 0;
    uint32_t size_ = 0;
    bool hasZero_ = false;
    SearchLabel zero_{};
};
