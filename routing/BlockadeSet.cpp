/*
 * Turns closure changes into a sorted list of blocked edges and into queued work for the graph.
 * Changes enter through ApplyChanges, which spreads them to shortcuts and connectors by way of
 * RegisterEdge. A tested path leaves its blocked edges in crossed_, and CollectNewCrossed turns
 * these into keys that still need a continuation. SetCurrentKey has to come before
 * StoreContinuation, which files its result under current_. The graph's closures change only in
 * ApplyPending and its flag merges only in ApplyMerges.
 */
#include "routing/BlockadeSet.h"

#include <algorithm>
#include <cassert>

#include "routing/ConnectorEdges.h"
#include "routing/ShortcutExpander.h"

namespace {

bool EdgeLess(const RoadKey& a, const RoadKey& b) { return a.edge < b.edge; }

// Needs keys sorted by edge. The search stops at the first key not below the edge, which may
// belong to a larger one, hence the equality test.
bool HoldsEdge(const std::vector<RoadKey>& keys, uint32_t edge) {
    const auto it = std::lower_bound(keys.begin(), keys.end(), RoadKey{edge, 0}, EdgeLess);
    return it != keys.end() && it->edge == edge;
}

}  // namespace

void BlockadeSet::AssertNoCalculation() const {
    assert(!CalculationRuns() && "the blockade set changed while a calculation runs");
}

void BlockadeSet::InsertSorted(std::vector<RoadKey>& keys, RoadKey key) {
    keys.insert(std::lower_bound(keys.begin(), keys.end(), key, EdgeLess), key);
}

void BlockadeSet::SetCurrentKey(RoadKey key) {
    AssertNoCalculation();
    current_ = key;
    pending_.emplace(key, kClose);
}

void BlockadeSet::ApplyPending() {
    AssertNoCalculation();
    std::vector<GraphManager::ClosureChange> changes;
    changes.reserve(pending_.size());
    for (const auto& [key, operation] : pending_)
        changes.push_back({key.edge, operation == kReopen});
    graph_.ApplyClosures(changes);
    pending_.clear();
}

void BlockadeSet::ApplyMerges() {
    AssertNoCalculation();
    GraphManager::FlagMergeSource source;
    for (const auto& [key, edges] : merges_) source.emplace(key.edge, edges);
    graph_.AddFlagMerges(source);
    merges_.clear();
}

void BlockadeSet::ApplyChanges(const std::map<RoadKey, int>& changes) {
    AssertNoCalculation();
    for (const auto& [key, mode] : changes) {
        if (mode == kAdded) {
            if (!IsProcessed(key)) InsertSorted(blocked_, key);
        } else if (mode == kRemoved) {
            Reopen(key);
        }
    }
    // The keys themselves are settled first; this second pass treats the edges that stand for
    // them, which are counted because several closed roads can share one.
    ShortcutExpander expander(graph_);
    for (const auto& [key, mode] : changes) {
        std::vector<uint32_t> others;
        expander.FindShortcutsContaining(key.edge, others);
        FindConnectorsUsing(graph_, key.edge, others);
        for (uint32_t edge : others) RegisterEdge(edge, mode);
    }
}

void BlockadeSet::RegisterEdge(uint32_t edge, int mode) {
    AssertNoCalculation();
    // Search and insertion must use this same signed order: 0x80000000 sorts before 0, so an
    // unsigned comparison would miss entries.
    const auto signedLess = [](const EdgeCountEntry& e, uint32_t id) {
        return static_cast<int32_t>(e.edge) < static_cast<int32_t>(id);
    };
    auto it = std::lower_bound(counts_.begin(), counts_.end(), edge, signedLess);
    if (it == counts_.end() || it->edge != edge) {
        if (mode != kAdded) return;
        counts_.insert(it, {edge, 1});
        if (!IsProcessed({edge, 0})) InsertSorted(blocked_, {edge, 0});
        return;
    }
    if (mode == kAdded) {
        // A shortcut over two closed roads stands at 2; reopening one leaves 1 and the shortcut
        // blocked, reopening the other reaches 0 and calls Reopen.
        ++it->count;
    } else if (mode == kRemoved && --it->count == 0) {
        counts_.erase(it);
        Reopen({edge, 0});
    }
}

void BlockadeSet::Reopen(RoadKey key) {
    AssertNoCalculation();
    const auto it = std::lower_bound(blocked_.begin(), blocked_.end(), key, EdgeLess);
    if (it != blocked_.end() && it->edge == key.edge) blocked_.erase(it);
    pending_.emplace(key, kReopen);
    merges_.erase(key);
}

bool BlockadeSet::PathCrossesBlockade(const std::vector<uint32_t>& path) {
    bool crossed = false;
    for (uint32_t edge : path) {
        if (!HoldsEdge(blocked_, edge)) continue;
        crossed_.push_back(edge);
        crossed = true;
    }
    return crossed;
}

int BlockadeSet::CollectNewCrossed(std::vector<RoadKey>& out) {
    AssertNoCalculation();
    if (crossed_.empty()) return 0;
    for (uint32_t edge : crossed_) {
        const RoadKey key{edge, 0};
        if (IsProcessed(key)) {
            // This edge already has a continuation, so it only needs closing again; out may
            // therefore stay empty although the answer is 1.
            pending_.emplace(key, kClose);
        } else {
            out.push_back(key);
        }
    }
    crossed_.clear();
    return 1;
}

void BlockadeSet::StoreContinuation(bool found, const EdgeSelectors& edges) {
    AssertNoCalculation();
    // emplace keeps the edges of an earlier result for the same key if ApplyMerges has not yet
    // taken them.
    merges_.emplace(current_, edges);
    InsertSorted(found ? found_ : notFound_, current_);
    const auto it = std::lower_bound(blocked_.begin(), blocked_.end(), current_, EdgeLess);
    if (it != blocked_.end() && it->edge == current_.edge) blocked_.erase(it);
}

bool BlockadeSet::IsProcessed(RoadKey key) const {
    return HoldsEdge(found_, key.edge) || HoldsEdge(notFound_, key.edge);
}

bool BlockadeSet::IsBlocked(uint32_t edge) const { return HoldsEdge(blocked_, edge); }

int BlockadeSet::EdgeCount(uint32_t edge) const {
    // A plain scan, so it does not depend on the signed order.
    for (const EdgeCountEntry& e : counts_)
        if (e.edge == edge) return e.count;
    return 0;
}

std::vector<uint32_t> BlockadeSet::TakeCrossed() {
    std::vector<uint32_t> taken;
    taken.swap(crossed_);
    return taken;
}
