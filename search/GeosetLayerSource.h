// The map layers of an opened map set: `GeosetLayerSource` serves the objects
// of one layer of the map's layer files as they are (every layer but the
// POIs), `PoiIndexLayer` adds the search for POIs near a point through each
// map's POI index "i.idf". `SearchMapSetFiles` makes them for the map's
// coordinate system.
//
// A source is made on the UI thread. Queries and objects come from the
// thread that draws; the POI search runs on its own thread and holds the
// layer's lock from FindNear until it has made the objects it wants.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/CriticalSection.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapSetFiles.h"
#include "search/PoiIndexDb.h"

class LayerFileSet;
class LayerFiles;

class GeosetLayerSource : public MapLayer {
public:
    // `layerNumber`: the index of the layer in the set as decimal text
    // (leading blanks skipped). The set outlives the source. A number outside
    // the set makes a source with no data.
    GeosetLayerSource(const std::string& layerNumber, LayerFileSet& layers);
    ~GeosetLayerSource() override;

    // The layer's query; -1 without the layer or an area. A null filter asks
    // for every kind.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override;
    // The decoded object of an id of this layer; null when its record cannot
    // be had.
    MapObject* CreateObject(int64_t id) override;
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return true; }
    int32_t KindsForCategories(int32_t categoryMask) override;
    int32_t CategoriesOfKind(int32_t kind) override;
    int32_t GetLayerIndex() override { return layerIndex_; }
    // Map data is drawn with the map's style tables, not a layer style.
    const GeometryStyle* GetStyle(int32_t) override { return nullptr; }

protected:
    // The layer's files as the set holds them now: the map manager loads the
    // set again after the layers are made, which replaces every LayerFiles.
    LayerFiles* Files() const;

private:
    int32_t layerIndex_;
    LayerFileSet& layers_;
    AttributeColumns schema_;
};

class PoiIndexLayer : public GeosetLayerSource {
public:
    // Finds the "i.idf" beside each map file of the layer, opened read-only
    // at the layer's first search (a start draws its map without them); a
    // map whose index cannot be opened contributes no POIs.
    PoiIndexLayer(const std::string& layerNumber, LayerFileSet& layers);
    ~PoiIndexLayer() override;

    // Appends to request.ids at most request.limit ids of POIs near (x, y)
    // (map units) matching the request, nearest first by metres (ties by
    // id), and to request.metres their distances; only the maps whose
    // bounds meet the box of 2 degrees each way around the point are asked,
    // each for its `limit` nearest. Ids whose
    // object cannot be made are dropped. The number appended; 0 when the
    // criteria are refused. Takes no lock: callers hold GetLock.
    int FindNear(int32_t x, int32_t y, int32_t reserved, FindNearRequest& request) override;
    CriticalSection* GetLock() override { return &lock_; }

private:
    // The first point of an object's geometry; false when the object or its
    // geometry cannot be made.
    bool PositionOf(int64_t id, int32_t& x, int32_t& y);

    // Opens the indexes not opened yet.
    void OpenIndexes();

    std::map<uint32_t, std::unique_ptr<PoiIndexDb>> databases_;  // by map id
    // Each index's device path, until its first search opens it.
    std::vector<std::pair<PoiIndexDb*, std::string>> unopened_;
    CriticalSection lock_;
    // Working lists of FindNear, kept so that a search allocates nothing
    // once the largest has run.
    std::vector<uint32_t> inBox_;
    std::vector<int64_t> ids_;
    std::vector<PoiHit> hits_;
};

// The layer files of a command that reads objects only (the route
// command): every layer serves its objects, the POI layers too, and no POI
// index is opened.
class ObjectMapSetFiles : public MapSetLayerFiles {
public:
    MapLayer* CreateDataLayer(const std::string& fileName) override;
    MapLayer* CreatePoiIndexLayer(const std::string& fileName) override;
};

// The program's layer files: the layers named "poi" answer POI searches,
// every other layer serves its objects. Kept in a file apart from the
// object-only layers, so that a command that reads objects only does not
// link the POI index and its database.
class SearchMapSetFiles : public ObjectMapSetFiles {
public:
    MapLayer* CreatePoiIndexLayer(const std::string& fileName) override;
};
