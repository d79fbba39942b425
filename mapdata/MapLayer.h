#pragma once

#include "mapdata/GeometryStyle.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/MapObjectSource.h"

// An overlay layer drawn over the map: a source with its own description and
// a drawing style per object kind.
class MapLayer : public MapObjectSource {
public:
    MapLayer() : info(5) {}

    // The style of objects of that kind. The record may be shared and change
    // with the next call on any layer of the same class: copy it at once.
    virtual const GeometryStyle* GetStyle(int32_t kind) = 0;

    LayerInfo info;
};
