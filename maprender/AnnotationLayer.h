// The map view's layer of named point markers ("annotation_layer"): the
// route's start, via and end markers and anything else that wants a symbol
// on the map by name. Each marker keeps its own style; a hit's kind is the
// marker's index, so only the first 32 markers can reach the picture (the
// collectors pass kinds 0..31 only). Markers are kept in memory in the
// order they were added. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapLayer.h"

class AnnotationLayer : public MapLayer {
public:
    static constexpr int32_t kUnitsPerDegree = 100000;

    // One column (text, "name"); coordinates of 100000 units per degree.
    AnnotationLayer();
    ~AnnotationLayer() override;

    // Replaces any marker of that name by a new one at the end of the order,
    // a point at the position (degrees) drawn with a copy of the style. 1.
    int AddPoint(const std::string& name, double longitude, double latitude,
                 const GeometryStyle& style);
    // 1 when a marker of that name was removed (the first one), 0 when none.
    int RemovePoint(const std::string& name);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const std::string& NameAt(int32_t i) const { return items_[static_cast<size_t>(i)].name; }

    // Hands every marker that lies in the area (edges included) to the
    // collector with the area as bounds, the running hit number as id and
    // the marker's index as kind. 0: the layer is always complete.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override;
    // The marker of hit number id of the last query, its name as every text
    // attribute and a copy of its point as geometry; null for an id outside
    // the last query's hits or a marker removed since.
    MapObject* CreateObject(int64_t id) override;
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return true; }
    // The style of marker number kind; the default style for any other kind.
    const GeometryStyle* GetStyle(int32_t kind) override;

private:
    struct Item {
        std::string name;
        std::unique_ptr<Geometry> geometry;
        GeometryStyle style;
    };

    AttributeColumns schema_;
    UnitCoordinateSystem coordinates_{kUnitsPerDegree};
    std::vector<Item> items_;
    // Index in items_ of each hit of the last query.
    std::vector<int64_t> hits_;
    GeometryStyle fallback_;
};
