/*
 * Lists the traffic events lying on the next stretch of a route, each with its distance from the
 * vehicle, category text and road names. The sources and the route are set first, in either order;
 * Build then walks a limited number of segments from the vehicle, notes the distance at which each
 * road edge starts, and queries the traffic layer with one box around them all. Events are matched
 * to the route by edge id, so a hit inside the box but on another road is dropped. The route
 * cursor supplies the coordinate system and road layer too, so nothing can be built without it.
 */
#include "navigation/RouteTrafficList.h"

#include <map>

#include "mapdata/AddressDatabase.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geodesic.h"
#include "mapdata/Geometry.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "navigation/NaviEnvironment.h"

namespace {

// Where a walked edge begins: metres from the vehicle to its first point, and that point in map
// units. The vehicle's own edge holds 0.
struct EdgeStart {
    int32_t distance = 0;
    int32_t x = 0;
    int32_t y = 0;
};

}  // namespace

int32_t CategoryTextId(int32_t code) {
    switch (code) {
        case 9:
            return kUiTextCategory9;
        case 10:
            return kUiTextCategory10;
        case 11:
            return kUiTextCategory11;
        case 12:
            return kUiTextCategory12;
        default:
            return kUiTextCategoryOther;
    }
}

void CategoryCodeText(std::string& out, int32_t code, NaviEnvironment* env) {
    out = env == nullptr ? std::string() : env->Text(CategoryTextId(code));
}

// Cuts rather than rounds: 999 gives "999 m", 1999 gives "1,9 km", 9999 gives "9,9 km" and 10000
// gives "10 km".
void FormatRouteDistance(std::string& out, int32_t metres) {
    if (metres <= 999) {
        out = std::to_string(metres) + " m";
    } else if (metres > 9999) {
        out = std::to_string(metres / 1000) + " km";
    } else {
        out = std::to_string(metres / 1000) + "," + std::to_string(metres % 1000 / 100) + " km";
    }
}

// Uses the two end points only, so a bend may reach outside the box. Normalize is needed because a
// segment can run in any direction.
void GetMapObjectBounds(const RouteSegment& segment, Rect& out) {
    out = {segment.GetFirstX(), segment.GetFirstY(), segment.GetSecondX(), segment.GetSecondY()};
    out.Normalize();
}

RouteTrafficList::RouteTrafficList(int32_t segmentLimit, NaviEnvironment* env)
    : env_(env), segmentLimit_(segmentLimit) {}

RouteTrafficList::~RouteTrafficList() = default;

// The pointers are stored even when the answer is false; Build checks them again.
bool RouteTrafficList::SetSources(LabelDatabase* labels, MapObjectSource* traffic,
                                  AddressDatabase* mapData) {
    labels_ = labels;
    traffic_ = traffic;
    mapData_ = mapData;
    return labels != nullptr && traffic != nullptr && mapData != nullptr;
}

// Clears the old list first, so a failed call leaves no events of the previous route. False also
// means the vehicle's position could not be found on the route.
bool RouteTrafficList::SetRoute(Route* route, RoadAttributeCache* roads,
                                const RoutePosition& vehicle, double longitude, double latitude) {
    Clear();
    if (route == nullptr || roads == nullptr) return false;
    cursor_ = std::make_unique<ObjectCursor>();
    cursor_->Init(route, roads);
    vehicle_ = vehicle;
    longitude_ = longitude;
    latitude_ = latitude;
    return cursor_->Seek({vehicle.part, vehicle.leg, vehicle.segment}) == 1;
}

void RouteTrafficList::Clear() {
    entries_.clear();
    distance_ = 0;
    vehicle_ = {};
    cursor_.reset();
}

// Needs a cursor and a coordinate system; Build checks both before calling.
double RouteTrafficList::FromVehicle(int32_t x, int32_t y) const {
    const CoordinateSystem& cs = *cursor_->Owner()->GetCoordinateSystem();
    return HaversineDistance(longitude_, latitude_, cs.ToDegrees(x), cs.ToDegrees(y));
}

double RouteTrafficList::Between(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    const CoordinateSystem& cs = *cursor_->Owner()->GetCoordinateSystem();
    return HaversineDistance(cs.ToDegrees(x0), cs.ToDegrees(y0), cs.ToDegrees(x1),
                             cs.ToDegrees(y1));
}

// False means that a source, the route or the traffic data is not ready; true may still come with
// an empty list.
bool RouteTrafficList::Build() {
    entries_.clear();
    if (traffic_ == nullptr || cursor_ == nullptr || labels_ == nullptr || mapData_ == nullptr ||
        !cursor_->IsValid() || cursor_->Owner()->GetCoordinateSystem() == nullptr) {
        return false;
    }
    if (!traffic_->HasData() || traffic_->IsSuspended()) return false;

    std::map<int32_t, EdgeStart> edges;
    Rect box;
    GetMapObjectBounds(*cursor_->CurrentMapObject(), box);
    int32_t vehicleEdge = 0;
    distance_ = 0;
    // Walks a copy, so cursor_ stays at the vehicle and Build can be repeated.
    ObjectCursor walk = *cursor_;
    for (int32_t n = 0; n < segmentLimit_ && walk.IsValid(); ++n, walk.Next()) {
        const RouteSegment& segment = *walk.CurrentMapObject();
        // Stored before the length is added, so it is the distance to the segment's start. With
        // 120 m left on the first segment and a second of 300 m, the starts are 0, 120 and 420. An
        // edge met twice keeps its later entry.
        edges[segment.GetEdgeId()] = {distance_, segment.GetFirstX(), segment.GetFirstY()};
        // The first segment counts from the vehicle, not from its start; a
        // vehicle standing on the segment's end does not make the next one
        // count from the vehicle too.
        if (n != 0) {
            distance_ += segment.GetLength();
        } else {
            distance_ = int32_t(FromVehicle(segment.GetSecondX(), segment.GetSecondY()));
            vehicleEdge = segment.GetEdgeId();
        }
        Rect bounds;
        GetMapObjectBounds(segment, bounds);
        box.Union(bounds);
    }
    box = {box.x0 - kBoxMargin, box.y0 - kBoxMargin, box.x1 + kBoxMargin, box.y1 + kBoxMargin};

    ObjectIdList hits;
    QueryFilter filter;
    filter.word = kQueryFilterWord;
    if (traffic_->Query(&box, &hits, &filter, 0) < 0) return true;

    for (int32_t i = 0; i < hits.Count(); ++i) {
        std::unique_ptr<MapObject> event(traffic_->CreateObject(hits.IdAt(i)));
        if (event == nullptr) continue;
        const int32_t edge = event->GetIntAttribute(kEdgeColumn);
        const auto on = edges.find(edge);
        // The box also catches events on roads beside the route; only walked edges count.
        if (on == edges.end()) continue;
        RouteTrafficEvent entry;
        CategoryCodeText(entry.categoryText, event->GetIntAttribute(kCategoryColumn), env_);
        entry.number = event->GetIntAttribute(kNumberColumn);
        std::unique_ptr<Geometry> point(event->GetGeometry());
        if (point != nullptr && point->PointCount() > 0) {
            entry.x = point->X(0);
            entry.y = point->Y(0);
        }
        // Beyond the vehicle's edge, the route distance to the edge's start plus a straight line
        // to the event: a start at 420 m and an event 50 m on give 470.
        const double metres =
            edge == vehicleEdge
                ? FromVehicle(entry.x, entry.y)
                : on->second.distance + Between(on->second.x, on->second.y, entry.x, entry.y);
        FormatRouteDistance(entry.distanceText, int32_t(metres));
        FillRoadNames(event->GetIntAttribute(kRoadRecordColumn),
                      event->GetIntAttribute(kRoadMapColumn), entry);
        entries_.push_back(std::move(entry));
    }
    return true;
}

void RouteTrafficList::FillRoadNames(int32_t record, int32_t map, RouteTrafficEvent& entry) {
    MapObjectSource* roads = cursor_->Owner()->RoadLayer();
    if (roads == nullptr) return;
    const uint32_t r = uint32_t(record);
    // The record number holds two id parts: the low byte and the bits above it, so 0x1234 splits
    // into 0x34 and 0x12.
    const int64_t id =
        PackMapObjectId(r & 0xFF, r >> 8, uint32_t(map), uint32_t(roads->GetLayerIndex()));
    std::unique_ptr<MapObject> road(roads->CreateObject(id));
    if (road == nullptr) {
        entry.roadObjectId = 0;
        return;
    }
    entry.roadObjectId = id;
    // -2 means not looked up yet. A missing column is remembered as -1, so the search is not
    // repeated for each event.
    if (nameColumn_ == -2) {
        nameColumn_ =
            roads->GetSchema() != nullptr ? roads->GetSchema()->FindColumn("id_nazwy") : -1;
    }
    if (nameColumn_ >= 0) {
        // One 64-bit attribute carries two 32-bit label arguments, low half first.
        const auto names = uint64_t(road->GetAttribute(nameColumn_));
        std::vector<std::string> labels;
        labels_->GetLabels(uint32_t(names), uint32_t(names >> 32), labels);
        for (const std::string& label : labels) {
            // The last composite label wins, but the first non-empty one of the others is kept.
            if (IsCompositeLabel(label)) {
                entry.streetName = label;
            } else if (entry.secondName.empty()) {
                entry.secondName = label;
            }
        }
    }
    uint8_t level = 0;
    mapData_->GetName(entry.place, int32_t(uint32_t(id)), int32_t(uint32_t(uint64_t(id) >> 32)),
                      level);
}
