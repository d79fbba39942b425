/*
 * Implements the growing, filling and emptying of the label table. Insert settles key 0 and the
 * load limit, then Place probes for the slot; Grow reuses Place to move the old entries into an
 * array twice the size.
 */
#include "routing/LabelTable.h"

#include <bit>

LabelTable::LabelTable() { Allocate(kReserveSlots); }

void LabelTable::Allocate(size_t slots) {
    lines_.assign(slots / 4, Line{});
    mask_ = slots - 1;
    // Leaves just the hash bits that number a line: 4096 slots give 32 - 12 + 2 = 22, so 10 bits
    // choose one of 1024 lines.
    shift_ = 32 - std::countr_zero(slots) + kGroupBits;
    written_.clear();
    size_ = 0;
    hasZero_ = false;
}

LabelTable::InsertResult LabelTable::Insert(uint32_t key, const SearchLabel& value) {
    if (key == 0) {
        if (hasZero_) return {&zero_, false};
        hasZero_ = true;
        zero_ = value;
        ++size_;
        return {&zero_, true};
    }
    // At most half full, so that probes stay short.
    if (2 * (size_t{size_} + 1) > Capacity()) Grow();
    return Place(key, value);
}

LabelTable::InsertResult LabelTable::Place(uint32_t key, const SearchLabel& value) {
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
        Slot& s = SlotAt(i);
        if (s.key == key) return {&s.value, false};
        if (s.key == 0) {
            s = Slot{key, value};
            written_.push_back(static_cast<uint32_t>(i));
            ++size_;
            return {&s.value, true};
        }
    }
}

void LabelTable::Grow() {
    std::vector<Line> old = std::move(lines_);
    const bool hadZero = hasZero_;
    const SearchLabel zero = zero_;
    Allocate(old.size() * 4 * 2);
    for (const Line& line : old) {
        for (const Slot& s : line.slots) {
            if (s.key != 0) Place(s.key, s.value);
        }
    }
    if (hadZero) Insert(0, zero);
}

void LabelTable::Clear() {
    if (Capacity() > kKeptSlots) {
        Allocate(kReserveSlots);
        return;
    }
    // Resetting the key is enough, since Place overwrites the whole slot.
    for (uint32_t i : written_) SlotAt(i).key = 0;
    written_.clear();
    size_ = 0;
    hasZero_ = false;
}
