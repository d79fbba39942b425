/*
 * Takes a folder's name from its path, reads its product information and borrows the set's
 * coordinate system, null without a set.
 */
#include "mapdata/MapFolder.h"

#include "base/Path.h"
#include "mapdata/MapLayerSet.h"

MapFolder::MapFolder(const std::string& folderPath, int32_t areaIndex, MapLayerSet* mapLayerSet)
    : name(GetBaseName(folderPath)), areaIndex(areaIndex), mapLayerSet(mapLayerSet) {
    ReadProductInfo(folderPath, productInfo);
}

CoordinateSystem* MapFolder::GetCoordinateSystem() const {
    return mapLayerSet != nullptr ? mapLayerSet->GetCoordinateSystem() : nullptr;
}
