/*
 * Connects a map set's area folders to its layer files and to the coordinate system of the opened
 * map; budgets, closing and bounds are passed on to the layer file set.
 */
#include "mapdata/MapSetFiles.h"

#include "base/Path.h"
#include "mapdata/CoordinateSystem.h"

int AreaFolderFiles::Load() { return IsFile(JoinPath(Base(), "layer_config.ini")) ? 0 : -1; }

CoordinateSystem* AreaFolderFiles::CreateCoordinateSystem() {
    return new UnitCoordinateSystem(100000);
}

// The folder set belongs to the base class, so it is already constructed when the layer files are
// built from it.
MapSetLayerFiles::MapSetLayerFiles() : layerFiles_(folderSet_) {}

MapSetLayerFiles::~MapSetLayerFiles() { layerFiles_.Close(); }

void MapSetLayerFiles::SetCacheBudgets(int32_t blockBytes, int32_t nodeBytes) {
    // Testing the sign before the cast keeps a negative budget from turning into a huge size_t.
    layerFiles_.SetBudgets(
        blockBytes > 0 ? static_cast<size_t>(blockBytes) : LayerFileSet::kDefaultBlockBudget,
        nodeBytes > 0 ? static_cast<size_t>(nodeBytes) : LayerFileSet::kDefaultNodeBudget);
}

CoordinateSystem* MapSetLayerFiles::CreateCoordinateSystem() {
    return new MapCoordinateSystem(*this);
}

void MapSetLayerFiles::GetBounds(Rect& bounds) const {
    Rect files;
    layerFiles_.GetBounds(files);
    if (files.IsEmpty()) return;
    if (bounds.IsEmpty()) {
        bounds = files;
    } else {
        bounds.Union(files);
    }
}

MapLayer* MapSetLayerFiles::CreateDataLayer(const std::string&) { return nullptr; }

MapLayer* MapSetLayerFiles::CreatePoiIndexLayer(const std::string&) { return nullptr; }
