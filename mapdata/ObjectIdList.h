#pragma once

#include <deque>

#include "mapdata/ObjectCollector.h"

// Keeps every hit that passes the kind mask, in arrival order.
class ObjectIdList : public ObjectCollector {
public:
    // kindMask: bit k keeps kind k; -1 keeps every kind 0..31.
    explicit ObjectIdList(int32_t kindMask = -1) : kindMask_(kindMask) {}

    void Clear() override { hits_.clear(); }
    int32_t Count() const override { return static_cast<int32_t>(hits_.size()); }
    int64_t IdAt(int32_t i) const override { return hits_[static_cast<size_t>(i)].id; }
    int32_t KindAt(int32_t i) const override { return hits_[static_cast<size_t>(i)].kind; }
    const Rect* BoundsAt(int32_t i) const override { return &hits_[static_cast<size_t>(i)].bounds; }
    // Always 0: the list never asks a source to stop.
    int Add(const Rect* bounds, int64_t id, int32_t kind) override;

    int32_t KindMask() const { return kindMask_; }

private:
    int32_t kindMask_;
    std::deque<ObjectHit> hits_;
};
