#pragma once

#include <vector>

#include "mapdata/ObjectCollector.h"

// Keeps hits in 32 buckets by kind and hands them back kind 31 first, kind 0
// last, each kind in arrival order. With an item limit it asks the source to
// stop once that many hits are kept. A sequential walk with ItemAt(0), (1), ...
// costs constant time per step.
class PriorityObjectCollector : public ObjectCollector {
public:
    static constexpr int kBuckets = 32;
    static constexpr size_t kReservedPerBucket = 300;

    // itemLimit 0 or less: no limit.
    PriorityObjectCollector(int32_t kindMask, int32_t itemLimit);

    void Clear() override;
    int32_t Count() const override { return count_; }
    int64_t IdAt(int32_t i) const override;
    int32_t KindAt(int32_t i) const override;
    const Rect* BoundsAt(int32_t i) const override;
    // -1 when this hit brings the count to the limit (the hit is kept), else 0.
    int Add(const Rect* bounds, int64_t id, int32_t kind) override;

    // The i-th hit in iteration order, null outside 0..Count() - 1.
    const ObjectHit* ItemAt(int32_t i) const;

    // The room the buckets hold, in bytes: a bucket takes it at its first
    // hit and keeps it across Clear.
    size_t ReservedBytes() const;

    int32_t KindMask() const { return kindMask_; }
    int32_t ItemLimit() const { return itemLimit_; }

protected:
    // Kinds kept from now on.
    void SetKindMask(int32_t kindMask) { kindMask_ = kindMask; }

private:
    void ResetCursor() const;

    int32_t kindMask_;
    int32_t itemLimit_;
    int32_t count_ = 0;
    // Lookup cursor: the last index answered, the overall index of the first
    // hit of the cursor's bucket, and that bucket.
    mutable int32_t last_ = -1;
    mutable int32_t base_ = 0;
    mutable int32_t bucket_ = 0;
    std::vector<ObjectHit> buckets_[kBuckets];
};
