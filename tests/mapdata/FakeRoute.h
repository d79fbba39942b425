#pragma once

// A real route tree built in memory for the tests of the cursor and of what
// walks a route through it: parts of graph legs of straight edge segments,
// a road cache keyed by element id that records where it was asked, and a
// road layer that can be suspended.

#include <map>
#include <memory>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/RoadAttributeCache.h"
#include "mapdata/Route.h"

namespace fake_route {

// A part whose junction query answers one branch: a copy of the segment
// with its edge id negated.
struct Part : RoutePart {
    int queries = 0;
    Part() : RoutePart(nullptr) {}
    bool GetJunctionBranches(const RouteSegment& segment,
                             std::vector<std::unique_ptr<RouteSegment>>& out,
                             MapObjectSource*) override {
        ++queries;
        auto branch = std::make_unique<EdgeSegment>();
        branch->edgeId = -segment.GetEdgeId();
        out.push_back(std::move(branch));
        return true;
    }
};

// Parts of legs given by their segment counts, e.g. {{3, 2}, {5}}. Segment k
// (counting over the whole route) runs along y = 0 from x = 10k to 10k + 10
// and is graph edge 100 + k.
struct TestRoute : Route {
    TestRoute() = default;
    explicit TestRoute(const std::vector<std::vector<int>>& shape) {
        int k = 0;
        for (const auto& legSizes : shape) {
            auto part = std::make_unique<Part>();
            for (int size : legSizes) {
                auto leg = std::make_unique<GraphRouteLeg>();
                for (int i = 0; i < size; ++i, ++k) {
                    EdgeSegment e;
                    e.firstX = 10 * k;
                    e.secondX = 10 * k + 10;
                    e.firstNode = k + 1;
                    e.secondNode = k + 2;
                    e.edgeId = 100 + k;
                    e.length = 10;
                    e.speed = 50;
                    leg->Segments().push_back(std::move(e));
                }
                leg->UpdateTotals();
                part->AddLeg(std::move(leg), false);
            }
            AddPart(std::move(part));
        }
    }
    EdgeSegment& At(int32_t p, int32_t l, int32_t i) {
        return static_cast<GraphRouteLeg*>(PartAt(p)->LegAt(l))->Segments()[size_t(i)];
    }
    Part& PartOf(int32_t p) { return static_cast<Part&>(*PartAt(p)); }
};

struct SuspendableLayer : MapObjectSource {
    bool suspended = false;
    int Query(const Rect*, ObjectCollector*, QueryFilter*, int) override { return 0; }
    MapObject* CreateObject(int64_t) override { return nullptr; }
    AttributeSchema* GetSchema() override { return nullptr; }
    void Suspend() override { suspended = true; }
    void Resume() override { suspended = false; }
    bool IsSuspended() override { return suspended; }
    bool HasData() override { return true; }
};

struct RoadCache : RoadAttributeCache {
    std::map<int64_t, RoadAttributes> roads;
    std::vector<std::pair<int64_t, Rect>> asked;  // every Get's arguments
    SuspendableLayer layer;
    UnitCoordinateSystem cs{100000};

    // A polyline road through the points, in the order given.
    void AddRoad(int64_t id, const std::vector<std::pair<int32_t, int32_t>>& points,
                 uint32_t kind = 0) {
        auto line = std::make_unique<PolylineGeometry>();
        for (auto [x, y] : points) line->AppendPoint(x, y);
        RoadAttributes& road = roads[id];
        road.objectId = id;
        road.category = int32_t(kind);
        road.shape = std::move(line);
    }
    const RoadAttributes* Get(int64_t id, const Rect& pointRect) override {
        asked.emplace_back(id, pointRect);
        auto it = roads.find(id);
        return it == roads.end() ? nullptr : &it->second;
    }
    MapObjectSource* RoadLayer() override { return &layer; }
    const CoordinateSystem* GetCoordinateSystem() const override { return &cs; }
};

}  // namespace fake_route
