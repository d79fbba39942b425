#include "search/GeosetLayerSource.h"

#include <algorithm>
#include <cstdlib>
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
#include "mapdata/QueryFilter.h"
#include "mapdata/VectorMapObject.h"
#include "search/PoiIndexDb.h"

namespace {

constexpr int32_t kSearchReachUnits = 200000;  // 2 degrees each way
constexpr int32_t kAttributeNumeric = 1;

int32_t ParseLayerNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return int32_t(std::strtol(text.c_str() + i, nullptr, 10));
}

// The folder of a map file's path joined with "i.idf", no backslash doubled.
std::string IndexPathBeside(const std::string& dataPath) {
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

GeosetLayerSource::GeosetLayerSource(const std::string& layerNumber, LayerFileSet& layers)
    : layerIndex_(ParseLayerNumber(layerNumber)), layers_(layers) {
    LayerFiles* files = Files();
    if (files == nullptr) return;
    for (int i = 0;; ++i) {
        std::string name;
        files->ColumnName(i, name);
        if (name.empty()) break;
        schema_.AddColumn(kAttributeNumeric, name);
    }
}

GeosetLayerSource::~GeosetLayerSource() = default;

LayerFiles* GeosetLayerSource::Files() const {
    return layerIndex_ >= 0 && layerIndex_ < layers_.LayerCount() ? layers_.LayerAt(layerIndex_)
                                                                  : nullptr;
}

int GeosetLayerSource::Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
                             int async) {
    LayerFiles* files = Files();
    if (files == nullptr || area == nullptr || collector == nullptr) return -1;
    QueryFilter everything;
    everything.word = -1;
    return files->Query(*area, filter ? *filter : everything, *collector, async != 0);
}

MapObject* GeosetLayerSource::CreateObject(int64_t id) {
    LayerFiles* files = Files();
    if (files == nullptr) return nullptr;
    BlockReference record = files->FetchObject(id);
    if (!record) return nullptr;
    const uint32_t idHigh = uint32_t(uint64_t(id) >> 32);
    return new VectorMapObject(files->AttributeLayoutFor(idHigh), std::move(record),
                               ObjectAllocator(), uint32_t(layerIndex_));
}

int32_t GeosetLayerSource::KindsForCategories(int32_t categoryMask) {
    LayerFiles* files = Files();
    return files ? int32_t(files->CategoryMaskFor(uint32_t(categoryMask))) : 0;
}

int32_t GeosetLayerSource::CategoriesOfKind(int32_t kind) {
    LayerFiles* files = Files();
    return files ? int32_t(files->KindWord(kind)) : 0;
}

PoiIndexLayer::PoiIndexLayer(const std::string& layerNumber, LayerFileSet& layers)
    : GeosetLayerSource(layerNumber, layers) {
    if (Files() == nullptr) return;
    for (uint32_t mapId : Files()->ContainerNumbers()) {
        auto& db = databases_[mapId];
        if (db != nullptr) continue;  // the first file of a map id keeps it
        db = std::make_unique<PoiIndexDb>(mapId, GetLayerIndex());
        const ObjectContainer* container = Files()->Container(mapId);
        if (container != nullptr) db->Open(IndexPathBeside(container->Path()));
    }
}

PoiIndexLayer::~PoiIndexLayer() = default;

bool PoiIndexLayer::PositionOf(int64_t id, int32_t& x, int32_t& y) {
    // A POI is a point record, read where the block holds it; any other
    // record goes through its object.
    if (LayerFiles* files = Files(); files != nullptr) {
        const uint8_t* record = files->PeekObject(id);
        if (record == nullptr) return false;
        if (ReadPointRecord(record, x, y)) return true;
    }
    std::unique_ptr<MapObject> object(CreateObject(id));
    return object != nullptr && object->GetFirstPoint(x, y);
}

int PoiIndexLayer::FindNear(int32_t x, int32_t y, int32_t, FindNearRequest& request) {
    if (Files() == nullptr) return 0;
    Rect box{x - kSearchReachUnits, y - kSearchReachUnits, x + kSearchReachUnits,
             y + kSearchReachUnits};
    box.Normalize();
    std::vector<uint32_t>& inBox = inBox_;
    Files()->ContainersInRect(box, inBox);

    std::vector<int64_t>& ids = ids_;
    ids.clear();
    for (const auto& [mapId, db] : databases_) {
        if (std::find(inBox.begin(), inBox.end(), mapId) != inBox.end()) {
            db->Search(x, y, request.category, request.subcategory, request.name, ids,
                       request.limit);
        }
    }

    const UnitCoordinateSystem mapUnits(100000);
    const CoordinateSystem* cs = GetCoordinateSystem();
    if (cs == nullptr) cs = &mapUnits;
    const DistancesTo toPoint(*cs, x, y);
    std::vector<PoiHit>& hits = hits_;
    hits.clear();
    for (int64_t id : ids) {
        int32_t px = 0, py = 0;
        if (!PositionOf(id, px, py)) continue;
        hits.push_back({toPoint.From(px, py), id});
    }
    std::sort(hits.begin(), hits.end());
    const size_t count = std::min(hits.size(), size_t(std::max(request.limit, 0)));
    request.ids.reserve(request.ids.size() + count);
    request.metres.reserve(request.metres.size() + count);
    for (size_t i = 0; i < count; ++i) {
        request.ids.push_back(hits[i].id);
        request.metres.push_back(hits[i].metres);
    }
    return int(count);
}

namespace {

MapLayer* ObjectLayer(LayerFileSet& layers, const std::string& fileName) {
    const int index = layers.FindLayer(fileName);
    if (index < 0) return nullptr;
    return new GeosetLayerSource(std::to_string(index), layers);
}

}  // namespace

MapLayer* ObjectMapSetFiles::CreateDataLayer(const std::string& fileName) {
    return ObjectLayer(GetLayerFileSet(), fileName);
}

MapLayer* ObjectMapSetFiles::CreatePoiIndexLayer(const std::string& fileName) {
    return ObjectLayer(GetLayerFileSet(), fileName);
}

MapLayer* SearchMapSetFiles::CreateDataLayer(const std::string& fileName) {
    return ObjectLayer(GetLayerFileSet(), fileName);
}

MapLayer* SearchMapSetFiles::CreatePoiIndexLayer(const std::string& fileName) {
    const int index = GetLayerFileSet().FindLayer(fileName);
    if (index < 0) return nullptr;
    return new PoiIndexLayer(std::to_string(index), GetLayerFileSet());
}
