// A point snapped to a road: the road element of the layer of all roads,
// the graph edge it stands for (its "mescal_id"), how far along the element
// the point lies in per mille of its length from its first point, and the
// graph node towards which travel continues. A plain record, copied whole;
// an element id of 0 means there is no position, and every reader tests it.
#pragma once

#include <cstdint>

#include "mapdata/Rect.h"

class MapObjectSource;

struct RoadPosition {
    MapObjectSource* layer = nullptr;  // borrowed; null without a position
    int64_t objectId = 0;
    uint32_t elementId = 0;  // the graph edge id; 0: no position
    int32_t position = 0;    // per mille, 0 at the element's first point
    Rect bounds;             // the object's as the layer query reported it
    uint32_t node = 0;       // 0 when undetermined

    bool Empty() const { return elementId == 0; }
};
