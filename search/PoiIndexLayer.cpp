/*
 * Answers nearest-POI searches over a set of maps, each with its own index database. The
 * constructor pairs each map id with a closed database, and the first search opens them. FindNear
 * gathers candidate ids from the maps near the point, looks up each position, sorts by metres and
 * appends the best to the request. Its working lists are members reused between calls, so a layer
 * serves one search at a time.
 */
#include "search/GeosetLayerSource.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/LayerFileSet.h"
#include "mapdata/LayerFiles.h"
#include "mapdata/ObjectBlock.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/PackedGeometry.h"
#include "mapdata/VectorMapObject.h"
#include "search/PoiIndexDb.h"

namespace {

constexpr int32_t kSearchReachUnits = 200000;  // 2 degrees each way

// The folder of a map file's path joined with "i.idf", no backslash doubled.
std::string IndexPathBeside(const std::string& dataPath) {
    // For "a\b\m.dat" the folder is "a\b" and the result "a\b\i.idf"; a path without a backslash
    // gives "\i.idf".
    const size_t slash = dataPath.find_last_of('\\');
    std::string folder = slash == std::string::npos ? std::string() : dataPath.substr(0, slash);
    std::string path;
    for (char c : folder + "\\i.idf") {
        if (c == '\\' && !path.empty() && path.back() == '\\') continue;
        path += c;
    }
    return path;
}

}  // namespace

PoiIndexLayer::PoiIndexLayer(const std::string& layerNumber, LayerFileSet& layers)
    : GeosetLayerSource(layerNumber, layers) {
    if (Files() == nullptr) return;
    for (uint32_t mapId : Files()->ContainerNumbers()) {
        auto& db = databases_[mapId];
        if (db != nullptr) continue;  // the first file of a map id keeps it
        db = std::make_unique<PoiIndexDb>(mapId, GetLayerIndex());
        const ObjectContainer* container = Files()->Container(mapId);
        // The list borrows the pointer and databases_ keeps ownership. A map without a container
        // is not listed, so its database stays closed and adds no ids.
        if (container != nullptr) unopened_.emplace_back(db.get(), IndexPathBeside(container->Path()));
    }
}

void PoiIndexLayer::OpenIndexes() {
    // Opened together: which maps a search asks depends on where it is.
    for (auto& [db, path] : unopened_) db->Open(path);
    // Emptying the list stops later searches from opening again, so an index that failed to open
    // is not retried.
    unopened_ = {};
}

PoiIndexLayer::~PoiIndexLayer() = default;

bool PoiIndexLayer::PositionOf(int64_t id, int32_t& x, int32_t& y) {
    // A POI is a point record, read where the block holds it; any other
    // record goes through its object.
    if (LayerFiles* files = Files(); files != nullptr) {
        const uint8_t* record = files->PeekObject(id);
        // An id without a record yields no position, and FindNear then drops that hit.
        if (record == nullptr) return false;
        if (ReadPointRecord(record, x, y)) return true;
    }
    std::unique_ptr<MapObject> object(CreateObject(id));
    return object != nullptr && object->GetFirstPoint(x, y);
}

int PoiIndexLayer::FindNear(int32_t x, int32_t y, int32_t, FindNearRequest& request) {
    if (Files() == nullptr) return 0;
    if (!unopened_.empty()) OpenIndexes();
    Rect box{x - kSearchReachUnits, y - kSearchReachUnits, x + kSearchReachUnits,
             y + kSearchReachUnits};
    box.Normalize();
    std::vector<uint32_t>& inBox = inBox_;
    Files()->ContainersInRect(box, inBox);

    std::vector<int64_t>& ids = ids_;
    ids.clear();
    for (const auto& [mapId, db] : databases_) {
        if (std::find(inBox.begin(), inBox.end(), mapId) != inBox.end()) {
            // The limit holds per database: with limit 10 and three maps in the box, up to 30 ids
            // go on to the common sort.
            db->Search(x, y, request.category, request.subcategory, request.name, ids,
                       request.limit);
        }
    }

    const UnitCoordinateSystem mapUnits(100000);
    const CoordinateSystem* cs = GetCoordinateSystem();
    // Without a coordinate system of the layer, distances are measured in units of 100000 per
    // degree.
    if (cs == nullptr) cs = &mapUnits;
    const DistancesTo toPoint(*cs, x, y);
    std::vector<PoiHit>& hits = hits_;
    hits.clear();
    for (int64_t id : ids) {
        int32_t px = 0, py = 0;
        if (!PositionOf(id, px, py)) continue;
        hits.push_back({toPoint.From(px, py), id});
    }
    // The databases rank by Manhattan distance in map units, so the merged hits need a new order
    // by metres.
    std::sort(hits.begin(), hits.end());
    // A negative limit counts as 0, since a plain cast to size_t would make it huge.
    const size_t count = std::min(hits.size(), size_t(std::max(request.limit, 0)));
    request.ids.reserve(request.ids.size() + count);
    request.metres.reserve(request.metres.size() + count);
    for (size_t i = 0; i < count; ++i) {
        request.ids.push_back(hits[i].id);
        request.metres.push_back(hits[i].metres);
    }
    return int(count);
}

MapLayer* SearchMapSetFiles::CreatePoiIndexLayer(const std::string& fileName) {
    const int index = GetLayerFileSet().FindLayer(fileName);
    // A file name that is not found gives null; otherwise its index, say 3, becomes the layer
    // number "3".
    if (index < 0) return nullptr;
    return new PoiIndexLayer(std::to_string(index), GetLayerFileSet());
}
