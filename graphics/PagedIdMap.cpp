/*
 * Splits an index into page and slot; Set grows the page list, while Get never allocates.
 */
#include "graphics/PagedIdMap.h"

#include <new>

bool PagedIdMap::Set(uint32_t index, uint32_t value) {
    const size_t page = index / kPageEntries;
    // On an empty map, index 600 appends three pages and lands in page 2, slot 88.
    while (pages_.size() <= page) {
        std::unique_ptr<uint32_t[]> fresh(new (std::nothrow) uint32_t[kPageEntries]());
        if (fresh == nullptr) return false;
        pages_.push_back(std::move(fresh));
    }
    pages_[page][index % kPageEntries] = value;
    return true;
}

uint32_t PagedIdMap::Get(uint32_t index) const {
    const size_t page = index / kPageEntries;
    return page < pages_.size() ? pages_[page][index % kPageEntries] : 0;
}
