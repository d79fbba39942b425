// The line a vehicle drives along a calculated route: the route's road
// shapes in travel order, in degrees (longitude, latitude). A segment with a
// geometry of its own gives its points; any other gives its road's shape from
// the road cache, turned to run from the segment's first point. Empty when a
// segment's road or shape cannot be found. Header-only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "mapdata/Geometry.h"
#include "mapdata/Rect.h"
#include "mapdata/RoadAttributeCache.h"
#include "mapdata/Route.h"

inline std::vector<std::pair<double, double>> RouteLineDegrees(const Route& route,
                                                               RoadAttributeCache& roads) {
    std::vector<std::pair<double, double>> line;
    const RoutePart* part = route.PartAt(0);
    if (part == nullptr) return {};
    for (int32_t l = 0; l < part->LegCount(); ++l) {
        const RouteLeg* leg = part->LegAt(l);
        for (int32_t i = 0; i < leg->GetSegmentCount(); ++i) {
            const RouteSegment* s = leg->GetSegment(i);
            if (const Geometry* g = s->GetGeometry()) {
                for (int32_t k = 0; k < g->PointCount(); ++k) {
                    line.emplace_back(g->X(k) / 100000.0, g->Y(k) / 100000.0);
                }
                continue;
            }
            Rect box{s->GetFirstX(), s->GetFirstY(), s->GetSecondX(), s->GetSecondY()};
            box.Normalize();
            const RoadAttributes* road = roads.Get(s->GetEdgeId(), box);
            if (road == nullptr || road->shape == nullptr) return {};
            const Geometry& shape = *road->shape;
            const bool along = shape.X(0) == s->GetFirstX() && shape.Y(0) == s->GetFirstY();
            for (int32_t k = 0; k < shape.PointCount(); ++k) {
                const int32_t j = along ? k : shape.PointCount() - 1 - k;
                line.emplace_back(shape.X(j) / 100000.0, shape.Y(j) / 100000.0);
            }
        }
    }
    return line;
}

// The highest speed (km/h) at which the route takes any of its segments.
inline int32_t FastestSegmentKmh(const Route& route) {
    int32_t fastest = 0;
    for (int32_t p = 0; p < route.PartCount(); ++p) {
        for (int32_t l = 0; l < route.PartAt(p)->LegCount(); ++l) {
            const RouteLeg& leg = *route.PartAt(p)->LegAt(l);
            for (int32_t i = 0; i < leg.GetSegmentCount(); ++i)
                fastest = std::max(fastest, leg.GetSegment(i)->GetSpeed());
        }
    }
    return fastest;
}
