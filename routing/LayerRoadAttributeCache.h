// The road attribute cache over the all-roads layer: finds the road element
// whose "mescal_id" is a graph edge id inside a box, and keeps the most
// recently used records (a fixed number, least recently used dropped first).
// A failed lookup is not remembered, so the next one searches again. The
// navigation keeps one for the current map set; the guidance has its own.
// It does not notice a change of map set: its owner builds a new one.
//
// UI thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "mapdata/RoadAttributeCache.h"

class MapLayerSet;

// Column indexes of the road attributes in a layer's schema; -1 missing,
// -2 not looked up yet.
struct RoadColumns {
    int32_t edgeId = -2;
    int32_t nameId = -2;
    int32_t subtype = -2;
};

// The first road of `layer` in `box` whose "mescal_id" equals `id`, read
// synchronously; null when id is 0, the layer is absent or suspended, no
// such road lies in the box, or it has no geometry. Looks the columns up on
// first use.
std::unique_ptr<RoadAttributes> LoadRoadAttributes(MapObjectSource* layer, RoadColumns& columns,
                                                   int64_t id, const Rect& box);

class LayerRoadAttributeCache : public RoadAttributeCache {
public:
    static constexpr int32_t kDefaultCapacity = 40;

    // A capacity below 1 becomes 40. The layer is not owned; null answers
    // every lookup with null.
    explicit LayerRoadAttributeCache(MapObjectSource* layer, int32_t capacity = kDefaultCapacity);
    // The map set's "drogi_wszystkie" layer.
    LayerRoadAttributeCache(const MapLayerSet& maps, int32_t capacity);
    LayerRoadAttributeCache(const LayerRoadAttributeCache&) = delete;
    LayerRoadAttributeCache& operator=(const LayerRoadAttributeCache&) = delete;

    // Counts the access; a cached record is stamped and returned. Otherwise
    // a full cache first drops its least recently used record (the lowest id
    // among equal stamps), then the road is loaded and kept when found.
    const RoadAttributes* Get(int64_t id, const Rect& box) override;
    MapObjectSource* RoadLayer() override { return layer_; }
    const CoordinateSystem* GetCoordinateSystem() const override;

    int32_t Capacity() const { return capacity_; }
    int32_t Size() const { return int32_t(records_.size()); }
    int32_t HitCount() const { return hits_; }
    bool Holds(int64_t id) const { return records_.count(id) != 0; }

private:
    MapObjectSource* layer_;
    int32_t capacity_;
    RoadColumns columns_;
    std::map<int64_t, std::unique_ptr<RoadAttributes>> records_;
    std::map<int64_t, uint64_t> stamps_;
    uint64_t clock_ = 0;
    int32_t hits_ = 0;
};
