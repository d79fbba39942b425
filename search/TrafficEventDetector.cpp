/*
 * Finds the traffic events on the route ahead and gives them their distance along it. An update
 * walks the route once from the cursor to build a bounding box, queries the event layer with that
 * box and files the hits by edge id. A second walk from the same cursor looks up the edge of the
 * route objects it passes, adds up metres as it goes and puts the matches within the reach into
 * results_. Boxes are in map units, while distances are worked out from degrees, so the route and
 * the event layer may have different coordinate systems.
 */
#include "search/TrafficEventDetector.h"

#include <map>
#include <memory>
#include <string>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geodesic.h"
#include "mapdata/Geometry.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapObject.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/PlaneGeometry.h"

namespace {

Rect BoundsOf(const RouteSegment& segment) {
    Rect r{segment.GetFirstX(), segment.GetFirstY(), segment.GetSecondX(), segment.GetSecondY()};
    // The end points come in travel order, so the corners may be swapped: from (500, 200) to (300,
    // 400) the first x is the larger until this call.
    r.Normalize();
    return r;
}

PointD Degrees(const CoordinateSystem& cs, int32_t x, int32_t y) {
    return {cs.ToDegrees(x), cs.ToDegrees(y)};
}

// Metres of the line from the vehicle on: from the vehicle to the end of the
// line's segment nearest to it, then the following segments.
double LengthFrom(const CoordinateSystem& cs, const Geometry& line, const PointD& vehicle) {
    const int32_t n = line.PointCount();
    if (n < 2) return 0;
    int32_t nearest = 0;
    // A negative value means no segment has been measured yet. With equal distances the earlier
    // segment stays, as the comparison is strict.
    double best = -1;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const PointD a = Degrees(cs, line.X(i), line.Y(i));
        const PointD b = Degrees(cs, line.X(i + 1), line.Y(i + 1));
        const PointD q = NearestPointOnSegment(a, b, vehicle);
        const double d = PlaneDistanceSquared(q.x, q.y, vehicle.x, vehicle.y);
        if (best < 0 || d < best) {
            best = d;
            nearest = i;
        }
    }
    PointD from = vehicle;
    double metres = 0;
    // With four points and segment 1 nearest, the sum is vehicle to point 2, then point 2 to point
    // 3.
    for (int32_t i = nearest + 1; i < n; ++i) {
        const PointD p = Degrees(cs, line.X(i), line.Y(i));
        metres += HaversineDistance(from.x, from.y, p.x, p.y);
        from = p;
    }
    return metres;
}

}  // namespace

void TrafficEventDetector::UpdateOnRoute(double x, double y, const CursorPosition& position,
                                         int32_t extra) {
    position_ = position;
    extra_ = extra;
    // Emptied before the checks, so that an update which returns early leaves no events of an
    // earlier position behind.
    results_.clear();
    if (!enabled_ || layer_ == nullptr || route_ == nullptr || roads_ == nullptr) return;
    if (!layer_->HasData() || layer_->IsSuspended()) return;
    const CoordinateSystem* routeCs = roads_->GetCoordinateSystem();
    const CoordinateSystem* eventCs =
        layer_->GetCoordinateSystem() != nullptr ? layer_->GetCoordinateSystem() : routeCs;
    if (routeCs == nullptr) return;

    ObjectCursor start;
    start.Init(route_, roads_);
    if (start.Seek(position) != 1 || start.CurrentMapObject() == nullptr) return;

    // The box of the route objects within the reach.
    Rect box = BoundsOf(*start.CurrentMapObject());
    ObjectCursor walk = start;
    double passed = start.CurrentMapObject()->GetLength();
    for (walk.Next(); walk.IsValid() && walk.CurrentMapObject() != nullptr; walk.Next()) {
        const RouteSegment& segment = *walk.CurrentMapObject();
        if (passed >= reachMetres_) break;
        box.Union(BoundsOf(segment));
        passed += segment.GetLength();
    }
    box = {box.x0 - kBoxMargin, box.y0 - kBoxMargin, box.x1 + kBoxMargin, box.y1 + kBoxMargin};

    // The events in the box, by the edge they lie on.
    std::multimap<int32_t, PoiWarningItem> filed;
    {
        // The block ends the lock once the hits are copied into items; the second walk needs
        // nothing from the layer.
        LayerLock lock(layer_);
        ObjectIdList hits;
        if (QueryLayer(layer_, box, hits, kQueryFilterWord) < 0) return;
        for (int32_t i = 0; i < hits.Count(); ++i) {
            std::unique_ptr<MapObject> event(layer_->CreateObject(hits.IdAt(i)));
            if (event == nullptr) continue;
            std::unique_ptr<Geometry> point(event->GetGeometry());
            if (point == nullptr || point->PointCount() == 0) continue;
            PoiWarningItem item;
            item.categoryId = kCategory;
            item.subcategoryId = kSubcategory;
            item.iconId = event->GetIntAttribute(kIconColumn);
            item.objectId = static_cast<uint64_t>(hits.IdAt(i));
            item.x = eventCs->ToDegrees(point->X(0));
            item.y = eventCs->ToDegrees(point->Y(0));
            item.name = std::to_string(event->GetIntAttribute(kNumberColumn));
            item.threshold = reachMetres_;
            item.trafficFlag = 1;
            filed.emplace(event->GetIntAttribute(kEdgeColumn), std::move(item));
        }
    }
    if (filed.empty()) return;

    // Along the route: the vehicle's object counts from the vehicle, the
    // others from their start.
    double d = 0;
    for (walk = start; walk.IsValid() && d < reachMetres_ && !filed.empty(); walk.Next()) {
        const RouteSegment* segment = walk.CurrentMapObject();
        if (segment == nullptr) break;
        const auto [first, last] = filed.equal_range(segment->GetEdgeId());
        for (auto it = first; it != last; ++it) {
            PoiWarningItem& item = it->second;
            // d is 0 while the vehicle's own object is handled. If 300 m of it remain and an event
            // lies 120 m from the start of the next object, that event gets 420 m.
            const PointD from = d == 0
                                    ? PointD{x, y}
                                    : Degrees(*routeCs, segment->GetFirstX(), segment->GetFirstY());
            item.distance = d + HaversineDistance(item.x, item.y, from.x, from.y);
            // An object that starts within the reach may end beyond it.
            if (item.distance <= item.threshold) results_.insert(std::move(item));
        }
        // Matched events leave the map, so an edge the route passes twice reports them at the
        // first passing, and the walk can stop as soon as none remain.
        filed.erase(first, last);
        std::unique_ptr<Geometry> line = d == 0 ? walk.CurrentGeometry() : nullptr;
        d += line != nullptr ? LengthFrom(*routeCs, *line, {x, y}) : segment->GetLength();
    }
}
