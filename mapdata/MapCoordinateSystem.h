// The coordinate system of an opened map set: 100000 units per degree, the
// bounds of the map's layer files, and the map layers made for the geoset's
// layers.
#pragma once

#include <string>

#include "mapdata/CoordinateSystem.h"

class MapLayer;

// What a map set's coordinate system needs of its layer files and of the
// layer classes that serve them: the union of the layers' bounds and a new
// map layer for a layer file name.
class MapLayerFactory {
public:
    virtual ~MapLayerFactory() = default;
    // Extends `bounds` (which starts as {0, 0, -1, -1}) by every layer's bounds.
    virtual void GetBounds(Rect& bounds) const = 0;
    // A layer answering object queries for the layer file, or null.
    virtual MapLayer* CreateDataLayer(const std::string& fileName) = 0;
    // A layer answering POI queries from the map's POI index, or null.
    virtual MapLayer* CreatePoiIndexLayer(const std::string& fileName) = 0;
};

class MapCoordinateSystem : public UnitCoordinateSystem {
public:
    // The factory is not owned and must outlive this object.
    explicit MapCoordinateSystem(MapLayerFactory& layerFiles)
        : UnitCoordinateSystem(100000), layerFiles_(layerFiles) {}

    Rect GetBounds() const override;
    // The bounds of GetBounds, each corner converted with ToDegrees.
    RectD GetBoundsDegrees() const override;
    MapLayer* CreateLayer(const std::string& fileName) override;
    MapLayer* CreateNamedLayer(const std::string& fileName) override;
    // Buildings are served like any other data layer.
    MapLayer* CreateBuildingLayer(const std::string& fileName);

private:
    MapLayerFactory& layerFiles_;
};
