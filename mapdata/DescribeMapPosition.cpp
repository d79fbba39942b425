/*
 * Turns a map position into a line of text and answers two lookups on a road given by id. The
 * description converts degrees to layer units, picks the nearest line from the road layer, and
 * turns to the area layer only if the text is still empty. Objects come from a layer by id, and
 * their attributes are read through column caches kept per thread. A missing layer or object ends
 * a lookup with 0, or leaves the description to whatever else is available.
 */
#include "mapdata/DescribeMapPosition.h"

#include <memory>
#include <string_view>
#include <vector>

#include "mapdata/AddressDatabase.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/ColumnCache.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryMeasurements.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"

namespace {

constexpr const char* kRoads = "drogi_wszystkie";
constexpr const char* kAreas = "background1";

// The position descriptions and road lookups run on the UI thread; a cache
// per thread keeps any other caller apart.
thread_local ColumnCache roadNames("id_nazwy");
// Kept apart from the road cache although the column name is the same, because each cache is asked
// about one layer only.
thread_local ColumnCache areaNames("id_nazwy");
thread_local ColumnCache roadMescalIds("mescal_id");

MapObjectSource* LayerOf(MapLayerSet* layers, const char* name) {
    if (layers == nullptr || !layers->HasLayer(name)) return nullptr;
    return layers->GetLayer(name);
}

bool IsLine(const Geometry& g) {
    return g.Kind() == kGeometrySegment || g.Kind() == kGeometryPolyline;
}

void SplitOid(int64_t oid, uint32_t& low, uint32_t& high) {
    // The unsigned copy keeps the bit pattern, so 0x0000000500000007 splits into low 7 and high 5.
    const auto v = static_cast<uint64_t>(oid);
    low = static_cast<uint32_t>(v);
    high = static_cast<uint32_t>(v >> 32);
}

void AppendNames(std::string& text, LabelDatabase* labels, int64_t group) {
    // A group of 0 or less means the object has no names.
    if (labels == nullptr || group <= 0) return;
    uint32_t low = 0;
    uint32_t high = 0;
    SplitOid(group, low, high);
    std::vector<std::string> names;
    labels->GetLabels(low, high, names);
    // A road without an address description starts with its first name, not
    // with a separator.
    const auto append = [&text](std::string_view part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    for (const std::string& name : names) {
        // A composite label is split so that each part gets its own separator; empty plain names
        // are dropped, which avoids a doubled comma.
        if (IsCompositeLabel(name)) {
            LabelPartReader parts(name);
            while (parts.Next()) append(parts.Name());
        } else if (!name.empty()) {
            append(name);
        }
    }
}

}  // namespace

void DescribeMapPosition(std::string& text, MapLayerSet* layers, AddressDatabase* mapData,
                         LabelDatabase* labels, double x, double y) {
    text.clear();
    if (layers == nullptr || layers->GetCoordinateSystem() == nullptr) return;
    const CoordinateSystem& cs = *layers->GetCoordinateSystem();
    const int32_t px = cs.ToUnits(x);
    const int32_t py = cs.ToUnits(y);

    if (MapObjectSource* roads = LayerOf(layers, kRoads)) {
        // The box only preselects candidates; the nearest one is then chosen by measured distance,
        // with no further limit on how far it may be.
        Rect rect{px - 300, py - 300, px + 300, py + 300};
        rect.Normalize();
        ObjectIdList hits;
        QueryLayer(roads, rect, hits);
        int64_t best = 0;
        int32_t bestDistance = -1;
        for (int32_t i = 0; i < hits.Count(); ++i) {
            // The caller owns both the object and its geometry, so each pass frees them; only the
            // id of the best road is kept, and the object is created again if its names are
            // needed.
            std::unique_ptr<MapObject> object(roads->CreateObject(hits.IdAt(i)));
            if (object == nullptr) continue;
            std::unique_ptr<Geometry> g(object->GetGeometry());
            if (g == nullptr || !IsLine(*g)) continue;
            int32_t qx = 0;
            int32_t qy = 0;
            const int32_t d = DistanceToGeometry(cs, *g, px, py, qx, qy);
            // A negative distance is no result and is skipped. The strict comparison keeps the
            // earlier hit on a tie: distances 40, -1, 12, 12 select the third hit.
            if (d >= 0 && (bestDistance < 0 || d < bestDistance)) {
                best = hits.IdAt(i);
                bestDistance = d;
            }
        }
        // Id 0 stands for no road found.
        if (best != 0) {
            if (mapData != nullptr) {
                uint32_t low = 0;
                uint32_t high = 0;
                SplitOid(best, low, high);
                uint8_t level = 0;
                mapData->GetName(text, static_cast<int32_t>(low), static_cast<int32_t>(high),
                                 level);
            }
            // Exactly 50 metres is already too far: 49 adds the names, 50 leaves the address
            // description alone.
            if (bestDistance < kRoadNameDistance) {
                std::unique_ptr<MapObject> road(roads->CreateObject(best));
                if (road != nullptr)
                    AppendNames(text, labels, road->GetAttribute(roadNames.Get(roads)));
            }
        }
    }

    // The area is also tried when a road was found but gave no text, for example with a null
    // mapData and a road 60 metres away.
    if (!text.empty()) return;
    MapObjectSource* areas = LayerOf(layers, kAreas);
    if (areas == nullptr) return;
    Rect rect{px - 500, py - 500, px + 500, py + 500};
    rect.Normalize();
    ObjectIdList hits(areas->KindsForCategories(8));
    QueryLayer(areas, rect, hits);
    for (int32_t i = 0; i < hits.Count(); ++i) {
        std::unique_ptr<MapObject> object(areas->CreateObject(hits.IdAt(i)));
        if (object == nullptr) continue;
        std::unique_ptr<Geometry> g(object->GetGeometry());
        if (g == nullptr) continue;
        if (g->Kind() != kGeometryPolygon && g->Kind() != kGeometryMultiPolygon) continue;
        if (PointInPolygon(cs, *g, px, py) == 0) continue;
        // The first polygon containing the point settles the search, even if it has no name; later
        // hits are not tried and the text then stays empty.
        const int64_t group = object->GetAttribute(areaNames.Get(areas));
        if (group > 0 && labels != nullptr) {
            uint32_t low = 0;
            uint32_t high = 0;
            SplitOid(group, low, high);
            labels->GetPrimaryLabel(low, high, text);
        }
        return;
    }
}

// A result of 0 also covers a missing road layer, so callers cannot tell that case from an unknown
// id.
int32_t RoadMescalId(MapLayerSet* layers, int64_t roadId) {
    MapObjectSource* roads = LayerOf(layers, kRoads);
    if (roads == nullptr) return 0;
    EnsureLayerAllocator(roads);
    std::unique_ptr<MapObject> road(roads->CreateObject(roadId));
    if (road == nullptr) return 0;
    return road->GetIntAttribute(roadMescalIds.Get(roads));
}

int NearestPointOnRoad(MapLayerSet* layers, int64_t roadId, int32_t x, int32_t y, int32_t& qx,
                       int32_t& qy) {
    MapObjectSource* roads = LayerOf(layers, kRoads);
    if (roads == nullptr || layers->GetCoordinateSystem() == nullptr) return 0;
    const CoordinateSystem& cs = *layers->GetCoordinateSystem();
    EnsureLayerAllocator(roads);
    std::unique_ptr<MapObject> road(roads->CreateObject(roadId));
    if (road == nullptr) return 0;
    std::unique_ptr<Geometry> g(road->GetGeometry());
    if (g == nullptr) return 0;
    // The point count is tested before X(1) and Y(1) are read; a segment with fewer points falls
    // through to 0.
    if (g->Kind() == kGeometrySegment && g->PointCount() >= 2) {
        ProjectOnSegment(cs, g->X(0), g->Y(0), g->X(1), g->Y(1), x, y, qx, qy);
        return 1;
    }
    if (g->Kind() == kGeometryPolyline) {
        int32_t index = 0;
        // A negative result means no nearest segment was found. The segment index is required by
        // the call but not passed on.
        return NearestSegmentOfPolyline(cs, *g, x, y, qx, qy, index) >= 0 ? 1 : 0;
    }
    return 0;
}
