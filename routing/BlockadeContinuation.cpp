// The continuation of a graph calculation: the detours around one closed
// edge, whose edges are collected with the directions they are used in.
#include <algorithm>
#include <vector>

#include "routing/ConnectorEdges.h"
#include "routing/GraphManager.h"
#include "routing/GraphRoute.h"
#include "routing/GraphRouteCalculation.h"

namespace {

// The most edges looked at per node in FindDetourEnds, those of its border twins included.
constexpr int kMaxDetourEdges = 12;
constexpr uint32_t kFastSpeed = 100;

uint32_t BlockOf(uint32_t id) { return id & kGraphKeyMask; }

}  // namespace

// Bits are ORed in, so an edge used by several detours, or in both directions, keeps a mark for
// each use. Direction 0 is the way from entry to target, anything else the way back.
void GraphRouteCalculation::MarkRoad(uint32_t edge, bool reversed, int direction) {
    const uint8_t mask = direction == 0 ? (reversed ? kDetourForwardAgainst : kDetourForwardAlong)
                                        : (reversed ? kDetourReverseAgainst : kDetourReverseAlong);
    collected_[edge] |= mask;
}

// Walks from node to the nearest junction with an edge usable in the wanted direction: outwards
// when forward is true, inwards otherwise. Edges that run the wrong way are the ones followed, so
// a forward walk goes upstream. Found nodes are appended to out, and the answer is 0 when the walk
// ends without one. out should come in empty, because after a fork its whole size is the answer.
int GraphRouteCalculation::FindDetourEnds(uint32_t node, uint32_t previous, bool forward,
                                          bool firstPartOnly, std::vector<uint32_t>& out,
                                          bool pickFastest) {
    for (int step = 0; step < kMaxDetourWalk; ++step) {
        GraphNode record;
        if (graph_.GetNode(node, record) != 0) return 0;
        GraphEdge listed[kGraphMaxNodeEdges];
        int n = graph_.GetNodeEdges(node, listed, 1);
        if (n < 0) return 0;
        std::vector<GraphEdge> edges(listed, listed + std::min(n, kMaxDetourEdges));
        // A border node's twins list edges of their own, so these are added to let the walk cross
        // the border. A twin whose edges cannot be read adds nothing, while a failure on the node
        // itself ends the walk.
        if ((record.flags & kNodeBorderTwin) != 0) {
            uint32_t twins[4] = {};
            const int t = graph_.GetBorderTwins(node, twins);
            for (int k = 0; k < t && edges.size() < size_t(kMaxDetourEdges); ++k) {
                GraphEdge more[kGraphMaxNodeEdges];
                const int m = graph_.GetNodeEdges(twins[k], more, 1);
                for (int e = 0; e < m && edges.size() < size_t(kMaxDetourEdges); ++e)
                    edges.push_back(more[e]);
            }
        }
        std::vector<uint32_t> next;
        const GraphEdge* fastest = nullptr;
        for (const GraphEdge& e : edges) {
            if ((e.classMask & 1) != 0 || (e.flags & (kEdgeMissingNode | kEdgeConnector)) != 0)
                continue;
            if (firstPartOnly && (e.flags & kEdgeFirstPart) == 0) continue;
            // Without this the walk would turn straight back to the node it came from.
            if (e.second == previous) continue;
            if (pickFastest && (fastest == nullptr || e.speed > fastest->speed)) fastest = &e;
            const bool twoWay = (e.flags & kEdgeOneWay) == 0;
            const bool against = (e.flags & kEdgeReversed) != 0;
            // One fitting edge is enough: the node is the end and the edges after it are not
            // looked at.
            if (twoWay || (forward && !against) || (!forward && against)) {
                out.push_back(node);
                return 1;
            }
            if (!pickFastest) next.push_back(e.second);
        }
        if (pickFastest && fastest != nullptr) next = {fastest->second};
        if (next.empty()) return 0;
        if (next.size() == 1) {
            previous = node;
            node = next[0];
            continue;
        }
        // At a fork each branch is walked with pickFastest set, so a branch follows a single edge
        // per node and never forks again. Each branch gets a fresh step count.
        for (uint32_t m : next) {
            std::vector<uint32_t> found;
            if (FindDetourEnds(m, node, forward, firstPartOnly, found, true) > 0)
                out.insert(out.end(), found.begin(), found.end());
        }
        return static_cast<int>(out.size());
    }
    return 0;
}

// Runs one search and turns its path into segments appended to out, with their summed length. Zero
// means success; after an error out and length may hold part of the path.
int GraphRouteCalculation::ComputeDetour(uint32_t start, uint32_t target, SegmentList& out,
                                         int32_t& length) {
    search_.Run(start, target, 0, 0);
    const SearchStatus status = search_.Status();
    if (status != SearchStatus::kFound && status != SearchStatus::kArrivalRefused)
        return static_cast<int>(status);
    std::vector<uint32_t> path;
    int r = search_.ExtractPath(path, true);
    if (r != 0) return r;
    length = 0;
    for (uint32_t id : path) {
        GraphEdge e;
        r = graph_.GetEdge(id, e);
        if (r != 0) return r;
        e.id = id;
        if ((e.flags & kEdgeConnector) == 0) {
            out.push_back(MakeEdgeSegment(e));
            length += static_cast<int32_t>(e.length);
            continue;
        }
        // A connector is replaced by the two edges it stands for, so out holds their segments and
        // lengths and not the connector's own.
        uint32_t pair[2] = {0, 0};
        if (FindConnectorPair(graph_, id, pair[0], pair[1]) != 0) return kNoConnectorPair;
        for (uint32_t half : pair) {
            GraphEdge h;
            r = graph_.GetEdge(half, h);
            if (r != 0) return r;
            h.id = half;
            out.push_back(MakeEdgeSegment(h));
            length += static_cast<int32_t>(h.length);
        }
    }
    return 0;
}

// Answers 0 or the first error met; marks made before an error stay in collected_.
int GraphRouteCalculation::CollectRoads(SegmentList& list, uint32_t entry, int direction) {
    // Each segment is turned to run on from the one before (the first from
    // the entry node); a turned one is used against its stored direction.
    uint32_t at = entry;
    for (size_t i = 0; i < list.size(); ++i) {
        EdgeSegment& s = list[i];
        auto first = static_cast<uint32_t>(s.firstNode);
        auto second = static_cast<uint32_t>(s.secondNode);
        uint32_t here = at;
        // The same border node has a different id in each block, so the running node is first
        // translated into the segment's block; otherwise the comparisons below would not match.
        if (here != 0 && first != 0 && BlockOf(here) != BlockOf(first)) {
            const int64_t twin = graph_.GetTwinInBlockOf(here, first);
            if (twin < 0) return static_cast<int>(twin);
            here = static_cast<uint32_t>(twin);
        }
        // With entry 7, a first segment stored as 9 to 7 is turned into 7 to 9 and the next one
        // must start at 9. A later segment that matches at neither end is left as stored.
        const bool reversed = here != first && (here == second || i == 0);
        if (reversed) std::swap(first, second);
        // A path of one single segment is not marked, but its ends are still filled in below.
        if (i > 0 || list.size() > 1)
            MarkRoad(static_cast<uint32_t>(s.edgeId), reversed, direction);
        GraphNode a;
        GraphNode b;
        // An end with id 0 borrows the position of the other end.
        int r = graph_.GetNode(first != 0 ? first : second, a);
        if (r == 0) r = graph_.GetNode(second != 0 ? second : first, b);
        if (r != 0) return r;
        s.firstNode = static_cast<int32_t>(first);
        s.secondNode = static_cast<int32_t>(second);
        s.firstX = a.x;
        s.firstY = a.y;
        s.secondX = b.x;
        s.secondY = b.y;
        at = second;
    }
    return 0;
}

// Runs the detours that key_[1] asks for: 0 both directions, 1 only entry to target, 2 only target
// to entry. entries must not be empty, since back() is taken. Failures go into failureBits_ and
// not into the return value, and one failed entry does not stop the rest.
int GraphRouteCalculation::DetourPass(bool twoWay, const std::vector<uint32_t>& entries,
                                      uint32_t target, int forwardBit, int reverseBit) {
    const uint32_t selector = key_[1];
    if (selector == 0 || selector == 1) {
        for (uint32_t w : entries) {
            SegmentList list;
            int32_t length = 0;
            if (ComputeDetour(w, target, list, length) != 0 || CollectRoads(list, w, 0) != 0)
                failureBits_ |= forwardBit;
        }
    }
    if (twoWay && (selector == 0 || selector == 2)) {
        SegmentList list;
        int32_t length = 0;
        if (ComputeDetour(target, entries.back(), list, length) != 0 ||
            CollectRoads(list, target, 1) != 0)
            failureBits_ |= reverseBit;
    }
    return 0;
}

// Finds the ends of the detours, runs one or two rounds of them and reports through Finish; the
// return value is 0 in every case. Each way out resets the detail blocks first, so the setting for
// this edge does not outlast the call.
int GraphRouteCalculation::RunContinuation() {
    failureBits_ = 0;
    const uint32_t e = key_[0];
    // The second key keeps only bits 22 to 30 of the edge id: 0x00C10005 gives 0x00C00000.
    const uint32_t keys[2] = {e, ((e >> 22) & 0x1FF) << 22};
    graph_.SetDetailBlocks(keys, 2);
    search_.SelectFlagSet(0);
    // Arc flags favour edges on precomputed shortest paths, so they could prune the very edges a
    // detour needs.
    search_.SetArcFlags(false);
    const bool overview = (e & 0x3F0000) == 0;
    search_.SetLevelTransitions(overview);
    search_.SetKeepShortcuts(overview);

    GraphEdge edge;
    if (graph_.GetSearchEdge(e, edge) != 0) {
        graph_.SetDetailBlocks(nullptr, 0);
        Finish(kRouteFailed);
        return 0;
    }
    const bool oneWay = (edge.flags & kEdgeOneWay) != 0;
    const bool fast = edge.speed > kFastSpeed;
    // The limit doubles only for a one-way edge with a speed above 100; exactly 100 keeps 20000.
    search_.SetLimit(oneWay && fast ? 40000 : 20000);

    // Entry nodes and the target: the edge's own ends, or for a one-way
    // edge the nearest junctions where a detour can leave and come back.
    const auto findEnds = [&](bool entriesFirstPart, std::vector<uint32_t>& entries,
                              uint32_t& target) {
        entries.clear();
        target = 0;
        if (!oneWay) {
            entries.push_back(edge.first);
            target = edge.second;
            return;
        }
        // Several entries may come back here, one per branch of a fork, but the walk for the
        // target picks the fastest edge and yields one node at most.
        FindDetourEnds(edge.first, 0, true, entriesFirstPart, entries, false);
        std::vector<uint32_t> back;
        FindDetourEnds(edge.second, 0, false, fast, back, true);
        target = back.empty() ? 0 : back[0];
    };
    const auto usable = [](const std::vector<uint32_t>& entries, uint32_t target) {
        return !entries.empty() && entries[0] != 0 && target != 0;
    };

    std::vector<uint32_t> entries;
    uint32_t target = 0;
    findEnds(fast, entries, target);
    collected_.clear();
    int result = 0;
    if (!usable(entries, target)) {
        failureBits_ = kForwardDetourFailed | kReverseDetourFailed | kForwardFirstPartFailed |
                       kReverseFirstPartFailed;
        result = kNoDetourEnds;
    } else {
        DetourPass(!oneWay, entries, target, kForwardDetourFailed, kReverseDetourFailed);
        // An edge with this flag gets a second round with failure bits of its own. A one-way edge
        // looks for its ends again, this time over first-part edges only; a two-way edge keeps the
        // same ends.
        if ((edge.flags & kEdgeFirstPart) != 0) {
            if (oneWay) findEnds(true, entries, target);
            if (!usable(entries, target)) {
                failureBits_ |= kForwardFirstPartFailed | kReverseFirstPartFailed;
            } else {
                // DetourPass reads its direction from key_[1], so the value is swapped for each
                // pass and put back afterwards. A saved 0 runs both passes, 1 only the first and 2
                // only the second.
                const uint32_t saved = key_[1];
                graph_.ClearDetailBlocks();
                if (saved != 2) {
                    key_[1] = 1;
                    DetourPass(!oneWay, entries, target, kForwardFirstPartFailed, 0);
                }
                graph_.ClearDetailBlocks();
                if (saved != 1) {
                    key_[1] = 2;
                    DetourPass(!oneWay, entries, target, 0, kReverseFirstPartFailed);
                }
                key_[1] = saved;
            }
        }
        // One failed detour is enough to set this result, though the edges marked by the others
        // stay in collected_.
        if (failureBits_ != 0) result = kDetourFailed;
    }
    graph_.SetDetailBlocks(nullptr, 0);
    // A negative result is reported as failed even if a stop was seen; cancellation is looked at
    // only otherwise.
    if (result < 0) {
        Finish(kRouteFailed);
    } else {
        Finish(StopSeen() ? kRouteCancelled : kRouteFound);
    }
    return 0;
}
