#include "maprender/LabelQueue.h"

#include "mapdata/Geometry.h"

void LabelQueue::Add(const LabelRequest& request) {
    if (!request.geometry || request.geometry->Kind() == kGeometryMultiPolyline) return;
    LabelAnchor anchor;
    if (!LabelSegmentOf(*request.geometry, anchor.screen)) return;
    anchor.objectId = request.objectId;
    anchor.priority = request.priority;
    anchor.textWidth = request.textWidth;
    anchor.textHeight = request.textHeight;
    anchor.textDescent = request.textDescent;
    anchor.style = request.style;
    anchor.world = request.world;

    valid_ = false;
    const uintptr_t layerKey = reinterpret_cast<uintptr_t>(request.layer);
    auto [slot, inserted] = byText_.try_emplace(TextKey(request.text, layerKey));
    if (inserted) {
        slot->second = std::make_unique<LabelCandidate>();
        LabelCandidate& c = *slot->second;
        c.anchors.insert(anchor);
        c.priority = request.priority;
        c.queueOrder = queued_++;
        c.text = request.text;
        c.layerInfo = request.layerInfo;
        c.layer = request.layer;
        c.coordinateSystem = request.coordinateSystem;
        c.composite = request.composite;
        c.partStyles = request.partStyles;
        c.styleGroup = request.styleGroup;
        c.labelId = request.labelId;
        c.iconSource = request.iconSource;
        groups_[layerKey].insert(&c);
        return;
    }
    LabelCandidate* c = slot->second.get();
    c->anchors.insert(anchor);
    if (request.priority < c->priority) {
        // The group is ordered by priority: take the candidate out before
        // its key changes.
        Group& group = groups_[layerKey];
        group.erase(c);
        c->priority = request.priority;
        group.insert(c);
    }
}

void LabelQueue::Clear() {
    groups_.clear();
    byText_.clear();
    queued_ = 0;
    valid_ = false;
}

void LabelQueue::Begin() {
    group_ = groups_.begin();
    valid_ = true;
    if (group_ != groups_.end()) member_ = group_->second.begin();
}

LabelCandidate* LabelQueue::Next() {
    if (!valid_) return nullptr;
    while (group_ != groups_.end()) {
        if (member_ != group_->second.end()) return *member_++;
        if (++group_ != groups_.end()) member_ = group_->second.begin();
    }
    return nullptr;
}
