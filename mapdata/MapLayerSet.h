#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/LayerTable.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/Rect.h"

class CoordinateSystem;
class MapFolder;
class MapObjectSource;

// The layers of one opened map: its coordinate system, its layer table, one
// source per table entry (in table order), the folders of its area products
// and an optional overlay list. It owns everything it holds. The renderer walks
// the sources by index; everyone else looks layers up by name.
class MapLayerSet {
public:
    // Takes the coordinate system and copies its bounds in degrees.
    explicit MapLayerSet(CoordinateSystem* cs);
    // Deletes the overlay list, the folders, the sources, the coordinate system
    // and the layer table, in that order.
    virtual ~MapLayerSet();
    MapLayerSet(const MapLayerSet&) = delete;
    MapLayerSet& operator=(const MapLayerSet&) = delete;

    // Takes the table (set right after construction, before any AddLayer).
    void SetLayerTable(LayerTable* table);
    LayerTable* GetLayerTable() const { return layerTable_.get(); }

    // Takes the source and registers it under the name of the table entry
    // whose index is the number of sources added before it; an existing name
    // keeps its first source. A null source is ignored. A source without a
    // table entry is kept (and deleted with the set) but has no name.
    void AddLayer(MapObjectSource* source);
    // The same for the source of table entry `tableIndex`: it takes that
    // entry's name and description whatever came before it, so a layer that
    // could not be made shifts no later layer onto another entry.
    void AddLayer(MapObjectSource* source, int32_t tableIndex);
    // Whether a source is registered under exactly that name.
    bool HasLayer(std::string_view name) const;
    // The source of that name; null when there is none (callers test HasLayer).
    MapObjectSource* GetLayer(std::string_view name) const;
    int32_t LayerCount() const { return static_cast<int32_t>(sources_.size()); }
    // The source at index in table order, null outside.
    MapObjectSource* LayerAt(int32_t index) const;
    // The table entry describing the source at index; null outside or for a
    // source without an entry.
    LayerInfo* LayerInfoAt(int32_t index) const;

    // Take a folder of an area product, or the product of a map set without a
    // layer configuration; null is ignored. The folder type is completed where
    // maps are opened, so these are templates.
    template <class Folder = MapFolder>
    void AddAreaProduct(Folder* folder) {
        if (folder != nullptr) areaProducts_.emplace_back(folder, &DeleteFolder<Folder>);
    }
    template <class Folder = MapFolder>
    void AddProduct(Folder* folder) {
        if (folder != nullptr) products_.emplace_back(folder, &DeleteFolder<Folder>);
    }
    int32_t AreaProductCount() const { return static_cast<int32_t>(areaProducts_.size()); }
    MapFolder* AreaProductAt(int32_t index) const;
    int32_t ProductCount() const { return static_cast<int32_t>(products_.size()); }
    MapFolder* ProductAt(int32_t index) const;

    // Takes the overlay list (null removes and deletes the current one).
    void SetOverlayList(MapLayerList* list);
    MapLayerList* GetOverlayList() const { return overlayList_.get(); }

    CoordinateSystem* GetCoordinateSystem() const { return coordinateSystem_; }
    // Min longitude, min latitude, max longitude, max latitude.
    const RectD& WorldBounds() const { return worldBounds_; }

    // Set by the map data engine: 3D buildings and landmark models exist.
    bool has3DBuildings = false;
    bool has3DLandmarks = false;

private:
    using FolderPtr = std::unique_ptr<MapFolder, void (*)(MapFolder*)>;
    template <class Folder>
    static void DeleteFolder(MapFolder* folder) {
        delete static_cast<Folder*>(folder);
    }

    std::map<std::string, MapObjectSource*, std::less<>> byName_;
    CoordinateSystem* coordinateSystem_;
    std::unique_ptr<LayerTable> layerTable_;
    std::vector<FolderPtr> areaProducts_;
    std::vector<FolderPtr> products_;
    std::vector<MapObjectSource*> sources_;
    std::vector<int32_t> tableIndexes_;  // per source, its table entry
    std::unique_ptr<MapLayerList> overlayList_;
    RectD worldBounds_;
};
