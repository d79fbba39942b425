/*
 * Files hits into buckets by kind and numbers them across the buckets as one list, highest kind
 * first. Add stores what Admit lets through, and the indexed getters all go through ItemAt, which
 * turns an overall index into a bucket and a position. Its cursor is mutable, so even const
 * lookups change state and threads must not share a collector without a lock.
 */
#include "mapdata/PriorityObjectCollector.h"

PriorityObjectCollector::PriorityObjectCollector(int32_t kindMask, int32_t itemLimit)
    : kindMask_(kindMask), itemLimit_(itemLimit) {}

size_t PriorityObjectCollector::ReservedBytes() const {
    size_t bytes = 0;
    for (const std::vector<ObjectHit>& b : buckets_) bytes += b.capacity() * sizeof(ObjectHit);
    return bytes;
}

void PriorityObjectCollector::ResetCursor() const {
    // With -1 here, ItemAt(0) counts as the next step of a walk and skips empty leading buckets.
    last_ = -1;
    base_ = 0;
    bucket_ = 0;
}

void PriorityObjectCollector::Clear() {
    for (std::vector<ObjectHit>& b : buckets_) b.clear();  // capacity stays
    count_ = 0;
    ResetCursor();
}

int PriorityObjectCollector::Add(const Rect* bounds, int64_t id, int32_t kind) {
    const std::optional<ObjectHit> hit = Admit(kindMask_, bounds, id, kind);
    if (!hit) return 0;
    // Kind 31 goes to bucket 0 and kind 0 to bucket 31; a kind outside 0..31 would index past the
    // array.
    std::vector<ObjectHit>& bucket = buckets_[kBuckets - 1 - kind];
    // A kind's bucket takes its room at its first hit: the kinds a map never
    // shows hold no memory.
    if (bucket.capacity() == 0) bucket.reserve(kReservedPerBucket);
    bucket.push_back(*hit);
    ++count_;
    // A hit may land in a bucket the cursor has already passed; the next lookup
    // then starts afresh instead of reading a stale position.
    ResetCursor();
    return itemLimit_ > 0 && count_ == itemLimit_ ? -1 : 0;
}

// The pointer refers into a bucket's vector, so it holds only until the next Add or Clear.
const ObjectHit* PriorityObjectCollector::ItemAt(int32_t i) const {
    if (i < 0 || i >= count_) return nullptr;
    if (i == last_) return &buckets_[bucket_][static_cast<size_t>(i - base_)];
    if (i == last_ + 1) {
        // The bucket is used up. With 2 hits in bucket 0 and none in bucket 1, index 2 moves base_
        // to 2 and bucket_ to 2. As i is below count_, a filled bucket must follow.
        if (i - base_ == static_cast<int32_t>(buckets_[bucket_].size())) {
            base_ += static_cast<int32_t>(buckets_[bucket_].size());
            ++bucket_;
            while (bucket_ < kBuckets && buckets_[bucket_].empty()) ++bucket_;
        }
        last_ = i;
        return &buckets_[bucket_][static_cast<size_t>(i - base_)];
    }
    // Any other jump adds up bucket sizes from the front and leaves the cursor there, so a walk
    // can continue from i.
    int32_t base = 0;
    for (int32_t b = 0; b < kBuckets; ++b) {
        const int32_t size = static_cast<int32_t>(buckets_[b].size());
        if (i < base + size) {
            bucket_ = b;
            base_ = base;
            last_ = i;
            return &buckets_[b][static_cast<size_t>(i - base)];
        }
        base += size;
    }
    return nullptr;
}

int64_t PriorityObjectCollector::IdAt(int32_t i) const {
    const ObjectHit* hit = ItemAt(i);
    return hit != nullptr ? hit->id : 0;
}

int32_t PriorityObjectCollector::KindAt(int32_t i) const {
    const ObjectHit* hit = ItemAt(i);
    return hit != nullptr ? hit->kind : 0;
}

const Rect* PriorityObjectCollector::BoundsAt(int32_t i) const {
    const ObjectHit* hit = ItemAt(i);
    return hit != nullptr ? &hit->bounds : nullptr;
}
