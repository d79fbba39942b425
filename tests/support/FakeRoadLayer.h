#pragma once

// An all-roads layer in memory for what reads roads by graph edge id: each
// road has a "mescal_id", "id_nazwy" and "podtyp", a kind (its category) and
// a line; a query answers every road whose bounds meet the box, and counts
// itself. It can be suspended like a layer whose card is away.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/AttributeSchema.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectCollector.h"

class FakeRoadLayer : public MapObjectSource {
public:
    struct Road {
        int64_t objectId = 0;
        int32_t edgeId = 0;
        int32_t category = 6;
        int32_t subtype = 0;
        int64_t nameId = 0;
        std::vector<std::pair<int32_t, int32_t>> points;
        bool asSegment = false;  // a two-point segment geometry instead of a line
        bool noGeometry = false;
    };

    FakeRoadLayer() {
        schema_.AddColumn(1, "mescal_id");
        schema_.AddColumn(1, "id_nazwy");
        schema_.AddColumn(1, "podtyp");
    }

    // Adds a road; its object id is its index + 1 unless given.
    Road& Add(Road road) {
        if (road.objectId == 0) road.objectId = int64_t(roads_.size()) + 1;
        roads_.push_back(std::move(road));
        return roads_.back();
    }
    std::vector<Road>& Roads() { return roads_; }

    int queries = 0;
    bool suspended = false;

    int Query(const Rect* area, ObjectCollector* collector, QueryFilter*, int) override {
        ++queries;
        for (const Road& r : roads_) {
            Rect box{r.points[0].first, r.points[0].second, r.points[0].first, r.points[0].second};
            for (auto [x, y] : r.points) box.Extend(x, y);
            if (area->Intersects(box)) collector->Add(&box, r.objectId, r.category);
        }
        return 0;
    }
    MapObject* CreateObject(int64_t id) override {
        for (const Road& r : roads_) {
            if (r.objectId == id) return new RoadObject(r);
        }
        return nullptr;
    }
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override { suspended = true; }
    void Resume() override { suspended = false; }
    bool IsSuspended() override { return suspended; }
    bool HasData() override { return true; }

private:
    class RoadObject : public MapObject {
    public:
        explicit RoadObject(const Road& road) : road_(road) {}
        int32_t GetIntAttribute(int32_t column) const override {
            return column == 0 ? road_.edgeId : column == 2 ? road_.subtype : 0;
        }
        int32_t GetIntAttributeAlt(int32_t column) const override {
            return GetIntAttribute(column);
        }
        int64_t GetAttribute(int32_t column) const override {
            return column == 1 ? road_.nameId : GetIntAttribute(column);
        }
        std::string& GetAttributeText(int32_t, std::string& out) const override { return out; }
        Geometry* GetGeometry() override {
            if (road_.noGeometry) return nullptr;
            const auto& p = road_.points;
            if (road_.asSegment) {
                return new SegmentGeometry(p[0].first, p[0].second, p[1].first, p[1].second);
            }
            auto* line = new PolylineGeometry();
            for (auto [x, y] : p) line->AppendPoint(x, y);
            return line;
        }

    private:
        Road road_;
    };

    std::vector<Road> roads_;
    AttributeColumns schema_;
};
