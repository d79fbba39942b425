// POIs of one category (optionally one subcategory and a name fragment) near
// a point, from the map's "poi" layer and the user POI layer: either the
// layers' own nearest matches, or everything that passes in a list of
// rectangles (boxes along a route). The POI search dialog runs it on a worker
// thread and reads the results afterwards; every use of a layer's objects
// holds that layer's lock, from its query to the last object read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/Rect.h"

class LabelDatabase;
class MapLayerSet;
class MapObjectSource;
class PoiInfo;

class PoiSearch {
public:
    // Any of them may be null.
    PoiSearch(LabelDatabase* labels, MapLayerSet* layers, MapObjectSource* userPoiLayer);
    ~PoiSearch();
    PoiSearch(const PoiSearch&) = delete;
    PoiSearch& operator=(const PoiSearch&) = delete;

    void ClearResults();

    // (x, y) in degrees; subcategory 0 and an empty name accept any. Map POIs
    // (only for a point inside the map) before user POIs, the first `limit`
    // of them kept and sorted by the result order. A user layer that is a
    // UserPoiFinder matches the name as a prefix, others as a fragment
    // through FindNear. The number of results, or
    // the negative answer of the map layer's search (try again later).
    int SearchNear(double x, double y, int32_t category, int32_t subcategory,
                   const std::string& name, int32_t limit);
    // Scans the rectangles (degrees) in order, map POIs first, and keeps the
    // first `limit` by the result order; once more than `limit` are found the
    // remaining rectangles are skipped. The name fragment matches the short
    // name in any letter case.
    int SearchInAreas(double x, double y, int32_t category, int32_t subcategory,
                      const std::string& name, int32_t limit, const std::vector<RectD>& areas);

    // Nearest first, then by object id (unsigned).
    const std::vector<std::unique_ptr<PoiInfo>>& Results() const { return results_; }

private:
    MapObjectSource* MapPoiLayer() const;
    void FindColumns(MapObjectSource* layer);

    LabelDatabase* labels_;
    MapLayerSet* layers_;
    MapObjectSource* userPoiLayer_;
    std::vector<std::unique_ptr<PoiInfo>> results_;
    bool columnsFound_ = false;
    int32_t categoryColumn_ = -1;
    int32_t subcategoryColumn_ = -1;
    int32_t shortNameColumn_ = -1;
};

// The result order: distance ascending, then the 64-bit object id ascending
// (high word first), both unsigned.
bool PoiResultBefore(const PoiInfo& a, const PoiInfo& b);
