/*
 * Finds road elements by graph edge id and keeps their attributes for reuse. Get answers from its
 * records when it can; otherwise it makes room and calls LoadRoadAttributes, which searches the
 * layer inside the box and copies what it needs out of the map object. The column indexes are
 * looked up once and then shared by all loads of one cache.
 */
#include "routing/LayerRoadAttributeCache.h"

#include "mapdata/AttributeSchema.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "routing/RoadSnapper.h"

namespace {

void FindColumns(MapObjectSource& layer, RoadColumns& columns) {
    // edgeId stands for all three columns. A layer without a schema sets them to -1, which is
    // final: the schema is not asked again.
    if (columns.edgeId != -2) return;
    const AttributeSchema* schema = layer.GetSchema();
    columns.edgeId = schema != nullptr ? schema->FindColumn("mescal_id") : -1;
    columns.nameId = schema != nullptr ? schema->FindColumn("id_nazwy") : -1;
    columns.subtype = schema != nullptr ? schema->FindColumn("podtyp") : -1;
}

std::unique_ptr<PolylineGeometry> LineOf(const Geometry& g) {
    if (g.Kind() == kGeometrySegment) return SegmentToPolyline(g);
    if (g.Kind() != kGeometryPolyline) return nullptr;
    auto line = std::make_unique<PolylineGeometry>(g.PointCount());
    for (int32_t i = 0; i < g.PointCount(); ++i) line->AppendPoint(g.X(i), g.Y(i));
    return line;
}

}  // namespace

std::unique_ptr<RoadAttributes> LoadRoadAttributes(MapObjectSource* layer, RoadColumns& columns,
                                                   int64_t id, const Rect& box) {
    if (id == 0 || layer == nullptr || layer->IsSuspended()) return nullptr;
    FindColumns(*layer, columns);
    if (columns.edgeId < 0) return nullptr;
    layer->SetViewParams(0, 0, false, 0, 0, 0.0);
    ObjectIdList hits(-1);
    QueryLayer(layer, box, hits);
    for (int32_t i = 0; i < hits.Count(); ++i) {
        std::unique_ptr<MapObject> road(layer->CreateObject(hits.IdAt(i)));
        // The box only narrows the search; the id decides. Objects that cannot be created are
        // passed over.
        if (road == nullptr || int64_t(road->GetIntAttribute(columns.edgeId)) != id) continue;
        std::unique_ptr<Geometry> geometry(road->GetGeometry());
        // The first road with the id settles the result, so a missing geometry ends the search
        // instead of trying the next hit.
        if (geometry == nullptr) return nullptr;
        auto record = std::make_unique<RoadAttributes>();
        if (columns.nameId >= 0) record->nameId = road->GetAttribute(columns.nameId);
        if (columns.subtype >= 0) record->subtype = road->GetIntAttribute(columns.subtype);
        record->category = hits.KindAt(i);
        record->objectId = hits.IdAt(i);
        // Null for a geometry that is neither a segment nor a polyline; the record is returned all
        // the same.
        record->shape = LineOf(*geometry);
        return record;
    }
    return nullptr;
}

LayerRoadAttributeCache::LayerRoadAttributeCache(MapObjectSource* layer, int32_t capacity)
    : layer_(layer), capacity_(capacity >= 1 ? capacity : kDefaultCapacity) {}

LayerRoadAttributeCache::LayerRoadAttributeCache(const MapLayerSet& maps, int32_t capacity)
    : LayerRoadAttributeCache(maps.GetLayer(kRoadLayerName), capacity) {}

const CoordinateSystem* LayerRoadAttributeCache::GetCoordinateSystem() const {
    return layer_ != nullptr ? layer_->GetCoordinateSystem() : nullptr;
}

const RoadAttributes* LayerRoadAttributeCache::Get(int64_t id, const Rect& box) {
    ++clock_;
    auto found = records_.find(id);
    if (found != records_.end()) {
        stamps_[id] = clock_;
        ++hits_;
        return found->second.get();
    }
    // Room is made before the load, so a lookup that then fails has still cost a full cache its
    // oldest record.
    if (int32_t(records_.size()) >= capacity_) {
        auto oldest = stamps_.begin();
        for (auto it = stamps_.begin(); it != stamps_.end(); ++it) {
            if (it->second < oldest->second) oldest = it;
        }
        records_.erase(oldest->first);
        stamps_.erase(oldest);
    }
    std::unique_ptr<RoadAttributes> record = LoadRoadAttributes(layer_, columns_, id, box);
    if (record == nullptr) return nullptr;
    // Stamped only after a successful load, so that records_ and stamps_ hold the same ids; the
    // eviction above relies on that. The returned pointer belongs to the cache and ends with its
    // record.
    stamps_[id] = clock_;
    return (records_[id] = std::move(record)).get();
}
