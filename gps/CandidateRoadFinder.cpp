/*
 * Keeps a set of nearby roads up to date from one position to the next. Search turns the radius
 * into a box in map units, queries the road layer for ids, and builds geometry only for ids not
 * yet in the set. The generation counter stamps each road found and decides at the end of the
 * search which ones have aged out.
 */
#include "gps/CandidateRoadFinder.h"

#include <mutex>

#include "gps/RouteRoadSet.h"
#include "mapdata/BufferAllocator.h"
#include "mapdata/ColumnCache.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"

namespace {

std::mutex directionColumnLock;
ColumnCache directionColumn(CandidateRoadFinder::kDirectionColumn);

int32_t DirectionColumn(MapObjectSource* layer) {
    std::lock_guard<std::mutex> hold(directionColumnLock);
    return directionColumn.Get(layer);
}

// The result is a separate polyline, since the map object it comes from is destroyed at the end of
// the loop pass in Search. Segments are converted, so candidates have one geometry form.
std::unique_ptr<Geometry> RoadGeometry(MapObject& object) {
    std::unique_ptr<Geometry> g(object.GetGeometry());
    if (!g) return nullptr;
    if (g->Kind() == kGeometrySegment) return SegmentToPolyline(*g);
    if (g->Kind() == kGeometryPolyline) return CloneGeometry(*g);
    return nullptr;
}

}  // namespace

void CandidateRoadFinder::SetMap(MapLayerSet* map) {
    map_ = map;
    candidates_.clear();
    generation_ = 1;
}

void CandidateRoadFinder::Search(double longitude, double latitude) {
    // Returning here leaves the generation alone, so searches without a road layer do not age the
    // candidates.
    if (map_ == nullptr || !map_->HasLayer(kRoadLayer)) return;
    MapObjectSource* layer = map_->GetLayer(kRoadLayer);
    if (layer == nullptr) return;
    double dx = 0;
    double dy = 0;
    RadiusBoxDegrees(longitude, latitude, radiusM_, dx, dy);
    // A layer that does not own its allocator (a borrowed frame pool) gets
    // one of its own, so that the objects made here outlive any frame.
    if (!layer->AllocatorSlot().owned) SelectBufferAllocator(layer->AllocatorSlot(), nullptr);
    layer->SetViewParams(0, 0, false, 0, 0, 0.0);

    const CoordinateSystem& cs = *map_->GetCoordinateSystem();
    Rect area{cs.ToUnits(longitude - dx), cs.ToUnits(latitude - dy), cs.ToUnits(longitude + dx),
              cs.ToUnits(latitude + dy)};
    area.Normalize();
    ObjectIdList hits(kindMask_);
    QueryFilter filter;
    filter.word = kindMask_;
    layer->Query(&area, &hits, &filter, 0);

    for (int32_t i = 0; i < hits.Count(); ++i) {
        const int64_t id = hits.IdAt(i);
        auto found = candidates_.find(id);
        if (found != candidates_.end()) {
            found->second.generation = generation_;
            continue;
        }
        std::unique_ptr<MapObject> object(layer->CreateObject(id));
        if (!object) continue;
        const int32_t column = DirectionColumn(layer);
        // A layer without the direction column gives a negative index, and its roads count as
        // two-way.
        const bool oneWay = column >= 0 && object->GetIntAttribute(column) == 1;
        std::unique_ptr<Geometry> geometry = RoadGeometry(*object);
        // The entry is made only after this check, so an id without usable geometry is tried again
        // by the next search that finds it.
        if (!geometry) continue;
        CandidateRoad& road = candidates_[id];
        road.generation = generation_;
        road.geometry = std::move(geometry);
        road.oneWay = oneWay;
    }
    // A road last found in search 5 survives searches 6 and 7 (5 + 2 < 7 is false) and is erased
    // in search 8.
    for (auto it = candidates_.begin(); it != candidates_.end();) {
        it = it->second.generation + 2 < generation_ ? candidates_.erase(it) : std::next(it);
    }
    ++generation_;
}
