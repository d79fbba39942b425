/*
 * Turns a map point into a road element with a per-mille position, and turns such positions back
 * into pieces of line. Snap searches growing boxes, filters the hits through the graph and leaves
 * the choice to SnapChooser, while LocateElement goes from an edge id to its element. Both match
 * elements to edges through one cached column index. CutElement and CutBetween work on a fresh
 * copy of the line, find each cut by measured distance and reverse the piece when travel runs
 * against the stored point order.
 */
#include "routing/RoadSnapper.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/GeometryMeasurements.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "mapdata/Route.h"
#include "routing/GraphManager.h"
#include "routing/SnapChooser.h"

namespace {

// Set once by the first lookup that finds the column; the snapper's two
// users may run on two threads, so a found value is published with a
// compare-exchange and never overwritten.
std::atomic<int32_t> gEdgeIdColumn{-1};

int32_t EdgeIdColumn(MapObjectSource& layer) {
    const int32_t known = gEdgeIdColumn.load(std::memory_order_acquire);
    if (known >= 0) return known;
    AttributeSchema* schema = layer.GetSchema();
    const int32_t found = schema == nullptr ? -1 : schema->FindColumn(kEdgeIdColumnName);
    // A miss leaves the cache at -1, so the next call looks the column up again.
    if (found < 0) return -1;
    int32_t expected = -1;
    // When another thread has stored its value first, the failed exchange writes that value into
    // `expected`, so both threads go on with the same index.
    if (!gEdgeIdColumn.compare_exchange_strong(expected, found, std::memory_order_acq_rel))
        return expected;
    return found;
}

struct GeometryFree {
    void operator()(Geometry* g) const { Geometry::Free(g); }
};
using GeometryPtr = std::unique_ptr<Geometry, GeometryFree>;

void QueryBox(MapObjectSource& layer, const Rect& box, ObjectIdList& hits) {
    QueryFilter filter;
    filter.word = -1;
    layer.Query(&box, &hits, &filter, 0);
}

bool IsLine(const Geometry& g) {
    return g.Kind() == kGeometrySegment || g.Kind() == kGeometryPolyline;
}

int32_t Clamp(int32_t position) {
    if (position == 0) return 1;
    if (position == 1000) return 999;
    return position;
}

struct CutPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t index = -1;  // the cut lies between points index and index + 1
};

// The product is formed in 64 bits, because 999 times a length above about 2.1 million would
// overflow 32. Example: position 0 on a line of length 500 is clamped to 1, 1 * 500 / 1000
// truncates to 0, and `atLeastOne` then lifts the distance to 1.
CutPoint CutAt(const CoordinateSystem& cs, const Geometry& g, int32_t position, bool atLeastOne) {
    const int64_t length = GeometryLength(cs, g);
    int32_t d = static_cast<int32_t>(Clamp(position) * length / 1000);
    if (d == 0 && atLeastOne) d = 1;
    CutPoint c;
    c.index = PointAtDistance(cs, g, d, true, c.x, c.y);
    return c;
}

}  // namespace

RoadPosition RoadSnapper::Snap(int32_t x, int32_t y, int32_t heading) {
    if (!map_.HasLayer(kRoadLayerName)) return {};
    MapObjectSource* layer = map_.GetLayer(kRoadLayerName);
    const CoordinateSystem* cs = map_.GetCoordinateSystem();
    if (layer == nullptr || cs == nullptr) return {};
    const int32_t unitsPerDegree = cs->ToUnits(1.0);
    const int32_t column = EdgeIdColumn(*layer);
    const bool headingGiven = heading != kNoHeading;

    SnapChooser chooser(headingGiven);
    for (int32_t h = kFirstHalfSize; chooser.Best().elementId == 0 && h < kHalfSizeLimit;
         h = h * 3 / 2) {
        Rect box{x - h, y - h, x + h, y + h};
        box.Normalize();
        ObjectIdList hits;
        QueryBox(*layer, box, hits);
        for (int32_t i = 0; i < hits.Count(); ++i) {
            std::unique_ptr<MapObject> object(layer->CreateObject(hits.IdAt(i)));
            if (object == nullptr) continue;
            const auto elementId = static_cast<uint32_t>(object->GetIntAttribute(column));
            GraphEdge edge;
            // An id the graph cannot resolve drops the hit here, before its geometry is fetched.
            if (graph_.GetEdge(elementId, edge) != 0 || (edge.classMask & forbidden_) != 0)
                continue;
            GeometryPtr g(object->GetGeometry());
            if (g == nullptr || !IsLine(*g)) continue;
            int32_t nx = x;
            int32_t ny = y;
            const int32_t d = DistanceToGeometry(*cs, *g, x, y, nx, ny);
            // A road that is too far for this pass may return in a later one: a distance of 60
            // fails at half-size 50 and passes at 75. Negative distances are dropped as well.
            if (d < 0 || d >= h) continue;
            const bool oneWay = (edge.flags & kEdgeOneWay) != 0;
            int32_t angle = 0;
            // Without a heading, a one-way road can still only lead to its second node, while a
            // two-way road leaves the node undetermined.
            uint32_t node = oneWay ? edge.second : 0;
            if (headingGiven) {
                const std::unique_ptr<SegmentGeometry> s = NearestSegment(*cs, *g, x, y);
                if (s != nullptr) {
                    const int32_t direction =
                        GeoBearing(s->X(0), s->Y(0), s->X(1), s->Y(1), unitsPerDegree);
                    angle = std::abs(AngleDifference(direction, heading));
                }
                // A two-way road may be driven against its stored direction, so a difference of
                // 170 becomes 10 towards the first node. A one-way road keeps the 170, and the
                // chooser gets to see the mismatch.
                if (!oneWay && angle > 90) {
                    node = edge.first;
                    angle = 180 - angle;
                } else {
                    node = edge.second;
                }
            }
            // This value stays for a line measured as 0 long, which also keeps the division below
            // from dividing by zero. Otherwise, 130 along a length of 400 gives 325.
            int32_t position = 1000;
            const int32_t length = GeometryLength(*cs, *g);
            if (length > 0) {
                position = static_cast<int32_t>(int64_t{DistanceAlongGeometry(*cs, *g, nx, ny)} *
                                                1000 / length);
            }
            RoadPosition candidate;
            candidate.layer = layer;
            candidate.objectId = hits.IdAt(i);
            candidate.elementId = elementId;
            candidate.position = position;
            candidate.bounds = *hits.BoundsAt(i);
            candidate.node = node;
            chooser.Offer(candidate, d, angle);
        }
    }
    return chooser.Best();
}

// The search box is spanned by the edge's two end nodes, whose coordinates are used directly as
// map units, so graph and map must share one scale. The id comparison then picks the element among
// the hits.
RoadPosition RoadSnapper::LocateElement(uint32_t elementId) {
    GraphEdge edge;
    GraphNode first;
    GraphNode second;
    if (graph_.GetEdge(elementId, edge) != 0 || graph_.GetNode(edge.first, first) != 0 ||
        graph_.GetNode(edge.second, second) != 0)
        return {};
    MapObjectSource* layer = map_.GetLayer(kRoadLayerName);
    if (layer == nullptr) return {};
    const int32_t column = EdgeIdColumn(*layer);
    Rect box{first.x, first.y, second.x, second.y};
    // The second node may lie on either side of the first, so the corners can arrive in the wrong
    // order.
    box.Normalize();
    ObjectIdList hits;
    QueryBox(*layer, box, hits);
    for (int32_t i = 0; i < hits.Count(); ++i) {
        // The reported bounds are tested first, which spares creating objects that do not overlap
        // the box.
        if (!hits.BoundsAt(i)->Intersects(box)) continue;
        std::unique_ptr<MapObject> object(layer->CreateObject(hits.IdAt(i)));
        if (object == nullptr ||
            static_cast<uint32_t>(object->GetIntAttribute(column)) != elementId)
            continue;
        RoadPosition found;
        found.layer = layer;
        found.objectId = hits.IdAt(i);
        found.elementId = elementId;
        found.position = 1000;
        found.bounds = *hits.BoundsAt(i);
        return found;
    }
    return {};
}

// The object is created again from its id on each call, so the layer in `p` must still be alive.
// The points are copied because the object and its geometry are released on return.
std::unique_ptr<PolylineGeometry> RoadSnapper::ElementGeometry(const RoadPosition& p) {
    if (p.layer == nullptr) return nullptr;
    std::unique_ptr<MapObject> object(p.layer->CreateObject(p.objectId));
    if (object == nullptr) return nullptr;
    GeometryPtr g(object->GetGeometry());
    if (g == nullptr || !IsLine(*g)) return nullptr;
    auto line = std::make_unique<PolylineGeometry>(g->PointCount());
    for (int32_t i = 0; i < g->PointCount(); ++i) line->AppendPoint(g->X(i), g->Y(i));
    return line;
}

std::unique_ptr<PolylineGeometry> RoadSnapper::CutElement(const RoadPosition& p,
                                                          const RouteSegment& segment, bool atEnd) {
    if (p.elementId == 0) return nullptr;
    const std::unique_ptr<PolylineGeometry> g = ElementGeometry(p);
    if (g == nullptr || g->PointCount() < 2) return nullptr;
    const int32_t n = g->PointCount();
    // Travel follows the stored point order when the far end of the line coincides with the
    // segment's matching end. The comparison is exact, and anything else counts as reversed.
    const bool travelling =
        atEnd ? g->X(0) == segment.GetFirstX() && g->Y(0) == segment.GetFirstY()
              : g->X(n - 1) == segment.GetSecondX() && g->Y(n - 1) == segment.GetSecondY();
    const bool reversed = !travelling;
    const CutPoint c = CutAt(*map_.GetCoordinateSystem(), *g, p.position, true);
    auto out = std::make_unique<PolylineGeometry>(2);
    // The head of the line is kept for a last piece in stored order or a first piece against it;
    // the other two cases keep the tail. A reversed first piece is thus built from the line's
    // first point to the cut, and the reversal below makes it start at the cut.
    if (reversed != atEnd) {
        for (int32_t i = 0; i <= c.index && i < n; ++i) out->AppendPoint(g->X(i), g->Y(i));
        out->AppendPoint(c.x, c.y);
    } else {
        out->AppendPoint(c.x, c.y);
        for (int32_t i = c.index + 1; i < n; ++i) out->AppendPoint(g->X(i), g->Y(i));
    }
    if (reversed) ReverseGeometry(*out);
    return out;
}

// Only the line of `from` is loaded and both positions are measured on it, so the caller must pass
// two positions on the same element.
std::unique_ptr<PolylineGeometry> RoadSnapper::CutBetween(const RoadPosition& from,
                                                          const RoadPosition& to) {
    if (from.elementId == 0 || to.elementId == 0) return nullptr;
    const std::unique_ptr<PolylineGeometry> g = ElementGeometry(from);
    if (g == nullptr || g->PointCount() < 2) return nullptr;
    const CoordinateSystem& cs = *map_.GetCoordinateSystem();
    // The cuts are taken in stored order and the piece is turned round afterwards. Going from 800
    // to 300 cuts at 300 and 800, collects the points between them and then reverses, so the
    // result starts at 800.
    const bool backwards = to.position < from.position;
    const CutPoint a = CutAt(cs, *g, backwards ? to.position : from.position, false);
    const CutPoint b = CutAt(cs, *g, backwards ? from.position : to.position, false);
    auto out = std::make_unique<PolylineGeometry>(2);
    out->AppendPoint(a.x, a.y);
    // When both cuts fall between the same two points, the loop adds nothing and the piece is just
    // the two cut points.
    for (int32_t i = a.index + 1; i <= b.index && i < g->PointCount(); ++i)
        out->AppendPoint(g->X(i), g->Y(i));
    out->AppendPoint(b.x, b.y);
    if (backwards) ReverseGeometry(*out);
    return out;
}
