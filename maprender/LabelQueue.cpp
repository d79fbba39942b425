/*
 * Merges a frame's label requests into candidates and hands them out in placing order. Add files
 * each candidate twice: byText_ owns it and finds it again by text and layer, while groups_ holds
 * bare pointers, sorted for Begin and Next to walk. With a spread set, Add also counts the texts
 * first seen in each screen cell, which both orders them and limits how many are taken.
 */
#include "maprender/LabelQueue.h"

#include <algorithm>
#include <iterator>

#include "mapdata/Geometry.h"

void LabelQueue::Add(const LabelRequest& request) {
    if (!request.geometry || request.geometry->Kind() == kGeometryMultiPolyline) return;
    LabelAnchor anchor;
    if (!LabelSegmentOf(*request.geometry, anchor.screen)) return;
    anchor.objectId = request.objectId;
    anchor.part = request.part;
    anchor.priority = request.priority;
    anchor.textWidth = request.textWidth;
    anchor.textHeight = request.textHeight;
    anchor.textDescent = request.textDescent;
    anchor.belowIcon = request.belowIcon;
    anchor.style = request.style;
    anchor.world = request.world;

    valid_ = false;
    const uintptr_t layerKey = reinterpret_cast<uintptr_t>(request.layer);
    const TextKey key(request.text, layerKey);
    const GroupKey groupKey(request.layerOrder, layerKey);
    uint32_t* cell = nullptr;
    // Only a text not yet queued counts against a cell; a further anchor of a known text skips the
    // limit.
    if (spreadWidth_ > 0 && byText_.count(key) == 0) {
        const auto at = [](int32_t middle, int32_t size) {
            // On a screen 800 wide a middle of 500 gives 500 * 4 / 800 = 2, the third column; the
            // clamp puts middles off the screen into the edge cells.
            return std::clamp(middle * kSpreadCells / size, 0, kSpreadCells - 1);
        };
        const int32_t index =
            at((anchor.screen.x0 + anchor.screen.x1) / 2, spreadWidth_) * kSpreadCells +
            at((anchor.screen.y0 + anchor.screen.y1) / 2, spreadHeight_);
        cell = &cellCounts_[index];
        // Past the room, a cell still takes its share, and a text more
        // important than any it holds.
        int32_t& worst = cellWorst_[index];
        if (Count() >= room_ && *cell >= static_cast<uint32_t>(perCell_) &&
            request.priority >= worst) {
            return;
        }
        // The first text sets the mark outright, since the cleared 0 is no priority taken. After
        // priorities 3 and 7 the mark is 7, so a full cell still takes a 6 but not another 7.
        worst = *cell == 0 ? request.priority : std::max(worst, request.priority);
    }
    auto [slot, inserted] = byText_.try_emplace(key);
    if (inserted) {
        slot->second = std::make_unique<LabelCandidate>();
        LabelCandidate& c = *slot->second;
        c.anchors.insert(anchor);
        c.priority = request.priority;
        c.queueOrder = queued_++;
        c.cellOrder = cell != nullptr ? (*cell)++ : 0;
        c.text = request.text;
        c.layerInfo = request.layerInfo;
        c.layer = request.layer;
        c.coordinateSystem = request.coordinateSystem;
        c.composite = request.composite;
        c.partStyles = request.partStyles;
        c.styleGroup = request.styleGroup;
        c.labelId = request.labelId;
        c.iconSource = request.iconSource;
        // The set sorts on insertion, so priority, cellOrder and queueOrder must be final by now.
        groups_[groupKey].insert(&c);
        return;
    }
    LabelCandidate* c = slot->second.get();
    c->anchors.insert(anchor);
    if (request.priority < c->priority) {
        // The group is ordered by priority: take the candidate out before
        // its key changes.
        Group& group = groups_[groupKey];
        group.erase(c);
        c->priority = request.priority;
        group.insert(c);
    }
}

void LabelQueue::Clear() {
    groups_.clear();
    byText_.clear();
    queued_ = 0;
    std::fill(std::begin(cellCounts_), std::end(cellCounts_), 0);
    std::fill(std::begin(cellWorst_), std::end(cellWorst_), 0);
    valid_ = false;
}

void LabelQueue::SetSpread(int32_t width, int32_t height, int32_t room, int32_t perCell) {
    // A height of 0 or less also turns spreading off, so that Add's test of the width guards both
    // divisions.
    spreadWidth_ = height > 0 ? width : 0;
    spreadHeight_ = height;
    room_ = room;
    perCell_ = perCell;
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
