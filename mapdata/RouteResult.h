#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mapdata/Rect.h"

class CoordinateSystem;
class Geometry;
class MapObjectSource;

// What an ObjectCursor reads of a calculated route: a list of groups, each a
// list of result sets, each a sequence of road elements in travel order. The
// routing code implements these over its route; positions are map units.

class RouteElement {
public:
    virtual ~RouteElement() = default;
    virtual int32_t StartX() const = 0;
    virtual int32_t StartY() const = 0;
    virtual int32_t EndX() const = 0;
    virtual int32_t EndY() const = 0;
    // The element is taken backwards when the flag is set and not overridden.
    virtual bool ReverseFlag() const = 0;
    virtual bool ReverseOverride() const = 0;
    // The identification of the element's road, given the point rectangle of
    // the point where the route enters the element.
    virtual int64_t ObjectIdAt(const Rect& pointRect) const = 0;
    // The shape the element carries itself (a road cut at a route point), or
    // null when its road's geometry is to be used.
    virtual const Geometry* Shape() const { return nullptr; }
};

class ResultSet {
public:
    virtual ~ResultSet() = default;
    virtual int32_t Count() const = 0;
    virtual const RouteElement* ElementAt(int32_t index) const = 0;
    virtual Rect Bounds() const = 0;
};

class RouteGroup {
public:
    virtual ~RouteGroup() = default;
    virtual int32_t SetCount() const = 0;
    virtual const ResultSet* SetAt(int32_t index) const = 0;
    virtual Rect Bounds() const = 0;
    // Appends the roads that meet at the end of the element (owned by the
    // list) using the road layer; non-zero on success.
    virtual int Query(const RouteElement& element, std::vector<std::unique_ptr<RouteElement>>& out,
                      MapObjectSource* roadLayer) = 0;
};

class RouteResult {
public:
    virtual ~RouteResult() = default;
    virtual int32_t GroupCount() const = 0;
    virtual RouteGroup* GroupAt(int32_t index) const = 0;
    // The coordinate system of the map the route was calculated on.
    virtual const CoordinateSystem* GetCoordinateSystem() const = 0;
};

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
