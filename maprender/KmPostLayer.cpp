/*
 * Finds the post for a place on a road by querying the post layer and keeping just the hits that
 * name the road's number. FindPost turns a road object and a distance into a number and a point,
 * queries close to that point, and calls SearchAlongRoad when the cached post is of another road.
 * SearchAlongRoad lengthens its own copy of the road's line through ExtendRoad, then probes along
 * it ahead and behind. The layer pointers and columns set by BindLayers and the cached post carry
 * over between calls, so an answer can depend on the call before.
 */
#include "maprender/KmPostLayer.h"

#include <memory>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryMeasurements.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/QueryFilter.h"

namespace {

constexpr const char* kRoadLayer = "drogi_wszystkie";
constexpr const char* kPostLayer = "stics";
constexpr const char* kNameColumn = "id_nazwy";
constexpr const char* kValueColumn = "stick_value";

// The label database takes a 64-bit id as two 32-bit halves: 0x0000000500000007 gives 7 from Low
// and 5 from High.
uint32_t Low(int64_t oid) { return static_cast<uint32_t>(oid); }
uint32_t High(int64_t oid) { return static_cast<uint32_t>(static_cast<uint64_t>(oid) >> 32); }

int32_t ColumnOf(MapObjectSource* layer, const char* name) {
    AttributeSchema* schema = layer->GetSchema();
    return schema != nullptr ? schema->FindColumn(name) : -1;
}

std::unique_ptr<Geometry> GeometryOf(MapObjectSource& layer, int64_t id) {
    std::unique_ptr<MapObject> object(layer.CreateObject(id));
    if (!object) return nullptr;
    return std::unique_ptr<Geometry>(object->GetGeometry());
}

// A post value is greater when it is larger as an unsigned number.
bool Below(int32_t a, int32_t b) { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); }

}  // namespace

// Posts of other roads never reach the base list, so Count() > 0 in the searches means a post of
// this very road was hit.
int KmPostCollector::Add(const Rect* bounds, int64_t id, int32_t kind) {
    if (layer_.posts_ == nullptr) return 0;
    std::unique_ptr<MapObject> post(layer_.posts_->CreateObject(id));
    KmPostInfo info;
    if (!post || !layer_.ReadPostOn(*post, road_, info)) return 0;
    const int32_t before = Count();
    ObjectIdList::Add(bounds, id, kind);
    // Hits and infos share one index. An info is stored just when the base list really grew,
    // otherwise InfoAt(i) would describe a different hit than IdAt(i).
    if (Count() > before) infos_.push_back(std::move(info));
    return 0;
}

KmPostLayer::KmPostLayer(MapLayerSet& layers, LabelDatabase& labels, SettingsStore& settings)
    : labels_(labels), layers_(layers) {
    BindLayers();
    ReadEnabled(settings);
}

void KmPostLayer::BindLayers() {
    roads_ = layers_.GetLayer(kRoadLayer);
    posts_ = layers_.GetLayer(kPostLayer);
    // One layer without the other is useless, so both pointers go null together. The column
    // indexes then keep their old values, which is harmless while the pointers are tested before a
    // column is read.
    if (roads_ == nullptr || posts_ == nullptr) {
        roads_ = posts_ = nullptr;
        return;
    }
    roadNameColumn_ = ColumnOf(roads_, kNameColumn);
    postNameColumn_ = ColumnOf(posts_, kNameColumn);
    postValueColumn_ = ColumnOf(posts_, kValueColumn);
}

// The cached post is left in place, so after the next BindLayers a call for the same road number
// can still answer from it.
void KmPostLayer::ReleaseLayers() {
    roads_ = nullptr;
    posts_ = nullptr;
}

void KmPostLayer::OnSectionChanged(SettingsStore& store, int32_t section) {
    if (section == SettingSection::Navigation) ReadEnabled(store);
}

void KmPostLayer::ReadEnabled(SettingsStore& store) {
    enabled_ = store.GetBool(SettingSection::Map, SettingKey::MapShowPiquet);
}

void KmPostLayer::QueryAround(int32_t x, int32_t y, ObjectCollector& collector, int32_t radius,
                              MapObjectSource& layer) {
    if (x == 0 && y == 0) return;
    // The area is a square, not a circle: radius 150 around (1000, 2000) covers x 850 to 1150 and
    // y 1850 to 2150.
    Rect area{x - radius, y - radius, x + radius, y + radius};
    QueryFilter filter;
    filter.word = -1;
    layer.Query(&area, &collector, &filter, 0);
}

template <typename Visit>
bool KmPostLayer::ForEachNumber(int64_t group, Visit&& visit) {
    std::vector<std::string> texts;
    labels_.GetLabels(Low(group), High(group), texts);
    for (const std::string& text : texts) {
        if (!IsCompositeLabel(text)) continue;
        LabelPartReader parts(text);
        while (parts.Next()) {
            if (!visit(parts.Name())) return false;
        }
    }
    return true;
}

// The visitor always continues, because a smaller name may come last. The order is by bytes, not
// by number: of "A4" and "A18" the result is "A18".
bool KmPostLayer::FirstNumberOfGroup(int64_t group, std::string& first) {
    bool found = false;
    ForEachNumber(group, [&](const std::string& name) {
        if (!found || name < first) first = name;
        found = true;
        return true;
    });
    return found;
}

// The visitor stops at the first equal name, so an early stop (false) means the number is there. A
// group without numbers runs to the end and gives false here.
bool KmPostLayer::GroupHasNumber(int64_t group, const std::string& road) {
    return !ForEachNumber(group, [&](const std::string& name) { return name != road; });
}

bool KmPostLayer::ReadPostOn(MapObject& post, const std::string& road, KmPostInfo& info) {
    std::string name;
    const int64_t label = post.GetAttribute(postNameColumn_);
    labels_.ReadLabel(Low(label), High(label), name);
    // The comparison comes before any write to info, which keeps it untouched for a foreign post.
    // A matching post without a point is still accepted, with its position left as it was.
    if (name != road) return false;
    info.road = std::move(name);
    info.value = post.GetIntAttribute(postValueColumn_);
    std::unique_ptr<Geometry> point(post.GetGeometry());
    if (point && point->PointCount() > 0) {
        info.x = point->X(0);
        info.y = point->Y(0);
    }
    return true;
}

KmPostInfo KmPostLayer::BestPost(const KmPostCollector& posts) {
    KmPostInfo best;
    for (int32_t i = 0; i < posts.Count(); ++i) {
        const KmPostInfo& info = posts.InfoAt(i);
        // The test for -1 lets the first post in; as an unsigned number -1 is the largest value,
        // and nothing would ever exceed it. Of equal values the earlier hit stays.
        if (best.value == -1 || Below(best.value, info.value)) best = info;
    }
    return best;
}

int KmPostLayer::FindPost(int64_t roadId, int32_t distanceM, std::vector<KmPostResult>& out) {
    if (!enabled_ || roads_ == nullptr || posts_ == nullptr) return 0;
    // One object gives both the road's numbers and its line.
    std::unique_ptr<MapObject> object(roads_->CreateObject(roadId));
    if (!object) return 0;
    // Of several numbers, the first in byte-wise order is the one searched.
    std::string name;
    if (!FirstNumberOfGroup(object->GetAttribute(roadNameColumn_), name)) return 0;

    const CoordinateSystem* cs = layers_.GetCoordinateSystem();
    std::unique_ptr<Geometry> road(object->GetGeometry());
    if (cs == nullptr || !road) return 0;
    std::unique_ptr<PointGeometry> at = PointGeometryAtDistance(*cs, *road, distanceM);
    const int32_t px = at->X(0), py = at->Y(0);

    KmPostCollector near(*this, name);
    QueryAround(px, py, near, kNearRadius, *posts_);
    // A hit close by replaces the cached post even on the same road. Without a hit the old one
    // stays and is judged by its distance below.
    if (near.Count() > 0) cached_ = BestPost(near);

    if (cached_.road == name) {
        // A cached value of -1 under the same name records that an earlier search found nothing,
        // so that search is not repeated. A real post is offered while it lies less than 1000 m
        // from the current point.
        if (cached_.value != -1 && cs->DistanceUnits(cached_.x, cached_.y, px, py) < kReachMetres) {
            out.push_back({cached_.value, name});
        }
    } else if (std::optional<KmPostInfo> found = SearchAlongRoad(roadId, name, distanceM)) {
        cached_ = *found;
        out.push_back({cached_.value, name});
    } else {
        // Nothing on the new road: the post of the previous road must not be
        // offered for this one.
        cached_ = KmPostInfo{};
    }
    // The name is stored even after a fruitless search; otherwise the costly search would run
    // again on the next call for this road.
    cached_.road = name;
    return 0;
}

std::optional<KmPostInfo> KmPostLayer::SearchAlongRoad(int64_t roadId, const std::string& road,
                                                       int32_t distanceM) {
    const CoordinateSystem* cs = layers_.GetCoordinateSystem();
    if (cs == nullptr || roads_ == nullptr || posts_ == nullptr) return std::nullopt;
    std::unique_ptr<Geometry> source = GeometryOf(*roads_, roadId);
    if (!source || source->PointCount() < 2) return std::nullopt;
    PolylineGeometry line(source->PointCount());
    for (int32_t i = 0; i < source->PointCount(); ++i) line.AppendPoint(source->X(i), source->Y(i));

    int32_t d = distanceM;
    int32_t length = GeometryLength(*cs, line);
    int64_t previous = roadId;
    // Joins neighbours until 1000 m of line lie ahead. With a length of 400 and d = 300 only 100 m
    // remain; a neighbour of 950 m makes it 1050 and the loop ends.
    while (length - d < kReachMetres) {
        const int32_t added = ExtendRoad(line, road, false, previous);
        if (added <= 0) break;
        length += added;
    }
    // The chain ahead may have ended on another object. Starting again from roadId stops the road
    // itself, which also touches the line's start, from being joined as its own neighbour.
    previous = roadId;
    while (d < kReachMetres) {
        const int32_t added = ExtendRoad(line, road, true, previous);
        if (added <= 0) break;
        // Points put before the start shift the distances along the line, so d grows by the same
        // metres to keep marking the same place.
        d += added;
    }

    KmPostCollector ahead(*this, road);
    // Probes at 150, 300 and so on up to 900 m from d, stopping at the first that hits, so the
    // collector holds the posts around a single probe.
    for (int32_t n = d + kStepMetres; n - d <= kSearchSpanMetres; n += kStepMetres) {
        std::unique_ptr<PointGeometry> p = PointGeometryAtDistance(*cs, line, n);
        QueryAround(p->X(0), p->Y(0), ahead, kNearRadius, *posts_);
        if (ahead.Count() > 0) break;
    }
    KmPostCollector behind(*this, road);
    for (int32_t n = d - kStepMetres; d - n <= kSearchSpanMetres && n >= 0; n -= kStepMetres) {
        std::unique_ptr<PointGeometry> p = PointGeometryAtDistance(*cs, line, n);
        QueryAround(p->X(0), p->Y(0), behind, kNearRadius, *posts_);
        if (behind.Count() > 0) break;
    }

    if (behind.Count() == 0) {
        if (ahead.Count() == 0) return std::nullopt;
        return ahead.InfoAt(0);
    }
    if (ahead.Count() == 0) return behind.InfoAt(0);
    // The first hits decide the side, then the greatest value on that side is taken. First hits of
    // 120 ahead and 118 behind choose behind, as do equal values.
    if (Below(ahead.InfoAt(0).value, behind.InfoAt(0).value)) return BestPost(ahead);
    return BestPost(behind);
}

// The line changes only once a neighbour has passed every test, so a return of 0 from the search
// leaves it and previousRoadId as they were.
int32_t KmPostLayer::ExtendRoad(PolylineGeometry& line, const std::string& road, bool atStart,
                                int64_t& previousRoadId) {
    const CoordinateSystem* cs = layers_.GetCoordinateSystem();
    const int32_t count = line.PointCount();
    if (cs == nullptr || roads_ == nullptr || count == 0) return 0;
    const int32_t ex = atStart ? line.X(0) : line.X(count - 1);
    const int32_t ey = atStart ? line.Y(0) : line.Y(count - 1);
    ObjectIdList hits(-1);
    QueryAround(ex, ey, hits, 1, *roads_);
    for (int32_t i = 0; i < hits.Count(); ++i) {
        const int64_t id = hits.IdAt(i);
        if (id == previousRoadId) continue;
        // Each test only rejects, so their order does not change which hit
        // is taken: the ends are compared before the labels are read, which
        // a road that does not meet the line's end then never needs.
        std::unique_ptr<MapObject> object(roads_->CreateObject(id));
        if (!object) continue;
        std::unique_ptr<Geometry> next(object->GetGeometry());
        if (!next || next->PointCount() < 2) continue;
        const int32_t last = next->PointCount() - 1;
        // A closed ring would lead back to the point where it was joined and bring the line no
        // further.
        if (next->X(0) == next->X(last) && next->Y(0) == next->Y(last)) continue;
        const bool fromFirst = next->X(0) == ex && next->Y(0) == ey;
        const bool fromLast = next->X(last) == ex && next->Y(last) == ey;
        if (!fromFirst && !fromLast) continue;
        if (!GroupHasNumber(object->GetAttribute(roadNameColumn_), road)) continue;
        // Point k = 0 is the shared end, already in the line. The walk leads away from it: a
        // neighbour of 4 points joined by its last one gives j = 2, 1, 0.
        for (int32_t k = 1; k <= last; ++k) {
            const int32_t j = fromFirst ? k : last - k;
            if (atStart) {
                line.PrependPoint(next->X(j), next->Y(j));
            } else {
                line.AppendPoint(next->X(j), next->Y(j));
            }
        }
        previousRoadId = id;
        return GeometryLength(*cs, *next);
    }
    return 0;
}
