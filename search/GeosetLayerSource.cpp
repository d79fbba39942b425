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

namespace {

constexpr int32_t kAttributeNumeric = 1;

int32_t ParseLayerNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return int32_t(std::strtol(text.c_str() + i, nullptr, 10));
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

