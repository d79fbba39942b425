/*
 * Keeps a map's sources in a vector, their table indexes in a parallel one, and a name map for
 * lookups. AddLayer feeds all three, and LayerInfoAt goes from a source's position through its
 * table index to the table entry. Names are read from the table at the moment a source is added,
 * so the table has to be set first.
 */
#include "mapdata/MapLayerSet.h"

#include "mapdata/CoordinateSystem.h"
#include "mapdata/MapObjectSource.h"

MapLayerSet::MapLayerSet(CoordinateSystem* cs) : coordinateSystem_(cs) {
    if (cs != nullptr) worldBounds_ = cs->GetBoundsDegrees();
}

MapLayerSet::~MapLayerSet() {
    // Left to the language, the smart pointers would go in reverse order of declaration and the
    // raw pointers would not be deleted at all.
    overlayList_.reset();
    areaProducts_.clear();
    products_.clear();
    for (MapObjectSource* source : sources_) delete source;
    sources_.clear();
    delete coordinateSystem_;
    layerTable_.reset();
}

void MapLayerSet::SetLayerTable(LayerTable* table) { layerTable_.reset(table); }

void MapLayerSet::AddLayer(MapObjectSource* source) {
    AddLayer(source, static_cast<int32_t>(sources_.size()));
}

void MapLayerSet::AddLayer(MapObjectSource* source, int32_t tableIndex) {
    if (source == nullptr) return;
    const LayerInfo* entry = layerTable_ != nullptr ? layerTable_->At(tableIndex) : nullptr;
    if (entry != nullptr) byName_.emplace(entry->name, source);
    sources_.push_back(source);
    tableIndexes_.push_back(tableIndex);
}

bool MapLayerSet::HasLayer(std::string_view name) const {
    return byName_.find(name) != byName_.end();
}

MapObjectSource* MapLayerSet::GetLayer(std::string_view name) const {
    auto it = byName_.find(name);
    return it != byName_.end() ? it->second : nullptr;
}

MapObjectSource* MapLayerSet::LayerAt(int32_t index) const {
    if (index < 0 || index >= LayerCount()) return nullptr;
    return sources_[static_cast<size_t>(index)];
}

LayerInfo* MapLayerSet::LayerInfoAt(int32_t index) const {
    if (index < 0 || index >= LayerCount() || layerTable_ == nullptr) return nullptr;
    // If entry 1 got no source, entries 0 and 2 sit at positions 0 and 1, and position 1 still
    // finds entry 2.
    return layerTable_->At(tableIndexes_[static_cast<size_t>(index)]);
}

MapFolder* MapLayerSet::AreaProductAt(int32_t index) const {
    if (index < 0 || index >= AreaProductCount()) return nullptr;
    return areaProducts_[static_cast<size_t>(index)].get();
}

MapFolder* MapLayerSet::ProductAt(int32_t index) const {
    if (index < 0 || index >= ProductCount()) return nullptr;
    return products_[static_cast<size_t>(index)].get();
}

void MapLayerSet::SetOverlayList(MapLayerList* list) { overlayList_.reset(list); }
