/*
 * Turns two snapped positions into a joined chain of edge segments. ComputeLeg picks start and
 * target nodes, searches, and then rewrites the path: A's edge in front, connector edges replaced
 * by their pairs, B's edge at the end. TurnAround and RemoveLoop work as a pair through
 * connectorNodes_: the first records the nodes it passes, the second uses them to cut out a
 * detour. CompleteSegments runs on the finished chain, because the direction of a segment follows
 * from its neighbour.
 */
#include "routing/LegBuilder.h"

#include "routing/BlockadeSet.h"
#include "routing/ConnectorEdges.h"
#include "routing/GraphManager.h"
#include "routing/GraphRoute.h"
#include "routing/RouteSearch.h"
#include "routing/TurnAroundWalk.h"

namespace {

constexpr uint32_t kPedestrianClasses = 8;

uint32_t LegBlockOf(uint32_t id) { return id & kGraphKeyMask; }

EdgeSegment SegmentOf(GraphEdge edge, uint32_t id) {
    edge.id = id;
    return MakeEdgeSegment(edge);
}

// A one-way segment also toggles its against-way flag, so that turning it twice restores it. A
// segment with neither flag only swaps its nodes.
void ReverseSegment(EdgeSegment& s) {
    std::swap(s.firstNode, s.secondNode);
    if ((s.flags & (kSegmentAgainstWay | kSegmentOneWay)) != 0) s.flags ^= kSegmentAgainstWay;
}

// Leaves the id out, so that ComputeLeg can recognise A's edge when the path names it by another
// id.
bool SameRecord(const GraphEdge& a, const GraphEdge& b) {
    return a.first == b.first && a.second == b.second && a.flags == b.flags &&
           a.length == b.length && a.speed == b.speed && a.kind == b.kind;
}

}  // namespace

uint32_t LegBuilder::Adjacent(const GraphEdge& eb, uint32_t node) {
    // A node in another block than B's edge meets it as its twin there.
    uint32_t n = node;
    if (n != 0 && LegBlockOf(n) != LegBlockOf(eb.first)) {
        const int64_t twin = graph_.GetTwinInBlockOf(n, eb.first);
        n = twin > 0 ? static_cast<uint32_t>(twin) : 0;
    }
    // The test for 0 matters: a missing node of B's edge is 0 too and would otherwise match a
    // failed twin lookup.
    return n != 0 && (n == eb.first || n == eb.second) ? n : 0;
}

// Hands the record back in `edge`, since callers need its flags, length and nodes. On an error
// nothing is appended.
int LegBuilder::AppendEdge(std::deque<EdgeSegment>& segments, uint32_t id, GraphEdge& edge) {
    const int r = graph_.GetEdge(id, edge);
    if (r != 0) return r;
    edge.id = id;
    segments.push_back(SegmentOf(edge, id));
    return 0;
}

int LegBuilder::ComputeLeg(const RoadPosition& a, const RoadPosition& b,
                           std::deque<EdgeSegment>& segments, int32_t& length) {
    // Nodes of an earlier leg's turn-around must not make RemoveLoop cut into this one.
    connectorNodes_.clear();
    GraphEdge ea;
    GraphEdge eb;
    int r = graph_.GetEdge(a.elementId, ea);
    if (r != 0) return r;
    r = graph_.GetEdge(b.elementId, eb);
    if (r != 0) return r;

    uint32_t s = 0;
    uint32_t t = 0;
    bool blocked = false;
    if (a.elementId == b.elementId) {
        if (forbidden_ == kPedestrianClasses || (ea.flags & kEdgeOneWay) == 0 ||
            a.position <= b.position) {
            segments.clear();
            segments.push_back(SegmentOf(ea, a.elementId));
            // The whole edge counts, not the part between the positions: going from 200 to 700 on
            // a 300 m edge gives 300. Trimming is not done here.
            length = static_cast<int32_t>(ea.length);
            return 0;
        }
        if ((ea.flags & kEdgeMissingNode) != 0) return kExcludedEdge;
        // B lies behind A on a one-way road: leave the edge, turn round
        // elsewhere and come back onto it.
        graph_.BlockEdge(a.elementId, 0);
        // A one-way edge runs from first to second, so the car leaves at the second node and must
        // come back in at the first. `blocked` stays false, so the retry that lifts the blocks
        // does not apply here.
        s = ea.second;
        t = ea.first;
    } else {
        bool adjacent = false;
        if ((ea.flags & kEdgeMissingNode) != 0) {
            // The one node that A's edge has is both the exit and the only place where B's edge
            // can touch it.
            const uint32_t n = ea.first != 0 ? ea.first : ea.second;
            if (n == eb.first || n == eb.second) {
                t = n == eb.first ? eb.second : eb.first;
                s = n;
                adjacent = true;
            }
        } else if (const uint32_t n = Adjacent(eb, ea.first); n != 0) {
            // For touching edges the search runs between their far ends, so that it can cover
            // both. With A from 10 to 11 and B from 11 to 12, node 10 does not meet B but 11 does,
            // which gives s = 10 and t = 12.
            s = ea.second;
            t = eb.first == n ? eb.second : eb.first;
            adjacent = true;
        } else if (const uint32_t m = Adjacent(eb, ea.second); m != 0) {
            s = ea.first;
            t = eb.first == m ? eb.second : eb.first;
            adjacent = true;
        }
        if (adjacent) {
            // B's far node may be missing; the search then aims at the node that B has.
            if (t == 0) t = eb.first != 0 ? eb.first : eb.second;
            if (a.node != 0 && useHeadings_) {
                // With a heading known, the other listed edges at the start node are blocked, so
                // that the search sets out along A's edge.
                GraphEdge edges[kGraphMaxNodeEdges];
                const int n = graph_.GetNodeEdges(s, edges, 1);
                for (int i = 0; i < n; ++i) {
                    if (edges[i].id != a.elementId) graph_.BlockEdge(edges[i].id, 0);
                }
                blocked = true;
            }
        } else {
            if (a.node != 0) {
                // The car stands on the node itself: the search starts there, and blocking A's
                // edge keeps it from going straight back over it.
                graph_.BlockEdge(a.elementId, 0);
                s = a.node;
                blocked = true;
            } else {
                // Starts from the nearer end: position 700 takes the second node, 300 the first.
                // When that node is missing, the other one serves.
                s = a.position > 500 ? ea.second : ea.first;
                if (s == 0) s = a.position > 500 ? ea.first : ea.second;
            }
            if (b.node != 0 && (eb.flags & kEdgeOneWay) != 0) {
                t = eb.first;
            } else {
                t = a.position > 500 ? eb.first : eb.second;
                if (t == 0) t = eb.first == 0 ? eb.second : eb.first;
            }
        }
    }

    search_.SetLevelTransitions(true);
    search_.Run(s, t, a.elementId, b.elementId);
    uint32_t uturnEdge = 0;
    if (search_.Status() == SearchStatus::kFailed &&
        search_.Failure() == SearchFailure::kStartIsolated) {
        // Nothing leads on from the start, so the search is tried once more from the edge that
        // follows a U-turn. The two-way edge used for turning is remembered only when this
        // succeeds, and is added to the segments further down.
        UturnEdges uturn;
        if (FindUturnEdges(graph_, s, uturn)) {
            search_.Run(s, t, uturn.leaving, b.elementId);
            if (search_.Status() != SearchStatus::kFailed) uturnEdge = uturn.twoWay;
        }
    }
    // The blocks set above may be what closed the way, so they are lifted for one more try. A
    // search that ran into its limit is not repeated. uturnEdge is still 0 here, as it is set only
    // when the search did not fail.
    if (blocked && search_.Status() == SearchStatus::kFailed &&
        search_.Failure() != SearchFailure::kLimitExceeded) {
        graph_.UnblockAll(0);
        search_.Run(s, t, a.elementId, b.elementId);
    }
    const SearchStatus status = search_.Status();
    if (status != SearchStatus::kFound && status != SearchStatus::kArrivalRefused)
        return static_cast<int>(status);

    std::vector<uint32_t> raw;
    r = search_.ExtractRawPath(raw);
    if (r != 0) return r;
    // Tested before `segments` is cleared, so a leg refused here leaves the caller's segments as
    // they were.
    if (avoidBlockades_ && blockades_ != nullptr && blockades_->PathCrossesBlockade(raw))
        return kCrossesBlockade;

    segments.clear();
    std::vector<uint32_t> path;
    r = search_.ExtractPath(path, true);
    if (r != 0) return r;

    // A's edge leads the leg; the U-turn there (out along the two-way edge
    // and back) follows it, so that the chain stays joined, and counts in
    // the length like every other segment.
    length = static_cast<int32_t>(ea.length);
    segments.push_back(SegmentOf(ea, a.elementId));
    GraphEdge edge;
    if (uturnEdge != 0) {
        for (int k = 0; k < 2; ++k) {
            r = AppendEdge(segments, uturnEdge, edge);
            if (r != 0) return r;
            length += static_cast<int32_t>(edge.length);
        }
    }

    size_t next = 0;
    // A's edge is already in the chain, so a path that begins with it is read from its second edge
    // on.
    if (!path.empty()) {
        if (path[0] == a.elementId) {
            next = 1;
            if (a.node != 0 && useHeadings_ && path.size() >= 2) {
                GraphEdge second;
                r = graph_.GetEdge(path[1], second);
                if (r != 0) return r;
                if (a.node != second.first && a.node != second.second) {
                    // The path starts back along A's own edge: turn round
                    // first, then drive A's edge again.
                    int32_t extra = 0;
                    if (TurnAround(segments, a.elementId, a.node, extra) == 0) length += extra;
                    // Keeps A's edge in the path, so that it appears a second time after the
                    // turn-around.
                    next = 0;
                }
            }
        } else if ((ea.flags & kEdgeOneWay) == 0) {
            r = graph_.GetEdge(path[0], edge);
            if (r != 0) return r;
            if (SameRecord(edge, ea)) next = 1;
        }
    }

    for (size_t i = next; i < path.size(); ++i) {
        const uint32_t id = path[i];
        r = AppendEdge(segments, id, edge);
        if (r != 0) return r;
        if ((edge.flags & kEdgeConnector) == 0) {
            length += static_cast<int32_t>(edge.length);
            continue;
        }
        uint32_t pair[2] = {0, 0};
        if (FindConnectorPair(graph_, id, pair[0], pair[1]) != 0) return kNoConnectorPair;
        // The connector was appended only to read its record. Its own length is never counted; the
        // two halves below bring theirs.
        segments.pop_back();
        // Must come before TurnAround, which empties connectorNodes_ and with it the memory of the
        // previous turn-around's loop.
        length -= RemoveLoop(segments);
        int32_t extra = 0;
        if (TurnAround(segments, pair[0], edge.first, extra) == 0) length += extra;
        for (uint32_t p : pair) {
            GraphEdge half;
            r = AppendEdge(segments, p, half);
            if (r != 0) return r;
            length += static_cast<int32_t>(half.length);
        }
    }

    // After a refused arrival the leg ends with the path's last segment, and B's edge is not
    // added.
    if (status == SearchStatus::kFound) {
        // An overwritten segment was counted already: it leaves the length
        // as B's edge comes in, so that the length stays the sum of the
        // segments.
        if (path.empty() || path.back() == b.elementId) {
            length -= segments.back().length;
            segments.back() = SegmentOf(eb, b.elementId);
        } else {
            segments.push_back(SegmentOf(eb, b.elementId));
        }
        length += static_cast<int32_t>(eb.length);
    }
    // The loop of the last turn-around has had no later connector to trigger its removal, so it is
    // cut here.
    length -= RemoveLoop(segments);
    return 0;
}

int LegBuilder::TurnAround(std::deque<EdgeSegment>& segments, uint32_t edge, uint32_t node,
                           int32_t& length) {
    // From here on connectorNodes_ describes this walk alone, even when it fails.
    connectorNodes_.clear();
    TurnAroundWalk walk(graph_, search_, blockades_);
    const int r = walk.Run(edge, node);
    if (r != 0) return r;
    // Set, not added to, and left untouched when the walk fails. Callers therefore pass a variable
    // that starts at 0 and add it themselves.
    length = 0;
    for (uint32_t id : walk.Result()) {
        GraphEdge e;
        int read = AppendEdge(segments, id, e);
        if (read != 0) return read;
        if ((e.flags & kEdgeConnector) == 0) {
            connectorNodes_.insert(e.first);
            connectorNodes_.insert(e.second);
            length += static_cast<int32_t>(e.length);
            continue;
        }
        uint32_t pair[2] = {0, 0};
        if (FindConnectorPair(graph_, id, pair[0], pair[1]) != 0) return kNoConnectorPair;
        segments.pop_back();
        for (uint32_t p : pair) {
            GraphEdge half;
            read = AppendEdge(segments, p, half);
            if (read != 0) return read;
            // The nodes of the halves are recorded in place of the connector's, since the halves
            // are what stands in the chain.
            connectorNodes_.insert(half.first);
            connectorNodes_.insert(half.second);
            length += static_cast<int32_t>(half.length);
        }
    }
    return 0;
}

// Searches backwards for the last segment that touches a recorded node n, then forwards for the
// first that touches n, and erases what lies between. With recorded nodes 2, 3 and 4 and segments
// 1-2, 2-3, 3-4, 4-2, 2-5, n is 2: the three middle ones go, and 40, 50 and 60 m return 150.
int32_t LegBuilder::RemoveLoop(std::deque<EdgeSegment>& segments) {
    if (connectorNodes_.empty()) return 0;
    size_t i = segments.size();
    uint32_t n = 0;
    while (i > 0) {
        const EdgeSegment& s = segments[i - 1];
        if (connectorNodes_.count(static_cast<uint32_t>(s.firstNode)) != 0) {
            n = static_cast<uint32_t>(s.firstNode);
            break;
        }
        if (connectorNodes_.count(static_cast<uint32_t>(s.secondNode)) != 0) {
            n = static_cast<uint32_t>(s.secondNode);
            break;
        }
        --i;
    }
    if (i == 0) return 0;
    --i;
    size_t k = 0;
    while (k < i && static_cast<uint32_t>(segments[k].firstNode) != n &&
           static_cast<uint32_t>(segments[k].secondNode) != n)
        ++k;
    // Also covers k == i, where n is touched only once and there is no loop to cut.
    if (segments[k].edgeId == segments[i].edgeId) return 0;
    int32_t removed = 0;
    for (size_t j = k + 1; j < i; ++j) removed += segments[j].length;
    if (k + 1 < i) {
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(k + 1),
                       segments.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return removed;
}

// Works from front to back: the first segment is turned to meet the second, and each later one to
// start where its already turned predecessor ends. Coordinates are read after the turning, so that
// they match the final node order.
int LegBuilder::CompleteSegments(std::deque<EdgeSegment>& segments, const RoadPosition& a) {
    for (size_t i = 0; i < segments.size(); ++i) {
        EdgeSegment& s = segments[i];
        if (i == 0 && segments.size() > 1) {
            const EdgeSegment& next = segments[1];
            const auto u = static_cast<uint32_t>(next.firstNode);
            const auto second = static_cast<uint32_t>(s.secondNode);
            // A missing node has no twin to look up, so it takes the plain comparison as well.
            if (u == 0 || second == 0 || LegBlockOf(u) == LegBlockOf(second)) {
                if (next.IsTwoWay() || forbidden_ == kPedestrianClasses) {
                    // A's edge comes twice when the car turned round first. The first pass must
                    // then end at the car's node: with a.node 10, the segment 10-11 becomes 11-10.
                    if (next.edgeId == s.edgeId && a.node == static_cast<uint32_t>(s.firstNode))
                        ReverseSegment(s);
                    if (static_cast<uint32_t>(s.secondNode) != u && s.secondNode != next.secondNode)
                        ReverseSegment(s);
                } else if (second != u) {
                    ReverseSegment(s);
                }
            } else {
                // Keep the segment only when its second node meets the next
                // segment there: having some twin in that block is not
                // enough when the segment itself crosses the border.
                const int64_t twin = graph_.GetTwinInBlockOf(second, u);
                if (twin <= 0 || (static_cast<uint32_t>(twin) != u &&
                                  static_cast<int32_t>(twin) != next.secondNode))
                    ReverseSegment(s);
            }
        } else if (i > 0) {
            auto p = static_cast<uint32_t>(segments[i - 1].secondNode);
            const auto first = static_cast<uint32_t>(s.firstNode);
            if (LegBlockOf(p) != LegBlockOf(first)) {
                const int64_t twin = graph_.GetTwinInBlockOf(p, first);
                p = twin > 0 ? static_cast<uint32_t>(twin) : 0;
            }
            // The chain is taken as joined, so a first node that does not match means that the
            // second one does: after a segment ending at 12, 13-12 becomes 12-13.
            if (p != first) ReverseSegment(s);
        }
        GraphNode node;
        // A missing node borrows the other end's id, which gives both ends of the segment the same
        // coordinates.
        const auto firstId = static_cast<uint32_t>(s.firstNode != 0 ? s.firstNode : s.secondNode);
        const auto secondId = static_cast<uint32_t>(s.secondNode != 0 ? s.secondNode : s.firstNode);
        int r = graph_.GetNode(firstId, node);
        if (r != 0) return r;
        s.firstX = node.x;
        s.firstY = node.y;
        r = graph_.GetNode(secondId, node);
        if (r != 0) return r;
        s.secondX = node.x;
        s.secondY = node.y;
    }
    return 0;
}
