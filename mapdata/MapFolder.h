// One area folder of an opened map set (or the single product folder of a
// map set of the older layout), with the product information of its
// "pr.inf". Owned by the `MapLayerSet` that lists it.
#pragma once

#include <cstdint>
#include <string>

#include "mapdata/ProductInfo.h"

class CoordinateSystem;
class MapLayerSet;

class MapFolder {
public:
    // Reads the product information of the folder at once.
    MapFolder(const std::string& folderPath, int32_t areaIndex, MapLayerSet* mapLayerSet);
    virtual ~MapFolder() = default;
    MapFolder(const MapFolder&) = delete;
    MapFolder& operator=(const MapFolder&) = delete;

    // The coordinate system of the map the folder belongs to.
    CoordinateSystem* GetCoordinateSystem() const;

    std::string name;  // the area code, such as "pol"
    int32_t areaIndex;
    MapLayerSet* mapLayerSet;
    ProductInfo productInfo;
};
