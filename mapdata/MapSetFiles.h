// The area folders and layer files of one map set as the map manager, the
// opening of a map set and its address database use them: the area folders
// (`MapFolderSet`), loading and closing the layer files with their cache
// budgets, and the coordinate system of the opened map, which makes its
// layer objects. `MapSetLayerFiles` is the program's; `AreaFolderFiles`
// knows only the area folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/LayerFileSet.h"
#include "mapdata/MapCoordinateSystem.h"
#include "mapdata/MapFolderSet.h"

class CoordinateSystem;

class MapSetFiles {
public:
    virtual ~MapSetFiles() = default;

    MapFolderSet& GetFolderSet() { return folderSet_; }
    const MapFolderSet& GetFolderSet() const { return folderSet_; }
    const std::string& Base() const { return folderSet_.Base(); }
    const std::vector<std::string>& Folders() const { return folderSet_.Folders(); }

    // The two cache budgets of the layer files, in bytes.
    virtual void SetCacheBudgets(int32_t blockBytes, int32_t nodeBytes) = 0;
    // Loads the layer files of the folder set's areas: 0, or -1 when
    // "layer_config.ini" cannot be read.
    virtual int Load() = 0;
    virtual void Close() = 0;
    // A new coordinate system of the map over these files (the caller owns it).
    virtual CoordinateSystem* CreateCoordinateSystem() = 0;

protected:
    MapFolderSet folderSet_;
};

// Area folders only. Its coordinate system covers the whole globe at 100000
// units per degree and makes no layer objects.
class AreaFolderFiles : public MapSetFiles {
public:
    void SetCacheBudgets(int32_t, int32_t) override {}
    int Load() override;
    void Close() override {}
    CoordinateSystem* CreateCoordinateSystem() override;
};

// The layer files of the area folders ("layer_config.ini"), with their caches
// and decoder. The coordinate system of the map is a `MapCoordinateSystem`
// over them; the map layer objects come from the layer classes of the search
// code, which override the two Create functions (until then the map has no
// layer objects).
class MapSetLayerFiles : public MapSetFiles, public MapLayerFactory {
public:
    MapSetLayerFiles();
    ~MapSetLayerFiles() override;

    void SetCacheBudgets(int32_t blockBytes, int32_t nodeBytes) override;
    int Load() override { return layerFiles_.Load(); }
    void Close() override { layerFiles_.Close(); }
    CoordinateSystem* CreateCoordinateSystem() override;

    void GetBounds(Rect& bounds) const override;
    MapLayer* CreateDataLayer(const std::string& fileName) override;
    MapLayer* CreatePoiIndexLayer(const std::string& fileName) override;

    LayerFileSet& GetLayerFileSet() { return layerFiles_; }

private:
    LayerFileSet layerFiles_;
};
