// The parts of a graph calculation that keep or reshape route pieces: the
// re-join decision, the restart junction after a loose via point, the
// splice of two segment lists and the trimming of leg ends.
#include <map>
#include <utility>

#include "mapdata/GeometryMeasurements.h"
#include "mapdata/MapFolder.h"
#include "mapdata/MapLayerSet.h"
#include "routing/GraphManager.h"
#include "routing/GraphRouteCalculation.h"

namespace {

constexpr int kMaxRestartEdges = 12;

uint32_t BlockKeyOf(int32_t id) { return static_cast<uint32_t>(id) & kGraphKeyMask; }

// The leg's total is adjusted by the difference while `s.length` still holds the old value;
// storing the new length first would make the difference 0. Cutting 120 down to 45 adds -75 to the
// leg.
void ReplaceGeometry(GraphRouteLeg& leg, EdgeSegment& s, std::unique_ptr<PolylineGeometry> g,
                     const CoordinateSystem& cs, int32_t minimum) {
    int32_t metres = GeometryLength(cs, *g);
    if (metres < minimum) metres = minimum;
    leg.AddLength(metres - s.length);
    s.length = metres;
    s.SetGeometry(std::move(g));
}

}  // namespace

// Returns -1 when there are fewer than two waypoints or one of the first two finds no road, 2 with
// `rejoin` filled, 1 when more than two waypoints are left and no re-join was chosen, and 0
// otherwise. Without a previous route it returns 0 before anything is snapped.
int GraphRouteCalculation::DecideRouteMode(RoadPosition& rejoin) {
    if (previous_ == nullptr) return 0;
    if (waypoints_.size() < 2) return -1;
    const RoadPosition p0 = SnapWaypoint(waypoints_[0]);
    const RoadPosition p1 = SnapWaypoint(waypoints_[1]);
    if (p0.Empty() || p1.Empty()) return -1;
    const uint32_t key0 = p0.elementId & kGraphKeyMask;
    const uint32_t key1 = p1.elementId & kGraphKeyMask;
    GraphRouteLeg* leg = nullptr;
    if (previous_->PartCount() > 0 && previous_->PartAt(0)->LegCount() > 0)
        leg = dynamic_cast<GraphRouteLeg*>(previous_->PartAt(0)->LegAt(0));
    // Only a graph leg can be kept or re-joined (an off-road route is
    // calculated anew).
    if (leg == nullptr) return 0;
    const int level = params_.rejoin;
    if (leg->GetSegmentCount() >= 40 && key0 != key1 && level != CalculationParams::kNeverRejoin) {
        const std::deque<EdgeSegment>& s = leg->Segments();
        uint32_t current = key0;
        int j = 1;
        // Follows the old leg from graph block to graph block, with `j` counting the blocks met,
        // the starting one included. With level 1, a leg that leaves its first block at segment 60
        // is joined there, since 2 > 1 and 60 > 50. A change at segment 30 comes too early and
        // only moves `current` on.
        for (size_t i = 0; i < s.size(); ++i) {
            const uint32_t block = BlockKeyOf(s[i].edgeId);
            if (block == current) continue;
            ++j;
            // Never past the block of the next waypoint: the old leg may
            // only be joined before it reaches that point.
            if (current == key1) break;
            if (j > level && static_cast<int64_t>(i) > int64_t{level} * 50 && i > 0) {
                rejoin = RoadPosition{};
                rejoin.elementId = static_cast<uint32_t>(s[i].edgeId);
                // The position is 0 when the segment's first node touches the previous segment,
                // else 1000. The layer stays null, so ElementGeometry gives null for this
                // position.
                rejoin.position =
                    s[i].firstNode == s[i - 1].firstNode || s[i].firstNode == s[i - 1].secondNode
                        ? 0
                        : 1000;
                rejoin.bounds = {0, 0, -1, -1};
                return 2;
            }
            current = block;
        }
    }
    return waypoints_.size() > 2 ? 1 : 0;
}

// One restriction that names `edge` is enough to refuse the whole node. A record with a nonzero
// ids[3] is matched by that id alone, otherwise ids[1] is compared. Edges whose lookup gives no
// records, or fails, do not count against the node.
int GraphRouteCalculation::TurnAllowedAtNode(uint32_t edge, const GraphEdge* edges, int count) {
    std::vector<GraphRestriction> records;
    for (int k = 0; k < count; ++k) {
        if (edges[k].id == edge) continue;
        if (graph_.GetEdgeRestrictions(edges[k].id, records) <= 0) continue;
        for (const GraphRestriction& r : records) {
            const uint32_t from = r.ids[1];
            const uint32_t via = r.ids[3];
            if (via != 0 ? via == edge : from == edge) return 0;
        }
    }
    return 1;
}

RoadPosition GraphRouteCalculation::RestartPoint(const SegmentList& list, int32_t budget) {
    if (list.empty()) return {};
    auto r = static_cast<int64_t>(list.size()) - 1;
    // Walks back from the end until the budget is used up. With four segments of 100 and a budget
    // of 150, the last two are consumed and `r` stops at 1. A budget longer than the list ends at
    // -1, which is put back to 0 below.
    while (budget > 0 && r >= 0) {
        budget -= list[static_cast<size_t>(r)].length;
        --r;
    }
    if (r < 0) r = 0;
    int64_t choice = r;
    int best = 0;
    // Up to ten segments around `r` compete by the number of edges at their second node that lack
    // the reversed flag. A tie keeps the earlier segment, and without a winner `r` itself is used.
    for (int64_t k = r - 5; k <= r + 4; ++k) {
        if (k < 0 || k >= static_cast<int64_t>(list.size())) continue;
        const EdgeSegment& s = list[static_cast<size_t>(k)];
        GraphEdge edges[kGraphMaxNodeEdges];
        int n = graph_.GetNodeEdges(static_cast<uint32_t>(s.secondNode), edges, 1);
        if (n <= 0) continue;
        n = std::min(n, kMaxRestartEdges);
        int c = 0;
        for (int e = 0; e < n; ++e) {
            if ((edges[e].flags & kEdgeReversed) == 0) ++c;
        }
        // The count is compared first, so restrictions are read only for a node that would win.
        if (c > best && TurnAllowedAtNode(static_cast<uint32_t>(s.edgeId), edges, n) != 0) {
            choice = k;
            best = c;
        }
    }
    // The snapper reads map data, so the worker must be let in first and must resume afterwards.
    // When parking fails, the result is the empty position.
    if (snapper_ == nullptr || !ParkWorker()) return {};
    RoadPosition p = snapper_->LocateElement(static_cast<uint32_t>(list[size_t(choice)].edgeId));
    ResumeWorker();
    return p;
}

// Joins the lists at the first segment of `added` that starts at a node `kept` also passes and
// that the restriction test accepts. Returns 0 after joining; on -1 both lists are unchanged.
int GraphRouteCalculation::Splice(SegmentList& kept, SegmentList& added) {
    std::map<int32_t, size_t> index;
    // Index 0 is left out because the test below reads `kept[i - 1]`. For a node passed twice,
    // emplace keeps the first occurrence.
    for (size_t i = 1; i < kept.size(); ++i) {
        if (kept[i].firstNode != 0) index.emplace(kept[i].firstNode, i);
    }
    std::vector<GraphRestriction> records;
    for (size_t j = 0; j < added.size(); ++j) {
        const auto at = index.find(added[j].firstNode);
        if (at == index.end()) continue;
        const size_t i = at->second;
        bool accept = true;
        if (graph_.GetEdgeRestrictions(static_cast<uint32_t>(added[j].edgeId), records) > 0) {
            const auto a = static_cast<uint32_t>(kept[i].edgeId);
            const auto c = static_cast<uint32_t>(kept[i - 1].edgeId);
            for (const GraphRestriction& r : records) {
                if (r.ids[1] == a || (r.ids[3] == a && r.ids[1] == c)) accept = false;
            }
        }
        if (!accept) continue;
        // With first nodes 1, 2, 3, 4 in `kept` and 9, 3, 7 in `added`, the join is at node 3 and
        // `kept` becomes 1, 2, 3, 7. The segments taken from `added` are left in a moved-from
        // state.
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i), kept.end());
        for (size_t k = j; k < added.size(); ++k) kept.push_back(std::move(added[k]));
        return 0;
    }
    return -1;
}

int GraphRouteCalculation::TrimLegEnds(Route& route) {
    if (snapper_ == nullptr || route.PartCount() == 0) return 0;
    MapFolder* first = FirstMap();
    const CoordinateSystem* cs =
        first != nullptr ? first->GetCoordinateSystem() : map_->GetCoordinateSystem();
    if (cs == nullptr) return 0;
    RoutePart* part = route.PartAt(0);
    const int32_t legs = buildMode_ == 2 ? std::min(part->LegCount(), 1) : part->LegCount();
    size_t p = 0;
    for (int32_t l = 0; l < legs && p < positions_.size(); ++l) {
        auto* leg = dynamic_cast<GraphRouteLeg*>(part->LegAt(l));
        if (leg == nullptr || leg->Segments().empty()) continue;
        std::deque<EdgeSegment>& s = leg->Segments();
        // Both ends lie on one element here, so a single cut handles them. Two CutElement calls
        // would each start from the whole line, and the second would undo the first.
        if (s.size() == 1) {
            if (p + 1 >= positions_.size()) break;
            std::unique_ptr<PolylineGeometry> g =
                snapper_->CutBetween(positions_[p].road, positions_[p + 1].road);
            ++p;
            if (g != nullptr) ReplaceGeometry(*leg, s.front(), std::move(g), *cs, 5);
            continue;
        }
        // The end is trimmed only when the snapped road is the very edge the leg starts with;
        // otherwise the segment keeps its full geometry.
        if (positions_[p].road.elementId == static_cast<uint32_t>(s.front().edgeId)) {
            std::unique_ptr<PolylineGeometry> g =
                snapper_->CutElement(positions_[p].road, s.front(), false);
            if (g != nullptr) ReplaceGeometry(*leg, s.front(), std::move(g), *cs, 0);
        }
        // Positions not marked exact do not end a leg, so they are stepped over. With exact,
        // loose, exact, `p` goes from 0 to 2, and that position also begins the next leg.
        do {
            ++p;
        } while (p < positions_.size() && !positions_[p].exact);
        if (p >= positions_.size()) break;
        if (positions_[p].road.elementId == static_cast<uint32_t>(s.back().edgeId)) {
            std::unique_ptr<PolylineGeometry> g =
                snapper_->CutElement(positions_[p].road, s.back(), true);
            if (g != nullptr) ReplaceGeometry(*leg, s.back(), std::move(g), *cs, 0);
        }
    }
    return 0;
}
