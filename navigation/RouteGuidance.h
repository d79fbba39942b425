// What the route walker works on: the route, its road layer and the four
// guidance values, with the steps from one route position to the next; and
// the walker's own cache of the roads behind the route's edges.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "mapdata/CoordinateSystem.h"
#include "navigation/RouteProgress.h"
#include "routing/LayerRoadAttributeCache.h"

class MapObjectSource;
class Route;
class RouteLeg;
class RouteSegment;

struct GuidanceValues {
    // Two turns make a U-turn, and a turn is a turn back, beyond this + 40
    // degrees; carriageways are opposite beyond this - 15 degrees.
    int32_t reverseAngle = 100;
    // The second turn of a U-turn follows within this; also how far the
    // walker looks for a third manoeuvre.
    int32_t uTurnDistanceM = 100;
    int32_t keepAngle = 30;  // below it a deviation is slight
    int32_t turnAngle = 50;  // above it a deviation is a turn
};

class RouteGuidance {
public:
    // Neither is owned. `roads` is the route's "drogi_wszystkie" layer, null
    // for an off-road route; `values` null takes the defaults.
    RouteGuidance(const Route* route, MapObjectSource* roads,
                  const GuidanceValues* values = nullptr);

    // One segment on, over leg and part ends: 1 while on the route; 0 with
    // part -1 past its end (and for a position already past it).
    int NextPosition(RoutePosition& p) const;
    // One segment back: 1 while on the route, else 0 with part -1 (also for
    // a leg without segments).
    int PrevPosition(RoutePosition& p) const;

    // The leg and segment at a position; null outside the route.
    const RouteLeg* LegAt(const RoutePosition& p) const;
    const RouteSegment* SegmentAt(const RoutePosition& p) const;

    const Route* GetRoute() const { return route_; }
    MapObjectSource* RoadLayer() const { return roads_; }
    const GuidanceValues& Values() const { return values_; }
    // The road layer's, or 100000 units a degree.
    const CoordinateSystem& Coordinates() const;

private:
    const Route* route_;
    MapObjectSource* roads_;
    GuidanceValues values_;
    UnitCoordinateSystem defaultCs_{100000};
};

// The walker's roads, looked up by edge id in the box of the segment's two
// node points: the road attribute cache over the guidance's road layer, 40
// records unless told otherwise.
class RoadElementCache : public LayerRoadAttributeCache {
public:
    explicit RoadElementCache(const RouteGuidance& guidance, int32_t capacity = kDefaultCapacity)
        : LayerRoadAttributeCache(guidance.RoadLayer(), capacity) {}
    // The road of a route segment or junction branch.
    const RoadAttributes* Get(const RouteSegment& segment);
    using LayerRoadAttributeCache::Get;
};
