// The label requests of one frame, merged and ordered for the placer.
// Requests with the same text from the same layer become one candidate with
// an anchor per object; candidates are grouped by layer and, within a
// group, ordered by priority (lower first), then by the order their texts
// were first asked for, so that the same requests place the same labels in
// every run. Groups are visited in the order of their layers among the
// map's layers (LabelRequest::layerOrder), then of their layer objects'
// addresses: where the layers happen to lie in memory never decides which
// layer's names come first. A view over many places may spread the candidates
// over the screen (SetSpread).
//
// The queue owns its candidates: pointers from Next stay valid until Clear.
// Emptied at the start of every frame. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "maprender/LabelCandidate.h"

class LabelQueue {
public:
    LabelQueue() = default;
    LabelQueue(const LabelQueue&) = delete;
    LabelQueue& operator=(const LabelQueue&) = delete;

    // Queues the request's object as an anchor of the candidate of its text
    // and layer (made when new). Ignored: no geometry, a multi-polyline, a
    // segment too short for a label (LabelSegmentOf), or an anchor equal in
    // priority and object id to one the candidate has. A lower priority
    // than the candidate's moves the candidate forward in its group. Ends an iteration in
    // progress (Next answers null until Begin).
    void Add(const LabelRequest& request);
    // Deletes every candidate.
    void Clear();
    // Spreads the texts over the screen of `width` x `height` pixels, cut
    // into kSpreadCells x kSpreadCells cells by the middle of a text's first
    // anchor: within a priority a candidate comes after those that were
    // first in their cells, so that a limited number of labels lies all over
    // the screen, not where the map's objects happen to be read first. Once
    // the queue holds `room` texts, a new one is taken only while its cell
    // holds fewer than `perCell` or when it comes before them all in
    // priority (the caller bounds the whole). Off with a width of 0 (the
    // default); Clear keeps it.
    void SetSpread(int32_t width, int32_t height, int32_t room, int32_t perCell);
    static constexpr int32_t kSpreadCells = 4;
    int32_t Count() const { return static_cast<int32_t>(byText_.size()); }

    // Iteration over all candidates, group by group, each group in priority
    // order. Next answers null at the end, and before any Begin.
    void Begin();
    LabelCandidate* Next();

private:
    struct ByPriority {
        bool operator()(const LabelCandidate* a, const LabelCandidate* b) const {
            if (a->priority != b->priority) return a->priority < b->priority;
            if (a->cellOrder != b->cellOrder) return a->cellOrder < b->cellOrder;
            return a->queueOrder < b->queueOrder;
        }
    };
    using Group = std::set<LabelCandidate*, ByPriority>;
    using TextKey = std::pair<std::string, uintptr_t>;
    using GroupKey = std::pair<int32_t, uintptr_t>;

    std::map<GroupKey, Group> groups_;
    std::map<TextKey, std::unique_ptr<LabelCandidate>> byText_;
    uint32_t queued_ = 0;
    int32_t spreadWidth_ = 0, spreadHeight_ = 0, room_ = 0, perCell_ = 0;
    uint32_t cellCounts_[kSpreadCells * kSpreadCells] = {};
    int32_t cellWorst_[kSpreadCells * kSpreadCells] = {};  // highest priority number taken
    bool valid_ = false;
    std::map<GroupKey, Group>::iterator group_;
    Group::iterator member_;
};
