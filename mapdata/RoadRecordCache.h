// The roads behind a route's segments, as the route's object cursor reads
// them: a record per road with its geometry, looked up by the segment's
// element id at a point of the segment. The owner of the route implements
// it over the road layer.
#pragma once

#include <cstdint>

#include "mapdata/Rect.h"

class CoordinateSystem;
class Geometry;
class MapObjectSource;

// A road as the route's road cache holds it; the geometry belongs to the cache.
struct RoadRecord {
    int64_t id = 0;
    uint32_t kind = 0;  // the low 6 bits are the road's kind
    const Geometry* geometry = nullptr;
};

// Turns an element's road identification into the road's record.
class RoadRecordCache {
public:
    virtual ~RoadRecordCache() = default;
    // The cached record, or null when the cache has none.
    virtual const RoadRecord* Lookup(int64_t id, const Rect& pointRect) = 0;
    // The layer of all roads, or null.
    virtual MapObjectSource* RoadLayer() = 0;
    virtual const CoordinateSystem* GetCoordinateSystem() const = 0;
};
