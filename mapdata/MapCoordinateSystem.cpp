/*
 * Passes bounds queries and layer creation on to the layer factory, keeping no copy of the bounds,
 * so they are gathered afresh on each call.
 */
#include "mapdata/MapCoordinateSystem.h"

// If the factory extends nothing, the caller gets the starting rectangle back.
Rect MapCoordinateSystem::GetBounds() const {
    Rect bounds;
    layerFiles_.GetBounds(bounds);
    return bounds;
}

RectD MapCoordinateSystem::GetBoundsDegrees() const {
    const Rect bounds = GetBounds();
    return {ToDegrees(bounds.x0), ToDegrees(bounds.y0), ToDegrees(bounds.x1), ToDegrees(bounds.y1)};
}

MapLayer* MapCoordinateSystem::CreateLayer(const std::string& fileName) {
    return layerFiles_.CreateDataLayer(fileName);
}

MapLayer* MapCoordinateSystem::CreateNamedLayer(const std::string& fileName) {
    return layerFiles_.CreatePoiIndexLayer(fileName);
}

MapLayer* MapCoordinateSystem::CreateBuildingLayer(const std::string& fileName) {
    return layerFiles_.CreateDataLayer(fileName);
}
