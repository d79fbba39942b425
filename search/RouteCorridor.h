// The centre line and the boxes of a corridor along a calculated route,
// starting at the vehicle: the POI warner and the POI search along the route
// query the boxes. Everything is in degrees, lengths too (plane distances in
// degrees, no metres). The route and its road source are borrowed and must
// outlive the corridor or be replaced first. UI thread only.
#pragma once

#include <vector>

#include "mapdata/ObjectCursor.h"
#include "mapdata/PointBuffer.h"
#include "mapdata/Rect.h"
#include "mapdata/RoutePointWalker.h"

class RouteCorridor {
public:
    // Both null (or either) leaves a corridor that builds no axis.
    void SetRoute(Route* route, RoadAttributeCache* roads);
    // (x, y) first, then the route's points from the end of the segment of
    // the object at `position` nearest to (x, y) on, across the following
    // objects, until the summed plane distance between consecutive axis
    // points reaches `length` (that point included) or the route ends.
    // Empty when the position or its geometry is not available.
    std::vector<PointD> BuildAxis(double x, double y, const CursorPosition& position,
                                  double length);
    // For each pair of consecutive points, the rectangle holding both grown
    // by `margin` on every side; none for fewer than two points.
    static std::vector<RectD> BuildBoxes(const std::vector<PointD>& axis, double margin);

private:
    RoutePointWalker walker_;
};
