// What the tests of the POI warner and its providers drive: a route of
// straight segments through given points (map units, 100000 per degree),
// split into legs at via points, and in-memory POI and traffic layers over
// the same units. Segment k is graph edge 100 + k; its length is its
// great-circle length in metres.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/Geodesic.h"
#include "mapdata/Geometry.h"
#include "search/CorridorSegment.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapdata/FakeRoute.h"

namespace corridor_world {

using Units = std::pair<int32_t, int32_t>;

constexpr double kUnitsPerDegree = 100000.0;

inline double Deg(int32_t units) { return units / kUnitsPerDegree; }

// Metres between two points given in units.
inline double Metres(Units a, Units b) {
    return HaversineDistance(Deg(a.first), Deg(a.second), Deg(b.first), Deg(b.second));
}

// legSizes: the number of segments per leg, one part; their sum is
// points.size() - 1.
struct WorldRoute {
    fake_route::TestRoute route;
    fake_route::RoadCache roads;
    std::vector<Units> points;

    WorldRoute(std::vector<Units> through, std::vector<int> legSizes)
        : route(std::vector<std::vector<int>>{legSizes}), points(std::move(through)) {
        int32_t k = 0;
        for (int32_t leg = 0; leg < int32_t(legSizes.size()); ++leg) {
            for (int32_t i = 0; i < legSizes[size_t(leg)]; ++i, ++k) {
                EdgeSegment& s = route.At(0, leg, i);
                const Units a = points[size_t(k)];
                const Units b = points[size_t(k) + 1];
                s.firstX = a.first;
                s.firstY = a.second;
                s.secondX = b.first;
                s.secondY = b.second;
                s.length = int32_t(Metres(a, b));
                auto line = std::make_unique<PolylineGeometry>();
                line->AppendPoint(a.first, a.second);
                line->AppendPoint(b.first, b.second);
                s.SetGeometry(std::move(line));
            }
        }
    }
};

// A user POI layer (columns 0 category, 1 subcategory, 2 brand, 3 name,
// 9 information) in the route's units.
struct PoiLayer {
    fake::Layer layer;
    UnitCoordinateSystem units{int32_t(kUnitsPerDegree)};

    PoiLayer() { layer.SetCoordinateSystem(&units); }

    void Add(int64_t id, Units at, int32_t category, int32_t subcategory,
             const std::string& name = "", const std::string& info = "", int32_t brand = 0) {
        fake::Object o;
        o.id = id;
        o.kind = 1;
        o.points = {at.first, at.second};
        o.ints = {{0, category}, {1, subcategory}, {2, brand}};
        o.texts = {{3, name}, {9, info}};
        layer.Add(std::move(o));
    }
};

// Traffic events: attribute 1 their number, 2 their icon, 13 the edge they
// lie on.
struct EventLayer {
    fake::Layer layer;
    UnitCoordinateSystem units{int32_t(kUnitsPerDegree)};

    EventLayer() { layer.SetCoordinateSystem(&units); }

    void Add(int64_t id, Units at, int32_t edge, int32_t number = 7, int32_t icon = 3) {
        fake::Object o;
        o.id = id;
        o.kind = 2;
        o.points = {at.first, at.second};
        o.ints = {{1, number}, {2, icon}, {13, edge}};
        layer.Add(std::move(o));
    }
};

inline WarnedSubcategory Warned(int32_t category, int32_t subcategory, int32_t warningMetres = 1000,
                                int32_t corridorMetres = 800) {
    return {category, subcategory, warningMetres, corridorMetres};
}

}  // namespace corridor_world
