#include "routing/LabelTable.h"

#include <bit>

LabelTable::LabelTable() { Allocate(kReserveSlots); }

void LabelTable::Allocate(size_t slots) {
    slots_.assign(slots, Slot{0, 0, {}});
    mask_ = slots - 1;
    shift_ = 32 - std::countr_zero(slots) + kGroupBits;
    run_ = 1;
    size_ = 0;
}

LabelTable::InsertResult LabelTable::Insert(uint32_t key, const SearchLabel& value) {
    // At most half full, so that probes stay short.
    if (2 * (size_t{size_} + 1) > slots_.size()) Grow();
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
        Slot& s = slots_[i];
        if (s.run != run_) {
            s = Slot{key, run_, value};
            ++size_;
            return {&s.value, true};
        }
        if (s.key == key) return {&s.value, false};
    }
}

void LabelTable::Grow() {
    std::vector<Slot> old = std::move(slots_);
    const uint32_t oldRun = run_;
    Allocate(old.size() * 2);
    for (const Slot& s : old) {
        if (s.run == oldRun) Insert(s.key, s.value);
    }
}

void LabelTable::Clear() {
    if (slots_.size() > kReserveSlots) {
        Allocate(kReserveSlots);
        return;
    }
    // The run number wraps after 2^32 - 1 runs: then every slot is wiped,
    // so that no slot of an old run reads as written by the new one.
    if (++run_ == 0) Allocate(slots_.size());
    size_ = 0;
}
