/*
 * Holds each layer both in a vector, for order, and in a map, for names; Add and Remove change the
 * two together to keep them in step. Remove gives ownership back, so the destructor deletes only
 * what is left.
 */
#include "mapdata/MapLayerList.h"

#include <algorithm>

#include "mapdata/MapLayer.h"

MapLayerList::~MapLayerList() {
    for (MapLayer* layer : layers_) delete layer;
}

bool MapLayerList::Add(const std::string& name, MapLayer* layer) {
    if (layer == nullptr || byName_.count(name) != 0) return false;
    layers_.push_back(layer);
    byName_.emplace(name, layer);
    layer->info.name = name;
    return true;
}

MapLayer* MapLayerList::Remove(const std::string& name) {
    auto it = byName_.find(name);
    if (it == byName_.end()) return nullptr;
    MapLayer* layer = it->second;
    byName_.erase(it);
    auto pos = std::find(layers_.begin(), layers_.end(), layer);
    if (pos != layers_.end()) layers_.erase(pos);
    return layer;
}

bool MapLayerList::Contains(std::string_view name) const {
    return byName_.find(name) != byName_.end();
}

MapLayer* MapLayerList::Get(std::string_view name) const {
    if (byName_.empty()) return nullptr;
    auto it = byName_.find(name);
    // With "a" and "b" in the list, asking for "c" yields "a"; callers that need an exact match
    // test Contains first.
    return it != byName_.end() ? it->second : byName_.begin()->second;
}

MapLayer* MapLayerList::At(int32_t index) const {
    if (layers_.empty()) return nullptr;
    if (index < 0 || index >= Count()) return layers_.front();
    return layers_[static_cast<size_t>(index)];
}
