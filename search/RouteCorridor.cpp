/*
 * Turns the route ahead of a point into a polyline, then into one rectangle per segment. BuildAxis
 * needs SetRoute first; BuildBoxes works on any point list.
 */
#include "search/RouteCorridor.h"

#include <algorithm>

#include "mapdata/PlaneGeometry.h"

void RouteCorridor::SetRoute(Route* route, RoadAttributeCache* roads) {
    walker_.SetSource(route, roads);
}

std::vector<PointD> RouteCorridor::BuildAxis(double x, double y, const CursorPosition& position,
                                             double length) {
    std::vector<PointD> axis;
    if (!walker_.SeekNearestSegment(position, x, y)) return axis;
    axis.push_back({x, y});
    double sum = 0;
    while (walker_.Next()) {
        PointD p;
        walker_.GetPointDegrees(p.x, p.y);
        // With length 0.02 and steps of 0.015 and 0.01, the sum reaches 0.025 at the second point,
        // which is still kept.
        sum += PlaneDistance(axis.back().x, axis.back().y, p.x, p.y);
        axis.push_back(p);
        if (sum >= length) break;
    }
    return axis;
}

std::vector<RectD> RouteCorridor::BuildBoxes(const std::vector<PointD>& axis, double margin) {
    std::vector<RectD> boxes;
    for (size_t i = 1; i < axis.size(); ++i) {
        const PointD& a = axis[i - 1];
        const PointD& b = axis[i];
        // Points (8.0, 50.0) and (8.2, 50.1) with margin 0.01 give 7.99, 49.99 to 8.21, 50.11.
        boxes.push_back({std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin,
                         std::max(a.x, b.x) + margin, std::max(a.y, b.y) + margin});
    }
    return boxes;
}
