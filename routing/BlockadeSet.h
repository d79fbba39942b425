// The bookkeeping of road closures between the navigation controller and
// the routing graph: which roads are closed now (with a count per graph
// edge, since closures overlap), which changes still have to reach the
// graph's edge closures, which closures already had a continuation
// calculated (a way around found or not), the edge lists that finished
// continuations collected for the graph's flag merges, and the closed edges
// that a tested path crossed.
//
// Keys: the maps order {edge, second} by edge then second, unsigned; the
// sorted vectors compare the edge id alone. A pending change is never
// overwritten: the first operation queued for a key stays until
// ApplyPending. Nothing is reported; unknown modes are ignored.
//
// Threads: changed on the UI thread only while no calculation runs (and by
// the calls that start one); read by the calculation's thread through
// PathCrossesBlockade while it runs. There is no lock: the order is the
// guard, and a calculation marks its run with a CalculationScope so that a
// debug build stops at any change made meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "routing/GraphManager.h"

struct RoadKey {
    uint32_t edge = 0;
    uint32_t second = 0;  // 0 for blockades

    friend bool operator<(const RoadKey& a, const RoadKey& b) {
        return a.edge != b.edge ? a.edge < b.edge : a.second < b.second;
    }
    friend bool operator==(const RoadKey& a, const RoadKey& b) {
        return a.edge == b.edge && a.second == b.second;
    }
};

class BlockadeSet {
public:
    static constexpr int kClose = 0;
    static constexpr int kReopen = 1;
    static constexpr int kAdded = 0;
    static constexpr int kRemoved = 1;

    using EdgeSelectors = std::map<uint32_t, uint8_t>;  // edge -> direction bits

    // `graph` is borrowed and must outlive the set.
    explicit BlockadeSet(GraphManager& graph) : graph_(graph) {}
    BlockadeSet(const BlockadeSet&) = delete;
    BlockadeSet& operator=(const BlockadeSet&) = delete;

    // Marks a running calculation for as long as it lives.
    class CalculationScope {
    public:
        explicit CalculationScope(BlockadeSet& set) : set_(set) { ++set_.calculations_; }
        ~CalculationScope() { --set_.calculations_; }
        CalculationScope(const CalculationScope&) = delete;
        CalculationScope& operator=(const CalculationScope&) = delete;

    private:
        BlockadeSet& set_;
    };

    // The continuation about to be calculated; queues its closing.
    void SetCurrentKey(RoadKey key);
    // Hands the pending changes to the graph's edge closures and empties them.
    void ApplyPending();
    // Hands the collected edges to the graph's flag merges and empties them.
    void ApplyMerges();
    // The controller's closure changes, key -> kAdded or kRemoved: added
    // keys not yet processed become blocked, removed ones are reopened; then
    // every overview shortcut containing the key's edge and every connector
    // edge standing for it is counted up or down as well.
    void ApplyChanges(const std::map<RoadKey, int>& changes);
    // Counts a closure of the edge up (kAdded) or down (kRemoved); the
    // first count blocks it, the last reopens it.
    void RegisterEdge(uint32_t edge, int mode);
    // Out of blocked (one entry), a reopen queued, its merges dropped.
    void Reopen(RoadKey key);
    // Every edge of the path that is blocked (repeats included) is noted as
    // crossed; true when at least one was.
    bool PathCrossesBlockade(const std::vector<uint32_t>& path);
    // 0 when nothing was crossed (out untouched); else appends the crossed
    // keys not yet processed, queues a close for those that were, forgets
    // the crossed edges and answers 1.
    int CollectNewCrossed(std::vector<RoadKey>& out);
    // The current continuation ended: its edges kept for the merges, its
    // key filed as found or not found and taken out of blocked.
    void StoreContinuation(bool found, const EdgeSelectors& edges);

    // Views for the controller and tests.
    GraphManager& Graph() const { return graph_; }
    bool IsProcessed(RoadKey key) const;
    bool IsBlocked(uint32_t edge) const;
    int EdgeCount(uint32_t edge) const;  // 0 when not counted
    const std::map<RoadKey, int>& Pending() const { return pending_; }
    const std::vector<RoadKey>& Blocked() const { return blocked_; }
    const std::map<RoadKey, EdgeSelectors>& Merges() const { return merges_; }
    const std::vector<uint32_t>& Crossed() const { return crossed_; }
    // Whether a calculation holds a CalculationScope on the set.
    bool CalculationRuns() const { return calculations_.load() != 0; }
    // The crossed edges, taken (the list is left empty).
    std::vector<uint32_t> TakeCrossed();

private:
    struct EdgeCountEntry {
        uint32_t edge;
        int32_t count;
    };

    void AssertNoCalculation() const;
    static void InsertSorted(std::vector<RoadKey>& keys, RoadKey key);

    GraphManager& graph_;
    std::map<RoadKey, int> pending_;
    std::vector<RoadKey> blocked_;
    std::vector<RoadKey> found_;
    std::vector<RoadKey> notFound_;
    std::map<RoadKey, EdgeSelectors> merges_;
    RoadKey current_;
    std::vector<EdgeCountEntry> counts_;  // by edge id compared signed
    std::vector<uint32_t> crossed_;
    std::atomic<int> calculations_{0};
};
