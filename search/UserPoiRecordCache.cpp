#include "search/UserPoiRecordCache.h"

bool UserPoiRecordCache::Find(uint32_t offset, Record& out) const {
    const auto found = entries_.find(offset);
    if (found == entries_.end()) return false;
    const Entry& entry = found->second;
    out = Record{bytes_.data() + entry.start, entry.length, entry.x, entry.y};
    return true;
}

void UserPoiRecordCache::Store(uint32_t offset, const uint8_t* bytes, uint32_t length, int32_t x,
                               int32_t y) {
    const size_t cost = size_t{length} + kEntryCost;
    if (cost > budget_ || entries_.count(offset) != 0) return;
    if (Bytes() + cost > budget_) Clear();
    const auto start = static_cast<uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), bytes, bytes + length);
    entries_.emplace(offset, Entry{start, length, x, y});
}

void UserPoiRecordCache::Clear() {
    bytes_.clear();
    entries_.clear();
}
