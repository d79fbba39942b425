// The cheapest path between two nodes of the routing graph: a one-frontier,
// label-setting search from the start that ends when the target leaves the
// queue. Labels live in a LabelTable keyed by node id; the queue may hold a
// node several times (a stale entry is expanded again and only produces
// labels that are then discarded). Edges are priced by a cost function and
// the avoidance penalty table, refused by the vehicle's forbidden classes,
// one-way rules, turn restrictions and, with arc flags on, by masks that do
// not lead towards the target's graph and block. Connector nodes lead at
// no cost to their twins in other blocks and, with level transitions on,
// to the other level. A node limit and a polled stop check end long runs.
//
// Turn bans need more than one label per node: the way round a banned turn
// may come back through the same junction and through the roads before it
// (round a loop, or a turn further on and back). So at a junction where an
// expansion has refused a turn, and at the nodes the search reaches from
// it within kLoopEdges edges, an approach by another edge than the node's
// label keeps an arrival of its own (the node's best approach stays its
// label) and is expanded with the turns that approach allows; a U-turn
// along the approach edge is never kept. When a junction is found to hold
// a ban, the neighbours labelled before are asked again for their way into
// it. Without bans the search is the plain node-labelled one.
//
// Priced by length alone, with no turn bans and no penalty multiplier
// below one, the queue is ordered by a label's cost plus
// a lower bound of what is left to the target: the straight-line distance,
// scaled down and less a few metres for the rounding of node points and
// edge lengths (a road's junctions stand metres apart, so a path is never
// shorter than that). Nodes whose point the decoded blocks do not give
// take a bound of 0. Such a bound may let a node be reached cheaper after
// its expansion; it is then queued and expanded again, so that the target
// still leaves the queue at its cheapest cost, the same as without the
// bound, after fewer expansions.
//
// After a found run, ExtractPath reads the path back as base edge ids with
// overview shortcuts expanded; a start equal to the target gives an empty
// path.
//
// Threads: one owner thread (the route calculation's); the stop check is
// the only link to other threads.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "routing/GraphManager.h"
#include "routing/GraphRecords.h"
#include "routing/LabelTable.h"
#include "routing/ShortcutExpander.h"

class Callback;

// Cost of following an oriented edge; `param` is the cost parameter.
using EdgeCostFunction = uint32_t (*)(const GraphEdge& edge, const void* param);

// length
uint32_t DistanceCost(const GraphEdge& edge, const void* param);
// length * 16 / speed + 1
uint32_t TimeCost(const GraphEdge& edge, const void* param);
// length * 16 * p / speed + (100 - p) * length * 16 / 60 + 1, p = *(const int*)param
uint32_t BlendedCost(const GraphEdge& edge, const void* param);

enum class SearchStatus : int {
    kIdle = 0,
    kRunning = 1,
    kFound = 2,
    kArrivalRefused = 3,  // found, but the arrival edge is refused
    kFailed = 4,
    kStopped = 5,
};

// Why a run failed (status kFailed).
enum class SearchFailure : int {
    kNone = 0,
    kZeroLimit = 1,
    kEndUnreadable = 3,  // the start or target node could not be read
    kLimitExceeded = 4,
    kStartIsolated = 5,  // nothing could be reached from the start
};

class RouteSearch {
public:
    static constexpr int kPenaltyClasses = 4;  // toll, unpaved, third class, ferry

    // `graph` is borrowed and must outlive the search.
    explicit RouteSearch(GraphManager& graph);
    ~RouteSearch();
    RouteSearch(const RouteSearch&) = delete;
    RouteSearch& operator=(const RouteSearch&) = delete;

    // Each setter answers 0 and changes nothing while running, else stores
    // the value and answers 1.
    int SetForbiddenClasses(uint32_t mask);
    int SetTurnRestrictions(bool on);
    int SetLevelTransitions(bool on);
    int SetKeepShortcuts(bool on);
    int SetArcFlags(bool on);
    // Classes whose multiplier and addend apply (bit c: class c).
    int SetPenaltyMask(uint32_t mask);
    // The multiplier (default 10) and addend (default 0) of class c; 0 for
    // a class outside 0..3.
    int SetPenalty(int c, uint32_t multiplier, uint32_t addend);
    // Accepted (1) only while idle and with a function.
    int SetCostFunction(EdgeCostFunction function, const void* param);
    // 0 while running; else 1 when the graph selected flag set n (-1: none).
    int SelectFlagSet(int n);
    // The largest number of labelled nodes; 0 refuses every run.
    void SetLimit(uint32_t n) { limit_ = n; }
    uint32_t Limit() const { return limit_; }
    uint32_t ForbiddenClasses() const { return forbidden_; }
    // Polled once per expansion (with the block cache's lock held);
    // non-zero stops the run. Borrowed.
    void SetStopCheck(Callback* check) { stopCheck_ = check; }

    // Searches from `start` to `target`; `startEdge` becomes the start's via
    // edge, `arrivalEdge` (0: any) the edge by which the target must be
    // entered. Leaves Status, Failure and BestCost.
    void Run(uint32_t start, uint32_t target, uint32_t startEdge, uint32_t arrivalEdge);

    // Appends the path's base edge ids, start to target. 0, or 3 when the
    // labels do not lead back to the start or an expansion fails (what was
    // appended stays). With `clear` the search state is released whatever
    // the result.
    int ExtractPath(std::vector<uint32_t>& out, bool clear);
    // Appends the via edges of the labels from the target back to the start,
    // unexpanded and target first (transitions, which have none, are left
    // out). 0 or 3.
    int ExtractRawPath(std::vector<uint32_t>& out);
    // Empties labels and queue; the status becomes idle.
    void Clear();

    SearchStatus Status() const { return status_; }
    SearchFailure Failure() const { return failure_; }
    uint32_t BestCost() const { return bestCost_; }
    // Nodes labelled by the last run.
    uint32_t LabelledNodes() const { return labels_.Size(); }
    // The labels of the last run, as the table that holds them.
    const LabelTable& Labels() const { return labels_; }
    // Queue entries expanded by the last run.
    uint64_t Expansions() const { return expansions_; }

    // The cost of following the oriented edge under the penalty table.
    // (Here, so that the search's loop inlines it; the length alone is
    // asked for so often that it is not called for.)
    uint32_t EdgeCost(const GraphEdge& edge) const {
        return Penalised(edge.flags, edge.kind,
                         cost_ == &DistanceCost ? edge.length : cost_(edge, costParam_));
    }

private:
    // A queue entry's node, or an arrival's number with kArrivalKey set.
    struct QueueEntry {
        int32_t node;
        uint32_t cost;       // the order: the label's cost plus the bound's
        uint32_t labelCost;  // the label's cost when queued
        uint32_t run;        // where the node's record lies, as the graph gave it; 0: unknown
    };
    // An approach of a junction with a ban other than its label's.
    struct KeptArrival {
        uint32_t node;
        SearchLabel label;
        uint8_t loopEdges;  // how many edges on from a ban arrivals are still kept
    };
    static constexpr uint8_t kLoopEdges = 16;
    enum class Step { kExhausted, kFound, kArrivalRefused, kGoOn };

    bool Running() const { return status_ == SearchStatus::kRunning; }
    void RebuildPenalties();
    // One step: the next queue entry expanded, under the caller's hold of
    // the block cache's lock.
    Step DoStep(const GraphManager::Hold& hold);
    // Leaves the status of a run that ended with `step`.
    void Finish(Step step);
    Step Arrival(uint32_t node);
    // The edge's cost under the penalty table, from the cost function's.
    uint32_t Penalised(uint32_t flags, uint32_t kind, uint32_t cost) const {
        const uint32_t i = ((flags >> 3) & 7) | (kind == 1 ? 8 : 0);
        return add_[i] + mult_[i] * cost;
    }
    inline bool AccessAllowed(const GraphEdge& edge);
    inline bool Allowed(uint32_t classMask, uint32_t flags, const ArcFlagMasks& masks,
                        uint32_t id);
    bool TurnAllowed(uint32_t edgeId);
    // Expands the node from its run in the block's decoded copy, reading
    // the edges in place; false, having changed nothing, where they must be
    // copied (no decoded run, no edges, or a turn ban to check).
    bool ExpandInPlace(const GraphManager::Hold& hold, uint32_t n, uint32_t cost, uint32_t back);
    // `place`: where the node lies (its run and point), null when unknown.
    void Relax(uint32_t node, uint32_t cost, const GraphFarNode* place = nullptr);
    // The lower bound of the cost from a point to the target; 0 unbounded.
    uint32_t BoundAt(int32_t x, int32_t y) const {
        if (boundY_ == 0) return 0;
        const float dx = static_cast<float>(x - targetX_) * boundX_;
        const float dy = static_cast<float>(y - targetY_) * boundY_;
        const float d = std::sqrt(dx * dx + dy * dy) - kBoundSlack;
        return d <= 0 ? 0 : d >= 4e9f ? 4000000000u : static_cast<uint32_t>(d);
    }
    void SetUpBound(const GraphNode& start, const GraphNode& target);
    void KeepArrival(uint32_t node, const SearchLabel& label);
    void MarkNearBan(uint32_t node);
    uint8_t LoopEdgesOf(uint32_t node) const;
    // Relaxes the far nodes of the first `count` edges in edges_ from the
    // current node (only the edge towards `only` when it is not 0).
    void RelaxEdges(int count, uint32_t cost, uint32_t back, uint32_t only);
    Step ExpandArrival(uint32_t index, uint32_t cost);
    // `cost`: the junction's own, which labels that left the queue undercut.
    void AskNeighbours(uint32_t node, uint32_t cost);
    // The label of a node id or an arrival key; false when there is none.
    bool LabelOf(uint32_t key, SearchLabel& out) const;
    uint32_t NodeOf(uint32_t key) const;
    void SetCurrent(uint32_t key, uint32_t node, uint32_t cost, uint32_t via);
    void Transitions(const GraphNode& node);
    void ClearFrontier();

    GraphManager& graph_;
    ShortcutExpander expander_;
    uint32_t forbidden_ = 1;
    SearchStatus status_ = SearchStatus::kIdle;
    SearchFailure failure_ = SearchFailure::kNone;
    uint32_t start_ = 0;
    uint32_t target_ = 0;
    uint32_t arrivalEdge_ = 0;
    uint32_t bestCost_ = 0;
    EdgeCostFunction cost_ = &TimeCost;
    const void* costParam_ = nullptr;
    bool turnRestrictions_ = true;
    bool levelTransitions_ = false;
    bool arcFlags_ = true;
    bool keepShortcuts_ = false;
    uint32_t multiplier_[kPenaltyClasses] = {10, 10, 10, 10};
    uint32_t addend_[kPenaltyClasses] = {0, 0, 0, 0};
    uint32_t penaltyMask_ = 0;
    uint32_t mult_[16] = {};
    uint32_t add_[16] = {};
    Callback* stopCheck_ = nullptr;
    uint32_t limit_ = 0;

    // The frontier. current_ is the key new labels name as predecessor:
    // the expanded node, or an arrival key.
    uint32_t current_ = 0;
    uint32_t currentNode_ = 0;
    uint32_t currentVia_ = 0;  // the edge by which the expanded node was entered
    bool turnRefused_ = false;
    uint8_t currentLoopEdges_ = 0;  // 0: the expanded label keeps no arrivals
    uint32_t currentEdge_ = 0;
    uint32_t currentCost_ = 0;
    uint32_t currentGraph_ = 0;
    uint32_t currentBlock_ = 0;
    bool currentOverview_ = false;
    LabelTable labels_;
    std::vector<QueueEntry> queue_;  // a four-ary heap, kept between runs
    std::vector<KeptArrival> arrivals_;
    std::unordered_map<uint64_t, uint32_t> arrivalIndex_;  // node << 32 | via edge -> number
    std::unordered_set<uint32_t> banNodes_;                // junctions where a turn was refused
    std::unordered_map<uint32_t, uint8_t> nearBan_;        // node labels that keep arrivals
    uint64_t expansions_ = 0;
    // A cost sum of this run went past 2^32, so that a label may cost less
    // than the one it was made from.
    bool sumsWrapped_ = false;
    std::vector<GraphRestriction> restrictions_;
    // The expanded node and its edges: filled by every expansion, kept here
    // so that no expansion pays for clearing them first.
    GraphNode node_;
    GraphEdge edges_[kGraphMaxNodeEdges];
    GraphFarNode far_[kGraphMaxNodeEdges] = {};
    // The bound's set-up for this run: metres a map unit east and north,
    // scaled (0: the run is unbounded), and the target's point.
    static constexpr float kBoundSlack = 1.78f;  // metres, scaled as the bound
    float boundX_ = 0;
    float boundY_ = 0;
    int32_t targetX_ = 0;
    int32_t targetY_ = 0;

    uint32_t targetGraph_ = 0;
    uint32_t targetBlock_ = 0;
    uint32_t startGraph_ = 0;
    uint32_t startBlock_ = 0;
    uint64_t targetGraphBit_ = 0;
    uint64_t targetBlockBit_ = 0;
    bool climbInTargetGraph_ = true;  // detailed nodes of the target graph go up
};
