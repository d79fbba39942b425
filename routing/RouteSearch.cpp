#include "routing/RouteSearch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Callback.h"
#include "routing/GraphManager.h"

namespace {

constexpr uint32_t kPenaltyCap = 1000;
constexpr uint32_t kNoPredecessor = 0xFFFFFFFF;
constexpr int kStepsPerHold = 64;
constexpr uint64_t kOtherGraphsBit = uint64_t{1} << 63;
// Node ids leave the top bit clear; keys with it name kept arrivals.
constexpr uint32_t kArrivalKey = 0x80000000;

bool IsArrivalKey(uint32_t key) { return (key & kArrivalKey) != 0 && key != kNoPredecessor; }

bool IsOverviewId(uint32_t id) { return (id & 0x3F0000) == 0 && (id & 0xFFFF) != 0; }
uint32_t GraphOf(uint32_t id) { return (id >> 22) & 0x1FF; }
uint32_t SearchBlockOf(uint32_t id) { return (id >> 16) & 0x3F; }

// The bound: metres a map unit north (the length's great circle, 10^-5
// degree), scaled down so that the rounding of points and lengths leaves
// it below a road's length, less a junction's rounding of a few metres.
constexpr double kMetresPerUnit = 6372797.560856 * std::numbers::pi / 180 / 100000;
constexpr double kBoundScale = 0.89;

uint64_t Mask64(const uint32_t (&words)[2]) { return uint64_t{words[1]} << 32 | words[0]; }

// The heap's order: the entry that pops later compares lower. Lowest cost
// first; on equal costs the lower node id (signed). A function object, so
// that the heap algorithms inline it.
struct PopsLater {
    bool operator()(const auto& a, const auto& b) const {
        return a.cost != b.cost ? a.cost > b.cost : a.node > b.node;
    }
};

// The queue is a four-ary heap in a vector: half the levels of a binary
// heap to sift through, and the children of an entry side by side. The
// order is total, so it pops the same entries in the same order as any
// other heap.
template <typename Entry>
void QueuePush(std::vector<Entry>& heap, const Entry& e) {
    size_t i = heap.size();
    heap.push_back(e);
    while (i > 0) {
        const size_t parent = (i - 1) / 4;
        if (!PopsLater{}(heap[parent], e)) break;
        heap[i] = heap[parent];
        i = parent;
    }
    heap[i] = e;
}

template <typename Entry>
Entry QueuePop(std::vector<Entry>& heap) {
    const Entry top = heap.front();
    const Entry last = heap.back();
    heap.pop_back();
    const size_t n = heap.size();
    if (n == 0) return top;
    size_t i = 0;
    for (;;) {
        const size_t child = 4 * i + 1;
        if (child >= n) break;
        size_t first = child;
        const size_t end = std::min(child + 4, n);
        for (size_t k = child + 1; k < end; ++k) {
            if (PopsLater{}(heap[first], heap[k])) first = k;
        }
        if (!PopsLater{}(last, heap[first])) break;
        heap[i] = heap[first];
        i = first;
    }
    heap[i] = last;
    return top;
}

uint32_t SpeedOf(const GraphEdge& e) { return e.speed == 0 ? 1 : e.speed; }

uint32_t TimeOf(uint32_t length, uint32_t speed) {
    return static_cast<uint32_t>(uint64_t{length} * 16 / (speed == 0 ? 1 : speed) + 1);
}

}  // namespace

uint32_t DistanceCost(const GraphEdge& edge, const void*) { return edge.length; }

uint32_t TimeCost(const GraphEdge& edge, const void*) { return TimeOf(edge.length, edge.speed); }

uint32_t BlendedCost(const GraphEdge& edge, const void* param) {
    const int64_t p = param == nullptr ? 50 : *static_cast<const int*>(param);
    const int64_t length = edge.length;
    return static_cast<uint32_t>(length * 16 * p / SpeedOf(edge) + (100 - p) * length * 16 / 60 +
                                 1);
}

RouteSearch::RouteSearch(GraphManager& graph) : graph_(graph), expander_(graph) {
    RebuildPenalties();
}

RouteSearch::~RouteSearch() { Clear(); }

int RouteSearch::SetForbiddenClasses(uint32_t mask) {
    if (Running()) return 0;
    forbidden_ = mask;
    return 1;
}

int RouteSearch::SetTurnRestrictions(bool on) {
    if (Running()) return 0;
    turnRestrictions_ = on;
    return 1;
}

int RouteSearch::SetLevelTransitions(bool on) {
    if (Running()) return 0;
    levelTransitions_ = on;
    return 1;
}

int RouteSearch::SetKeepShortcuts(bool on) {
    if (Running()) return 0;
    keepShortcuts_ = on;
    return 1;
}

int RouteSearch::SetArcFlags(bool on) {
    if (Running()) return 0;
    arcFlags_ = on;
    return 1;
}

int RouteSearch::SetPenaltyMask(uint32_t mask) {
    if (Running()) return 0;
    penaltyMask_ = mask & 0xF;
    RebuildPenalties();
    return 1;
}

int RouteSearch::SetPenalty(int c, uint32_t multiplier, uint32_t addend) {
    if (Running() || c < 0 || c >= kPenaltyClasses) return 0;
    multiplier_[c] = multiplier;
    addend_[c] = addend;
    RebuildPenalties();
    return 1;
}

int RouteSearch::SetCostFunction(EdgeCostFunction function, const void* param) {
    if (status_ != SearchStatus::kIdle || function == nullptr) return 0;
    cost_ = function;
    costParam_ = param;
    return 1;
}

int RouteSearch::SelectFlagSet(int n) {
    if (Running()) return 0;
    return graph_.SelectFlagSet(n) == 0 ? 1 : 0;
}

void RouteSearch::RebuildPenalties() {
    for (uint32_t i = 0; i < 16; ++i) {
        uint64_t mult = 1;
        uint64_t add = 0;
        for (int c = 0; c < kPenaltyClasses; ++c) {
            if ((i & penaltyMask_ & (1u << c)) == 0) continue;
            mult = std::min<uint64_t>(mult * multiplier_[c], kPenaltyCap);
            add = std::min<uint64_t>(add + addend_[c], kPenaltyCap);
        }
        mult_[i] = static_cast<uint32_t>(mult);
        add_[i] = static_cast<uint32_t>(add);
    }
}

void RouteSearch::ClearFrontier() {
    labels_.Clear();
    queue_.clear();
    arrivals_.clear();
    arrivalIndex_.clear();
    banNodes_.clear();
    nearBan_.clear();
    currentLoopEdges_ = 0;
    current_ = 0;
    currentNode_ = 0;
    currentVia_ = 0;
    currentEdge_ = 0;
    currentCost_ = 0;
}

void RouteSearch::Clear() {
    ClearFrontier();
    status_ = SearchStatus::kIdle;
}

void RouteSearch::Run(uint32_t start, uint32_t target, uint32_t startEdge, uint32_t arrivalEdge) {
    status_ = SearchStatus::kRunning;
    failure_ = SearchFailure::kNone;
    expansions_ = 0;
    if (limit_ == 0) {
        status_ = SearchStatus::kFailed;
        failure_ = SearchFailure::kZeroLimit;
        return;
    }
    GraphNode node;
    GraphNode startNode;
    if (graph_.GetNode(start, startNode) != 0) {
        status_ = SearchStatus::kFailed;
        failure_ = SearchFailure::kEndUnreadable;
        return;
    }
    startGraph_ = GraphOf(start);
    startBlock_ = IsOverviewId(start) ? startNode.detailBlock : SearchBlockOf(start);
    start_ = start;
    if (graph_.GetNode(target, node) != 0) {
        status_ = SearchStatus::kFailed;
        failure_ = SearchFailure::kEndUnreadable;
        return;
    }
    targetGraph_ = GraphOf(target);
    targetBlock_ = IsOverviewId(target) ? node.detailBlock : SearchBlockOf(target);
    target_ = target;
    arrivalEdge_ = arrivalEdge;
    targetGraphBit_ = targetGraph_ < 64 ? uint64_t{1} << targetGraph_ : 0;
    targetBlockBit_ = targetBlock_ >= 1 ? uint64_t{1} << (targetBlock_ - 1) : 0;
    // With flags, an overview edge leads on only with the target graph's
    // bit. When none of the target graph's has it, a climb there only comes
    // down again at the same junction, which the detailed level reaches at
    // the same cost anyway: such climbs are left out, so that a graph whose
    // shortcuts serve only routes from other graphs costs nothing more.
    climbInTargetGraph_ = !arcFlags_ || IsOverviewId(target) ||
                          (graph_.OverviewFlags(targetGraph_) & targetGraphBit_) != 0;

    SetUpBound(startNode, node);

    ClearFrontier();
    sumsWrapped_ = false;
    queue_.push_back({static_cast<int32_t>(start), 0, 0, 0});
    labels_.Insert(start, {0, kNoPredecessor, startEdge});
    bestCost_ = 0;

    for (;;) {
        // The block cache's lock is held for a batch of steps, not taken
        // and given back for each node: other threads wait at most a batch.
        const GraphManager::Hold hold(graph_);
        for (int batch = 0; batch < kStepsPerHold; ++batch) {
            const Step step = DoStep(hold);
            if (step != Step::kGoOn) return Finish(step);
            if (labels_.Size() > limit_) {
                status_ = SearchStatus::kFailed;
                failure_ = SearchFailure::kLimitExceeded;
                return;
            }
            if (stopCheck_ != nullptr && stopCheck_->Invoke() != 0) {
                status_ = SearchStatus::kStopped;
                return;
            }
        }
    }
}

void RouteSearch::Finish(Step step) {
    if (step == Step::kExhausted) {
        status_ = SearchStatus::kFailed;
        if (labels_.Size() == 1) failure_ = SearchFailure::kStartIsolated;
    } else {
        status_ = step == Step::kFound ? SearchStatus::kFound : SearchStatus::kArrivalRefused;
    }
}

RouteSearch::Step RouteSearch::DoStep(const GraphManager::Hold& hold) {
    if (queue_.empty()) return Step::kExhausted;
    const QueueEntry top = QueuePop(queue_);
    // The next entry is most often the next node expanded: its label and
    // record are fetched while this one is expanded.
    if (!queue_.empty() && !IsArrivalKey(static_cast<uint32_t>(queue_.front().node))) {
        const auto next = static_cast<uint32_t>(queue_.front().node);
        labels_.Prefetch(next);
        graph_.PrefetchNode(hold, next, queue_.front().run);
    }
    const auto n = static_cast<uint32_t>(top.node);
    const uint32_t cost = top.labelCost;
    if (IsArrivalKey(n)) return ExpandArrival(n & ~kArrivalKey, cost);
    // A stale entry (its node was labelled cheaper since) could only make
    // labels that are no better than those made when the node was
    // expanded at its label's cost, so it is passed over.
    const SearchLabel* own = labels_.Find(n);
    if (own != nullptr && static_cast<uint32_t>(own->cost) < cost) return Step::kGoOn;
    const uint32_t back = own != nullptr ? own->predecessor : kNoPredecessor;
    ++expansions_;
    SetCurrent(n, n, cost, own != nullptr ? own->viaEdge : 0);

    if (n == target_) {
        bestCost_ = cost;
        return arrivalEdge_ == 0 ? Step::kFound : Arrival(n);
    }

    if (banNodes_.empty() && ExpandInPlace(hold, n, cost, back)) return Step::kGoOn;
    // An unreadable node, an unreadable edge or a node without edges ends
    // the search.
    const int count = graph_.GetSearchEdges(hold, n, edges_, 1, &node_, far_);
    if (count <= 0) return Step::kExhausted;
    currentBlock_ = currentOverview_ ? node_.detailBlock : SearchBlockOf(n);
    turnRefused_ = false;
    currentLoopEdges_ = banNodes_.empty() ? 0 : LoopEdgesOf(n);
    RelaxEdges(count, cost, back, 0);
    const bool newBan = turnRefused_ && banNodes_.insert(n).second;
    if (newBan) {
        // Once more, so that the labels just made keep arrivals too.
        currentLoopEdges_ = kLoopEdges;
        RelaxEdges(count, cost, back, 0);
    }
    if ((node_.flags & (kNodeBorderTwin | kNodeLevelTwin)) != 0) Transitions(node_);
    if (newBan) AskNeighbours(n, cost);
    return Step::kGoOn;
}

void RouteSearch::SetCurrent(uint32_t key, uint32_t node, uint32_t cost, uint32_t via) {
    current_ = key;
    currentNode_ = node;
    currentCost_ = cost;
    currentVia_ = via;
    currentGraph_ = GraphOf(node);
    currentOverview_ = IsOverviewId(node);
}

void RouteSearch::RelaxEdges(int count, uint32_t cost, uint32_t back, uint32_t only) {
    // The edges that lead on are picked first and their far nodes' labels
    // asked for, so that the label store's cache misses overlap; the
    // relaxations follow in the edges' order. (No relaxation here changes
    // what the checks read: the labels they read cost no more than `cost`.)
    int next[kGraphMaxNodeEdges];
    uint32_t sums[kGraphMaxNodeEdges];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const GraphEdge& e = edges_[i];
        if (only != 0 && e.second != only) continue;
        currentEdge_ = e.id;
        if ((e.flags & kEdgeMissingNode) != 0 || !AccessAllowed(e)) continue;
        const uint32_t sum = cost + EdgeCost(e);
        if (sum < cost) sumsWrapped_ = true;
        // The node this one was labelled from costs no more than this one
        // (while no sum has wrapped), so the way back to it cannot better
        // its label: the label store is not even asked (unless the way back
        // may be kept as an arrival near a junction with a ban).
        if (e.second == back && !sumsWrapped_ && currentLoopEdges_ == 0 &&
            (banNodes_.empty() || banNodes_.count(back) == 0)) {
            continue;
        }
        labels_.Prefetch(e.second);
        next[n] = i;
        sums[n++] = sum;
    }
    for (int k = 0; k < n; ++k) {
        currentEdge_ = edges_[next[k]].id;
        const GraphFarNode& far = far_[next[k]];
        Relax(edges_[next[k]].second, sums[k], far.run != 0 ? &far : nullptr);
    }
}

bool RouteSearch::ExpandInPlace(const GraphManager::Hold& hold, uint32_t n, uint32_t cost,
                                uint32_t back) {
    const DecodedBlockCache::Block* block = nullptr;
    const DecodedBlockCache::Unit* run = graph_.GetDecodedRun(hold, n, block);
    if (run == nullptr) return false;
    const DecodedBlockCache::Head head = run->head;
    const int count = head.count;
    const DecodedBlockCache::Unit* arcs = run + 1;
    if (count == 0) return false;
    if (turnRestrictions_ && !currentOverview_) {
        for (int i = 0; i < count; ++i) {
            if ((arcs[i].arc.flags & kEdgeRestricted) != 0) return false;
        }
    }
    currentBlock_ = currentOverview_ ? head.detailBlock : SearchBlockOf(n);
    turnRefused_ = false;
    currentLoopEdges_ = 0;
    // As RelaxEdges: the edges that lead on first, their far nodes' labels
    // asked for, then the relaxations in the edges' order.
    int next[kGraphMaxNodeEdges];
    uint32_t sums[kGraphMaxNodeEdges];
    int k = 0;
    for (int i = 0; i < count; ++i) {
        const DecodedBlockCache::Arc& a = arcs[i].arc;
        if ((a.flags & kEdgeMissingNode) != 0 ||
            !Allowed(a.classMask, a.flags, block->masks[a.masks], a.id)) {
            continue;
        }
        uint32_t price;
        if (cost_ == &DistanceCost) {
            price = a.length;
        } else if (cost_ == &TimeCost) {
            price = TimeOf(a.length, a.speed);
        } else {
            price = cost_(block->EdgeOf(a), costParam_);
        }
        const uint32_t sum = cost + Penalised(a.flags, a.kind, price);
        if (sum < cost) sumsWrapped_ = true;
        if (a.second == back && !sumsWrapped_) continue;
        labels_.Prefetch(a.second);
        next[k] = i;
        sums[k++] = sum;
    }
    for (int j = 0; j < k; ++j) {
        const DecodedBlockCache::Arc& a = arcs[next[j]].arc;
        currentEdge_ = a.id;
        const GraphFarNode far{a.farRun, a.farX, a.farY};
        Relax(a.second, sums[j], a.farRun != 0 ? &far : nullptr);
    }
    if ((head.flags & (kNodeBorderTwin | kNodeLevelTwin)) != 0) {
        node_.flags = head.flags;
        node_.x = head.x;
        node_.y = head.y;
        node_.detailBlock = head.detailBlock;
        Transitions(node_);
    }
    return true;
}

// A kept arrival leaves the queue: its junction is expanded with the turns
// this approach allows. Passed over when stale, or when the node's own
// label came by the same edge at no higher cost.
RouteSearch::Step RouteSearch::ExpandArrival(uint32_t index, uint32_t cost) {
    const KeptArrival a = arrivals_[index];
    if (static_cast<uint32_t>(a.label.cost) < cost) return Step::kGoOn;
    const SearchLabel* own = labels_.Find(a.node);
    if (own != nullptr && own->viaEdge == a.label.viaEdge &&
        static_cast<uint32_t>(own->cost) <= cost) {
        return Step::kGoOn;
    }
    ++expansions_;
    SetCurrent(kArrivalKey | index, a.node, cost, a.label.viaEdge);
    currentLoopEdges_ = banNodes_.count(a.node) != 0 ? kLoopEdges : a.loopEdges;
    const int count = graph_.GetSearchEdges(a.node, edges_, 1, &node_, far_);
    if (count <= 0) return Step::kGoOn;
    currentBlock_ = currentOverview_ ? node_.detailBlock : SearchBlockOf(a.node);
    RelaxEdges(count, cost, a.label.predecessor, 0);
    if ((node_.flags & (kNodeBorderTwin | kNodeLevelTwin)) != 0) Transitions(node_);
    return Step::kGoOn;
}

// A junction has just shown a ban: the approaches from neighbours expanded
// before were dropped against its label, so each labelled neighbour relaxes
// its edges into the junction again, now kept as arrivals.
void RouteSearch::AskNeighbours(uint32_t node, uint32_t cost) {
    GraphEdge around[kGraphMaxNodeEdges];
    const int count = graph_.GetSearchEdges(node, around, 1);
    for (int i = 0; i < count; ++i) {
        const uint32_t u = around[i].second;
        bool asked = false;
        for (int k = 0; k < i; ++k) asked = asked || around[k].second == u;
        const SearchLabel* at = labels_.Find(u);
        if (asked || u == 0 || at == nullptr) continue;
        const SearchLabel label = *at;
        // Only labels that left the queue already are final; the others
        // will still relax the junction themselves.
        if (static_cast<uint32_t>(label.cost) >= cost) continue;
        SetCurrent(u, u, static_cast<uint32_t>(label.cost), label.viaEdge);
        currentLoopEdges_ = LoopEdgesOf(u);
        const int n = graph_.GetSearchEdges(u, edges_, 1, &node_, far_);
        if (n <= 0) continue;
        currentBlock_ = currentOverview_ ? node_.detailBlock : SearchBlockOf(u);
        RelaxEdges(n, currentCost_, label.predecessor, node);
    }
}

bool RouteSearch::LabelOf(uint32_t key, SearchLabel& out) const {
    if (IsArrivalKey(key)) {
        const uint32_t index = key & ~kArrivalKey;
        if (index >= arrivals_.size()) return false;
        out = arrivals_[index].label;
        return true;
    }
    const SearchLabel* at = labels_.Find(key);
    if (at == nullptr) return false;
    out = *at;
    return true;
}

uint8_t RouteSearch::LoopEdgesOf(uint32_t node) const {
    if (banNodes_.count(node) != 0) return kLoopEdges;
    const auto it = nearBan_.find(node);
    return it == nearBan_.end() ? 0 : it->second;
}

// The node's label was just made from the current expansion: it keeps
// arrivals while the expansion was near enough to a ban.
void RouteSearch::MarkNearBan(uint32_t node) {
    if (currentLoopEdges_ > 1) {
        nearBan_[node] = static_cast<uint8_t>(currentLoopEdges_ - 1);
    } else if (!nearBan_.empty()) {
        nearBan_.erase(node);
    }
}

uint32_t RouteSearch::NodeOf(uint32_t key) const {
    if (!IsArrivalKey(key)) return key;
    const uint32_t index = key & ~kArrivalKey;
    return index < arrivals_.size() ? arrivals_[index].node : 0;
}

// The target left the queue while an arrival edge is asked for: found when
// it was entered by that edge; else the run goes on unless the edge leaves
// the target (found when blocked, refused when not allowed).
RouteSearch::Step RouteSearch::Arrival(uint32_t node) {
    const SearchLabel* label = labels_.Find(node);
    if (label != nullptr && label->viaEdge == arrivalEdge_) return Step::kFound;
    const int count = graph_.GetSearchEdges(node, edges_, 1);
    currentEdge_ = arrivalEdge_;
    const GraphEdge* arrival = nullptr;
    for (int i = 0; i < count; ++i) {
        if (edges_[i].id == arrivalEdge_) arrival = &edges_[i];
    }
    if (arrival == nullptr) return Step::kGoOn;
    if (graph_.IsEdgeBlocked(arrivalEdge_) == 1) return Step::kFound;
    return AccessAllowed(*arrival) ? Step::kFound : Step::kArrivalRefused;
}

inline bool RouteSearch::Allowed(uint32_t classMask, uint32_t flags, const ArcFlagMasks& masks,
                                 uint32_t id) {
    if ((classMask & forbidden_) != 0) return false;
    if (forbidden_ != 8 && (flags & kEdgeReversed) != 0) return false;
    const uint64_t forward = Mask64(masks.forward);
    if (currentOverview_) return !arcFlags_ || (forward & targetGraphBit_) != 0;
    if (turnRestrictions_ && (flags & kEdgeRestricted) != 0 && !TurnAllowed(id)) return false;
    if (!arcFlags_) return true;
    if (currentGraph_ != targetGraph_) return (forward & kOtherGraphsBit) != 0;
    return (forward & targetBlockBit_) != 0;
}

inline bool RouteSearch::AccessAllowed(const GraphEdge& e) {
    return Allowed(e.classMask, e.flags, e.masks, e.id);
}

bool RouteSearch::TurnAllowed(uint32_t edgeId) {
    const int count = graph_.GetEdgeRestrictions(edgeId, restrictions_);
    if (count < 0) return false;
    if (count == 0) return true;
    SearchLabel here;
    if (!LabelOf(current_, here)) return true;
    for (const GraphRestriction& r : restrictions_) {
        const uint32_t from = r.ids[1];
        const uint32_t via = r.ids[3];
        if (via == 0) {
            if (here.viaEdge != from) continue;
            turnRefused_ = true;
            return false;
        }
        if (here.viaEdge != via) continue;
        SearchLabel before;
        if (LabelOf(here.predecessor, before) && before.viaEdge == from) {
            turnRefused_ = true;
            return false;
        }
    }
    return true;
}

void RouteSearch::SetUpBound(const GraphNode& start, const GraphNode& target) {
    boundX_ = 0;
    boundY_ = 0;
    if (cost_ != &DistanceCost || turnRestrictions_) return;
    for (const uint32_t m : mult_) {
        if (m == 0) return;
    }
    // East-west, a unit is shortest at the latitude farthest from the
    // equator; a degree beyond the ends' covers a route that swings out.
    const double farthest = std::max(std::abs(static_cast<double>(start.y)),
                                     std::abs(static_cast<double>(target.y)));
    const double degrees = std::min(89.0, farthest / 100000 + 1);
    static_assert(kBoundSlack == static_cast<float>(kBoundScale * 2));
    boundY_ = static_cast<float>(kMetresPerUnit * kBoundScale);
    boundX_ = static_cast<float>(kMetresPerUnit * kBoundScale *
                                 std::cos(degrees * std::numbers::pi / 180));
    targetX_ = target.x;
    targetY_ = target.y;
}

void RouteSearch::Relax(uint32_t node, uint32_t cost, const GraphFarNode* place) {
    const SearchLabel label{static_cast<int32_t>(cost), current_, currentEdge_};
    const LabelTable::InsertResult at = labels_.Insert(node, label);
    if (!at.inserted) {
        SearchLabel& old = *at.value;
        // Near a junction with a ban another approach is kept, not dropped:
        // the turns it allows may be the only way on.
        // (A move to a twin has no edge: it keeps the approach it came by
        // only in the twin's label.)
        const bool keep = !banNodes_.empty() && old.viaEdge != currentEdge_ &&
                          currentEdge_ != 0 && old.viaEdge != 0 &&
                          (currentLoopEdges_ > 0 || banNodes_.count(node) != 0);
        if (static_cast<uint32_t>(old.cost) <= cost) {
            if (keep) KeepArrival(node, label);
            if (currentLoopEdges_ > 1 && old.predecessor == current_ &&
                old.viaEdge == currentEdge_) {
                MarkNearBan(node);
            }
            return;
        }
        if (keep) KeepArrival(node, old);
        old = label;
    }
    if (!banNodes_.empty()) MarkNearBan(node);
    const uint32_t bound = place != nullptr ? BoundAt(place->x, place->y) : 0;
    const uint32_t key = cost + bound < cost ? UINT32_MAX : cost + bound;
    QueuePush(queue_,
              QueueEntry{static_cast<int32_t>(node), key, cost, place != nullptr ? place->run : 0});
}

void RouteSearch::KeepArrival(uint32_t node, const SearchLabel& label) {
    // Back along the edge just arrived by: a U-turn, which is not kept.
    if (label.predecessor == current_ && label.viaEdge == currentVia_ && label.viaEdge != 0)
        return;
    const uint64_t key = uint64_t{node} << 32 | label.viaEdge;
    const auto [it, fresh] =
        arrivalIndex_.emplace(key, static_cast<uint32_t>(arrivals_.size()));
    const auto loopEdges = static_cast<uint8_t>(currentLoopEdges_ > 0 ? currentLoopEdges_ - 1 : 0);
    if (fresh) {
        arrivals_.push_back({node, label, loopEdges});
    } else if (arrivals_[it->second].label.cost <= label.cost) {
        return;
    } else {
        arrivals_[it->second].label = label;
        arrivals_[it->second].loopEdges = loopEdges;
    }
    QueuePush(queue_,
              QueueEntry{static_cast<int32_t>(kArrivalKey | it->second),
                         static_cast<uint32_t>(label.cost), static_cast<uint32_t>(label.cost), 0});
}

// Zero-cost moves from a connector node: to its twins in other blocks
// within the target's graph, and, when allowed, up to the overview (towards
// other graphs, or from a junction that has an overview twin) and back down
// into the target's block.
void RouteSearch::Transitions(const GraphNode& node) {
    currentEdge_ = 0;
    const bool sameGraph = currentGraph_ == targetGraph_;
    // Twins stand at the node's point (in other blocks, so no run).
    const GraphFarNode at{0, node.x, node.y};
    uint32_t twins[4] = {};
    if (currentOverview_) {
        if (!sameGraph) {
            const int n = graph_.GetBorderTwins(currentNode_, twins);
            for (int i = 0; i < n; ++i) Relax(twins[i], currentCost_, &at);
        } else if (levelTransitions_) {
            const int64_t twin = graph_.GetLevelTwin(currentNode_, target_);
            if (twin > 0) Relax(static_cast<uint32_t>(twin), currentCost_, &at);
        }
        return;
    }
    if (levelTransitions_ &&
        (!sameGraph || (climbInTargetGraph_ && (node.flags & kNodeLevelTwin) != 0))) {
        const int64_t twin = graph_.GetLevelTwin(currentNode_, 0);
        if (twin > 0) Relax(static_cast<uint32_t>(twin), currentCost_, &at);
    }
    if (sameGraph && (node.flags & kNodeBorderTwin) != 0) {
        const int n = graph_.GetBorderTwins(currentNode_, twins);
        for (int i = 0; i < n; ++i) Relax(twins[i], currentCost_, &at);
    }
}

int RouteSearch::ExtractPath(std::vector<uint32_t>& out, bool clear) {
    const size_t from = out.size();
    int result = 3;
    uint32_t node = target_;
    // A walk longer than the labels is a broken chain, not a path.
    const size_t labels = labels_.Size() + arrivals_.size();
    for (uint32_t steps = 0; labels_.Size() != 0 && steps <= labels; ++steps) {
        if (node == start_) {
            result = 0;
            break;
        }
        SearchLabel label;
        if (!LabelOf(node, label) || label.predecessor == kNoPredecessor) break;
        if (label.viaEdge != 0 && IsOverviewId(label.viaEdge) && !keepShortcuts_) {
            GraphEdge shortcut;
            if (expander_.Expand(label.viaEdge) != 0 ||
                graph_.GetEdge(label.viaEdge, shortcut) != 0) {
                break;
            }
            const int count = expander_.Count();
            if (NodeOf(node) == shortcut.first) {
                for (int i = 0; i < count; ++i) out.push_back(expander_.EdgeAt(i));
            } else {
                for (int i = count - 1; i >= 0; --i) out.push_back(expander_.EdgeAt(i));
            }
        } else if (label.viaEdge != 0) {
            out.push_back(label.viaEdge);
        }
        node = label.predecessor;
    }
    if (result == 0) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    if (clear) Clear();
    return result;
}

int RouteSearch::ExtractRawPath(std::vector<uint32_t>& out) {
    uint32_t node = target_;
    const size_t labels = labels_.Size() + arrivals_.size();
    for (uint32_t steps = 0; labels_.Size() != 0 && steps <= labels; ++steps) {
        if (node == start_) return 0;
        SearchLabel label;
        if (!LabelOf(node, label) || label.predecessor == kNoPredecessor) return 3;
        if (label.viaEdge != 0) out.push_back(label.viaEdge);
        node = label.predecessor;
    }
    return 3;
}
