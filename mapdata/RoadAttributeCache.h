// The roads behind a route's segments: a record per road element of the
// all-roads layer, found by the graph edge id it carries and a box at a
// point of the segment. The route's object cursor is the lowest reader; the
// routing code implements it over the road layer.
#pragma once

#include <cstdint>
#include <memory>

#include "mapdata/Geometry.h"
#include "mapdata/Rect.h"

class CoordinateSystem;
class MapObjectSource;

// A road element as the cache holds it; the cache owns the record and its
// shape.
struct RoadAttributes {
    int64_t nameId = -1;   // the road's name id; -1 when the layer has no such column
    int32_t subtype = -1;  // 1 a roundabout; -1 when the layer has no such column
    int32_t category = 0;  // the kind the layer reports; smaller is more important
    int64_t objectId = 0;  // the road object's id in its layer
    // The road's points (a segment becomes a two-point line); null when its
    // geometry is neither a segment nor a line.
    std::unique_ptr<PolylineGeometry> shape;
};

// Turns an element's graph edge id into its road's record.
class RoadAttributeCache {
public:
    virtual ~RoadAttributeCache() = default;
    // The record of the road element with that edge id inside `box`, valid
    // until the cache drops it; null when no such road can be read now.
    virtual const RoadAttributes* Get(int64_t id, const Rect& box) = 0;
    // The layer of all roads, or null.
    virtual MapObjectSource* RoadLayer() = 0;
    virtual const CoordinateSystem* GetCoordinateSystem() const = 0;
};
