#pragma once

// A route result built in memory for the tests of the cursor and of what walks
// a route through it: groups of sets of straight elements, a road cache keyed
// by road id, and a road layer that can be suspended.

#include <map>
#include <memory>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/RouteResult.h"

namespace fake_route {

struct Element : RouteElement {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool reverse = false, reverseOverride = false;
    int64_t id = 0;
    std::unique_ptr<Geometry> shape;
    mutable std::vector<Rect> asked;  // the rectangles ObjectIdAt was given

    int32_t StartX() const override { return x0; }
    int32_t StartY() const override { return y0; }
    int32_t EndX() const override { return x1; }
    int32_t EndY() const override { return y1; }
    bool ReverseFlag() const override { return reverse; }
    bool ReverseOverride() const override { return reverseOverride; }
    int64_t ObjectIdAt(const Rect& pointRect) const override {
        asked.push_back(pointRect);
        return id;
    }
    const Geometry* Shape() const override { return shape.get(); }
};

struct Set : ResultSet {
    std::vector<std::unique_ptr<Element>> elements;
    int32_t Count() const override { return int32_t(elements.size()); }
    const RouteElement* ElementAt(int32_t i) const override { return elements[size_t(i)].get(); }
    Rect Bounds() const override {
        Rect r;
        for (const auto& e : elements) {
            Rect b{e->x0, e->y0, e->x1, e->y1};
            b.Normalize();
            if (r.IsEmpty()) {
                r = b;
            } else {
                r.Union(b);
            }
        }
        return r;
    }
};

struct Group : RouteGroup {
    std::vector<std::unique_ptr<Set>> sets;
    int queries = 0;
    int32_t SetCount() const override { return int32_t(sets.size()); }
    const ResultSet* SetAt(int32_t i) const override { return sets[size_t(i)].get(); }
    Rect Bounds() const override {
        Rect r;
        for (const auto& s : sets) {
            const Rect b = s->Bounds();
            if (b.IsEmpty()) continue;
            if (r.IsEmpty()) {
                r = b;
            } else {
                r.Union(b);
            }
        }
        return r;
    }
    // One branch: a copy of the element with its id negated.
    int Query(const RouteElement& element, std::vector<std::unique_ptr<RouteElement>>& out,
              MapObjectSource*) override {
        ++queries;
        auto branch = std::make_unique<Element>();
        branch->id = -static_cast<const Element&>(element).id;
        out.push_back(std::move(branch));
        return 7;
    }
};

// Groups of sets given by their element counts, e.g. {{3, 2}, {5}}. Element k
// (counting over the whole route) runs along y = 0 from x = 10k to 10k + 10
// and belongs to road 100 + k.
struct Route : RouteResult {
    std::vector<std::unique_ptr<Group>> groups;
    UnitCoordinateSystem cs{100000};

    Route() = default;
    explicit Route(const std::vector<std::vector<int>>& shape) {
        int k = 0;
        for (const auto& setSizes : shape) {
            auto group = std::make_unique<Group>();
            for (int size : setSizes) {
                auto set = std::make_unique<Set>();
                for (int i = 0; i < size; ++i, ++k) {
                    auto e = std::make_unique<Element>();
                    e->x0 = 10 * k;
                    e->x1 = 10 * k + 10;
                    e->id = 100 + k;
                    set->elements.push_back(std::move(e));
                }
                group->sets.push_back(std::move(set));
            }
            groups.push_back(std::move(group));
        }
    }
    Element& At(int32_t g, int32_t s, int32_t i) {
        return *groups[size_t(g)]->sets[size_t(s)]->elements[size_t(i)];
    }

    int32_t GroupCount() const override { return int32_t(groups.size()); }
    RouteGroup* GroupAt(int32_t i) const override { return groups[size_t(i)].get(); }
    const CoordinateSystem* GetCoordinateSystem() const override { return &cs; }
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

struct RoadCache : RoadRecordCache {
    struct Road {
        RoadRecord record;
        std::unique_ptr<Geometry> geometry;
    };
    std::map<int64_t, Road> roads;
    SuspendableLayer layer;
    UnitCoordinateSystem cs{100000};

    // A polyline road through the points, in the order given.
    void AddRoad(int64_t id, const std::vector<std::pair<int32_t, int32_t>>& points,
                 uint32_t kind = 0) {
        auto line = std::make_unique<PolylineGeometry>();
        for (auto [x, y] : points) line->AppendPoint(x, y);
        Road& road = roads[id];
        road.geometry = std::move(line);
        road.record = {id, kind, road.geometry.get()};
    }
    const RoadRecord* Lookup(int64_t id, const Rect&) override {
        auto it = roads.find(id);
        return it == roads.end() ? nullptr : &it->second.record;
    }
    MapObjectSource* RoadLayer() override { return &layer; }
    const CoordinateSystem* GetCoordinateSystem() const override { return &cs; }
};

}  // namespace fake_route
