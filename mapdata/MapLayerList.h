#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class MapLayer;

// A small named collection of layers in the order they were added; it owns
// them. The renderer draws it from the last index to the first, so the first
// layer added ends up on top.
class MapLayerList {
public:
    MapLayerList() = default;
    // Deletes every layer still in the list.
    ~MapLayerList();
    MapLayerList(const MapLayerList&) = delete;
    MapLayerList& operator=(const MapLayerList&) = delete;

    // Takes the layer under the name and names its `LayerInfo` after it. False
    // for a null layer or a name already present; the layer then stays the
    // caller's.
    bool Add(const std::string& name, MapLayer* layer);
    // Takes the layer of that name out of the list and hands it to the caller;
    // null when the name is absent.
    MapLayer* Remove(const std::string& name);
    bool Contains(std::string_view name) const;
    // The layer of that name; an absent name yields the layer whose name sorts
    // first, and null when the list is empty.
    MapLayer* Get(std::string_view name) const;
    int32_t Count() const { return static_cast<int32_t>(layers_.size()); }
    // The layer at index; any other index yields the first layer, and null
    // when the list is empty.
    MapLayer* At(int32_t index) const;

private:
    std::vector<MapLayer*> layers_;
    std::map<std::string, MapLayer*, std::less<>> byName_;
};
