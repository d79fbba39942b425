#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/LayerInfo.h"

// The layers of an opened map as its configuration lists them: one
// `LayerInfo` per layer, in configuration order. The i-th entry describes the
// i-th source of the map's `MapLayerSet`.
class LayerTable {
public:
    // The largest scale the map is shown at ("ZoomMax").
    int32_t maxZoom = 200000;
    std::string name;

    // Takes a non-null entry and appends it; false for null.
    bool Add(LayerInfo* entry);
    bool Add(std::unique_ptr<LayerInfo> entry) { return Add(entry.release()); }
    // The entry at index, null outside 0..Count() - 1.
    LayerInfo* At(int32_t index) const;
    // The first entry of that name (exact match), null when none. Callers
    // switch a map layer on or off through the entry's visible flag.
    LayerInfo* FindByName(std::string_view layerName) const;
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

private:
    std::vector<std::unique_ptr<LayerInfo>> entries_;
};
