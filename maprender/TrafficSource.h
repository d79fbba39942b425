// What the map renderer asks of the traffic-jam layer while it collects and
// prepares roads: whether traffic is shown at all, which layers carry it,
// where it lies along a road and whether an event marks a road. The traffic
// layer implements it; without one the renderer draws no traffic. UI thread
// only (the layer guards its own worker's data).
#pragma once

#include <cstdint>

#include "mapdata/Rect.h"
#include "maprender/GeometryTransformer.h"

class TrafficSource {
public:
    virtual ~TrafficSource() = default;
    // Traffic is shown.
    virtual bool IsOn() const = 0;
    virtual bool HasTrafficForLayer(int32_t layerIndex) = 0;
    // The area (map units) of the layer about to be collected.
    virtual void PrepareArea(const Rect& area, int32_t layerIndex) = 0;
    // The traffic segments of the road; false when it has none. With true
    // the table holds one reference of its owner, which the caller releases
    // (SlotCache::Release of the entries) when it has an owner.
    virtual bool FindSegments(int64_t objectId, TrafficSegmentTable& table) = 0;
    // An event of the traffic data marks the road.
    virtual bool HasEvent(int64_t objectId) = 0;
};
