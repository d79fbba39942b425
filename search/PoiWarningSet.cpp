/*
 * Walks a map sorted by object id with a cursor of three parts: iterator, index and started flag.
 * The walk methods move the parts together, so Prev can step back by seeking index minus one.
 */
#include "search/PoiWarningSet.h"

#include <iterator>

void PoiWarningSet::Reset() {
    started_ = false;
    index_ = -1;
    it_ = items_.end();
}

PoiWarningItem* PoiWarningSet::Next() {
    if (!started_) {
        started_ = true;
        it_ = items_.begin();
        index_ = 0;
    } else if (it_ != items_.end()) {
        ++it_;
        ++index_;
    }
    // An empty set ends here on the first call, since begin equals end.
    if (it_ == items_.end()) {
        Reset();
        return nullptr;
    }
    return Current();
}

PoiWarningItem* PoiWarningSet::Prev() {
    if (!started_ || index_ <= 0) return nullptr;
    return Seek(index_ - 1);
}

PoiWarningItem* PoiWarningSet::Seek(int n) {
    if (n < 0 || n >= Size()) return nullptr;
    // Map iterators move one item at a time, so a seek costs n steps.
    it_ = std::next(items_.begin(), n);
    index_ = n;
    started_ = true;
    return Current();
}

void PoiWarningSet::Clear() {
    items_.clear();
    Reset();
}

PoiWarningItem* PoiWarningSet::Current() {
    return started_ && it_ != items_.end() ? &it_->second : nullptr;
}

bool PoiWarningSet::Insert(const PoiWarningItem& item) {
    return items_.emplace(item.objectId, item).second;
}

PoiWarningItem* PoiWarningSet::Find(uint64_t objectId) {
    const auto it = items_.find(objectId);
    return it == items_.end() ? nullptr : &it->second;
}

bool PoiWarningSet::Remove(uint64_t objectId) {
    const auto it = items_.find(objectId);
    if (it == items_.end()) return false;
    items_.erase(it);
    // Erasing may invalidate the iterator and shifts later indexes, so the cursor cannot be kept.
    Reset();
    return true;
}
