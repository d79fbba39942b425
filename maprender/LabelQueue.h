// The label requests of one frame, merged and ordered for the placer.
// Requests with the same text from the same layer become one candidate with
// an anchor per object; candidates are grouped by layer and, within a
// group, ordered by priority (lower first), then by the order their texts
// were first asked for, so that the same requests place the same labels in
// every run. Groups are visited in the order of their layer objects'
// addresses (the whole pointer value), so the order between layers is fixed
// while the layers live.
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
    int32_t Count() const { return static_cast<int32_t>(byText_.size()); }

    // Iteration over all candidates, group by group, each group in priority
    // order. Next answers null at the end, and before any Begin.
    void Begin();
    LabelCandidate* Next();

private:
    struct ByPriority {
        bool operator()(const LabelCandidate* a, const LabelCandidate* b) const {
            if (a->priority != b->priority) return a->priority < b->priority;
            return a->queueOrder < b->queueOrder;
        }
    };
    using Group = std::set<LabelCandidate*, ByPriority>;
    using TextKey = std::pair<std::string, uintptr_t>;

    std::map<uintptr_t, Group> groups_;
    std::map<TextKey, std::unique_ptr<LabelCandidate>> byText_;
    uint32_t queued_ = 0;
    bool valid_ = false;
    std::map<uintptr_t, Group>::iterator group_;
    Group::iterator member_;
};
