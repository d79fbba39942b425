/*
 * Collects what lies around a map point into records_, one list per category, which the caller
 * then reads by category or by running index. PickAt turns the point into a square, in degrees and
 * in map units, and runs the pick steps in a fixed order, because later steps leave out names
 * already recorded and categories that are full. Most layer steps share one path: check the layer,
 * query it for hits, create each hit's object and let its geometry decide whether it counts.
 * PickRoadsAt is a separate entry that replaces all records with a list of roads. Both entries
 * empty the records first, so a picker holds one answer at a time.
 */
#include "mapdata/MapPicker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <tuple>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/AddressDatabase.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/DescribeMapPosition.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryMeasurements.h"
#include "mapdata/GpsLogIndex.h"
#include "mapdata/GpsLogRecord.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/PriorityObjectCollector.h"

namespace {

constexpr int32_t kHitLimit = 20;
// The single-precision 0.00015 degrees widened to double: the smallest half
// side of the pick square.
constexpr double kMinTolerance = static_cast<double>(0.00015f);

// Areas are judged by whether they contain the picked centre, other shapes by how near they come
// to it.
bool IsArea(int32_t kind) { return kind == kGeometryPolygon || kind == kGeometryMultiPolygon; }

// Adds in 64 bits because two large coordinates can exceed int32: 2000000000 and 2100000000 sum to
// 4100000000 and give 2050000000. An odd sum is cut toward zero, so -3 and 0 give -1.
int32_t Centre(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2);
}

// Metres from (x, y) to the nearest point of g, which goes to (qx, qy); a
// point geometry (or a one-point line) is its own nearest point. -1 when g
// has no point.
int32_t NearestPoint(const CoordinateSystem& cs, const Geometry& g, int32_t x, int32_t y,
                     int32_t& qx, int32_t& qy) {
    // Must come before the first vertex is read. Callers take any negative distance as "no shape".
    if (g.PointCount() < 1) return -1;
    qx = g.X(0);
    qy = g.Y(0);
    if (g.Kind() == kGeometryPoint) return cs.DistanceUnits(x, y, qx, qy);
    return DistanceToGeometry(cs, g, x, y, qx, qy);
}

// Metres from (x, y) to the nearest point of the object's shape, or -1
// when it has none or that point lies outside rect.
int32_t DistanceWithin(const CoordinateSystem& cs, MapObject& object, const Rect& rect, int32_t x,
                       int32_t y) {
    // The geometry is released when this function returns, so only numbers leave it.
    std::unique_ptr<Geometry> g(object.GetGeometry());
    if (g == nullptr) return -1;
    int32_t qx = 0;
    int32_t qy = 0;
    const int32_t distance = NearestPoint(cs, *g, x, y, qx, qy);
    // A query can deliver an object whose bounds meet the square while its line passes outside, as
    // with a long diagonal road; testing the nearest point drops it. A distance of 0 is a valid
    // hit, hence the test for >= 0.
    return distance >= 0 && RectContains(rect, qx, qy) ? distance : -1;
}

// The POI record texts in record order.
std::vector<std::string> PoiTexts(const PoiInfo& info) {
    // The positions are a contract: PoiOrder compares texts 1 and 3, and PickPois recognises a
    // listed POI by texts 3, 4 and 5. Moving an entry means changing those places too.
    std::vector<std::string> t(11);
    t[0] = std::to_string(info.category);
    t[1] = std::to_string(info.subcategory);
    t[2] = std::to_string(info.brand);
    info.GetShortName(t[3]);
    info.GetStreet(t[4]);
    info.GetHouseNumber(t[5]);
    info.GetCity(t[6]);
    info.GetPostCode(t[7]);
    info.GetPhone(t[8]);
    info.GetInformation(t[9]);
    info.GetWww(t[10]);
    return t;
}

// POI candidates: nearest first, then by subcategory text, then by short name.
struct PoiOrder {
    // Also decides what a set takes as equal: a second POI with the same distance, subcategory and
    // short name is not inserted. Subcategories compare as text, so "10" comes before "9". Both
    // records need at least four texts.
    bool operator()(const MapInfoRecord& a, const MapInfoRecord& b) const {
        return std::tie(a.distance, a.texts[1], a.texts[3]) <
               std::tie(b.distance, b.texts[1], b.texts[3]);
    }
};

// Traffic events: nearest first, then by id.
struct DistanceIdOrder {
    // The id keeps two events at the same distance apart in a set, where distance alone would drop
    // the second. PickRoadsAt sorts its roads with the same order.
    bool operator()(const MapInfoRecord& a, const MapInfoRecord& b) const {
        return std::tie(a.distance, a.id) < std::tie(b.distance, b.id);
    }
};

}  // namespace

int32_t CategoryLimit(int32_t category) {
    switch (category) {
        case kInfoArea:
        case kInfoRoad:
        case kInfoClass1:
        case kInfoTraffic:
            return 2;
        case kInfoMapPoi:
        case kInfoUserPoi:
            return 3;
        // Towns, tourist routes, class-4 objects and the GPS-log point end here, as would a number
        // outside the enum.
        default:
            return 1;
    }
}

// The bytes must hold one whole log record. The result has seven entries for every record, so
// callers can index it without looking at its size.
std::vector<std::string> GpsLogRecordTexts(const uint8_t* bytes) {
    const GpsLogRecord r = GpsLogRecord::Decode(bytes);
    char buffer[64];
    std::vector<std::string> texts;
    texts.push_back(std::to_string(r.x));
    texts.push_back(std::to_string(r.y));
    // The 0 flag without a width pads nothing, so the day stays short while the month gets two
    // digits: 5 March 2009 becomes "5-03-2009".
    std::snprintf(buffer, sizeof buffer, "%0d-%02d-%02d", r.day, r.month, r.year);
    texts.emplace_back(buffer);
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", r.hours, r.minutes, r.seconds);
    texts.emplace_back(buffer);
    texts.push_back(std::to_string(r.speed) + " km/h");
    texts.push_back(std::to_string(r.altitude) + " m");
    // An unknown course becomes an empty text instead of being left out, which keeps the list at
    // seven entries.
    texts.push_back(r.course == GpsLogRecord::kUnknownCourse ? std::string()
                                                             : std::to_string(r.course));
    return texts;
}

// The pointers are stored as given and not deleted by the picker, so the objects behind them must
// outlive it.
MapPicker::MapPicker(MapLayerSet* layers, AddressDatabase* mapData, MapObjectSource* userPoiLayer,
                     GpsLogIndex* gpsLog, SettingsStore& settings, LabelDatabase* labels,
                     MapObjectSource* trafficLayer)
    : layers_(layers),
      mapData_(mapData),
      userPoiLayer_(userPoiLayer),
      gpsLog_(gpsLog),
      labels_(labels),
      trafficLayer_(trafficLayer) {
    // Later changes to the stored settings do not reach this picker; its two public fields can
    // still be changed before a pick.
    poiShowType = settings.GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType);
    showTouristRoutes = settings.GetBool(SettingSection::Map, SettingKey::MapShowTracks);
}

MapPicker::~MapPicker() = default;

// Looks the category up with find, because operator[] would insert a list and could not be used in
// a const method. A category without a list counts as empty.
int32_t MapPicker::CountOf(int32_t category) const {
    auto it = records_.find(category);
    return it == records_.end() ? 0 : static_cast<int32_t>(it->second.size());
}

int32_t MapPicker::RecordCount() const {
    int32_t n = 0;
    // Relies on the categories being numbered without gaps from 0; a new one has to be placed
    // below kInfoCategoryCount to be counted.
    for (int32_t c = 0; c < kInfoCategoryCount; ++c) n += CountOf(c);
    return n;
}

bool MapPicker::HasAny() const { return RecordCount() > 0; }

bool MapPicker::AllFull() const {
    for (int32_t c = 0; c < kInfoCategoryCount; ++c)
        if (Room(c)) return false;
    return true;
}

bool MapPicker::HasText(int32_t category, const std::string& text, size_t i) const {
    auto it = records_.find(category);
    if (it == records_.end()) return false;
    // The size check matters because records differ in length: a road from PickRoadsAt has no
    // texts at all. Such a record matches nothing, not even an empty text.
    for (const MapInfoRecord& r : it->second)
        if (i < r.texts.size() && r.texts[i] == text) return true;
    return false;
}

int MapPicker::GetRecord(int32_t category, int32_t index, MapInfoRecord& out) const {
    // Both at calls throw std::out_of_range, the first for a category without a list, the second
    // for an index past its end.
    out = records_.at(category).at(static_cast<size_t>(index));
    return 1;
}

// Walks the categories in number order and takes each count off n. With 1 town, 2 areas and 2
// roads, n = 4 becomes 3, then 1, and so names the second road. When n is too large, out keeps its
// old value.
void MapPicker::GetRecordAt(int32_t n, MapInfoRecord& out) const {
    for (int32_t c = 0; c < kInfoCategoryCount; ++c) {
        const int32_t count = CountOf(c);
        if (n < count) {
            GetRecord(c, n, out);
            return;
        }
        n -= count;
    }
}

void MapPicker::Clear() { records_.clear(); }

void MapPicker::ClearRecords() {
    // operator[] creates the list where it is missing, so afterwards each category has an entry
    // for GetRecord to find.
    for (int32_t c = 0; c < kInfoCategoryCount; ++c) records_[c].clear();
}

namespace {

// Widens both words as unsigned, so a set top bit in the low word does not spread into the high
// one: lo 5 and hi 1 give 4294967301.
int64_t ObjectId(uint32_t lo, uint32_t hi) { return int64_t((uint64_t(hi) << 32) | lo); }

std::vector<std::pair<int32_t, int32_t>> Pairs(const std::vector<int32_t>& flat) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    pairs.reserve(flat.size() / 2);
    // The series alternates value and packed time: 50, 655361, 52, 655362 gives (50, 655361) and
    // (52, 655362), the times being 10:00:01 and 10:00:02. A last value without a partner is
    // dropped.
    for (size_t i = 0; i + 1 < flat.size(); i += 2) pairs.emplace_back(flat[i], flat[i + 1]);
    return pairs;
}

}  // namespace

uint32_t MapPicker::RoadLinkId(uint32_t idLo, uint32_t idHi) const {
    return uint32_t(RoadMescalId(layers_, ObjectId(idLo, idHi)));
}

bool MapPicker::ProjectOnRoad(uint32_t idLo, uint32_t idHi, int32_t x, int32_t y, int32_t& px,
                              int32_t& py) const {
    // The answer goes to locals first, so that a failed search leaves the caller's px and py as
    // they were.
    int32_t qx = 0;
    int32_t qy = 0;
    if (NearestPointOnRoad(layers_, ObjectId(idLo, idHi), x, y, qx, qy) == 0) return false;
    px = qx;
    py = qy;
    return true;
}

std::string MapPicker::GpsLogFileName() const {
    if (gpsLog_ == nullptr) return {};
    std::string name = gpsLog_->Log().GetFileName();
    const size_t slash = name.find_last_of('\\');
    // A name without a backslash is already bare and is returned whole.
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::vector<std::pair<int32_t, int32_t>> MapPicker::LogSpeeds() const {
    std::vector<int32_t> flat;
    if (gpsLog_ != nullptr) ReadSpeedSeries(*gpsLog_, flat);
    return Pairs(flat);
}

std::vector<std::pair<int32_t, int32_t>> MapPicker::LogHeights() const {
    std::vector<int32_t> flat;
    if (gpsLog_ != nullptr) ReadAltitudeSeries(*gpsLog_, flat);
    return Pairs(flat);
}

std::vector<std::string> MapPicker::LogStatistics() const {
    std::vector<std::string> texts;
    if (gpsLog_ != nullptr) SummarizeTrack(*gpsLog_, texts);
    return texts;
}

// Appends without looking at the quota. Limits are the business of the pick steps, and PickRoadsAt
// depends on this to list more roads than CategoryLimit allows.
void MapPicker::Add(MapInfoRecord record) {
    const int32_t c = record.category;
    records_[c].push_back(std::move(record));
}

// A result other than null also tells the caller that layers_ is set, which the pick steps rely on
// when they use it next. A suspended layer is passed over here, whereas PickPois resumes it.
MapObjectSource* MapPicker::Usable(const char* name) const {
    if (layers_ == nullptr || !layers_->HasLayer(name)) return nullptr;
    MapObjectSource* layer = layers_->GetLayer(name);
    if (layer == nullptr || !layer->HasData() || layer->IsSuspended()) return nullptr;
    return layer;
}

std::string MapPicker::PrimaryLabel(int64_t group) const {
    std::string name;
    if (labels_ != nullptr && group > 0) {
        // The label database takes the id as two 32-bit words: group 4294967301 goes in as low 5
        // and high 1. Groups of 0 or less are not looked up and give an empty name.
        const auto g = static_cast<uint64_t>(group);
        labels_->GetPrimaryLabel(static_cast<uint32_t>(g), static_cast<uint32_t>(g >> 32), name);
    }
    return name;
}

int MapPicker::PickAt(const RectD& view, double x, double y) {
    Clear();
    // One hundredth of the view's width: a view 0.5 degrees wide gives 0.005, so the pick square
    // is 0.01 degrees across.
    tolerance_ = 0.01 * (view.x1 - view.x0);
    // Close zooms would shrink the square too far: a view 0.01 degrees wide gives 0.0001, which is
    // raised to 0.00015. tolerance_ itself keeps the unraised value, and PickPoisAround widens its
    // search by that.
    const double t = tolerance_ < kMinTolerance ? kMinTolerance : tolerance_;
    RectD pick{x - t, y - t, x + t, y + t};
    NormalizeRectD(pick);
    Rect rect;
    const CoordinateSystem* cs = layers_ != nullptr ? layers_->GetCoordinateSystem() : nullptr;
    if (cs != nullptr) {
        rect = Rect{cs->ToUnits(pick.x0), cs->ToUnits(pick.y0), cs->ToUnits(pick.x1),
                    cs->ToUnits(pick.y1)};
        rect.Normalize();
    }
    // Clear removed the lists themselves; this puts an empty one back for each category, so a
    // reader asking for one does not fail on a missing key.
    ClearRecords();

    // Outside the map's bounds, or without a coordinate system, rect has no use and the map steps
    // are skipped. The GPS log is still searched below, as it works from the square in degrees.
    if (cs != nullptr && RectContainsD(layers_->WorldBounds(), x, y)) {
        // Towns go first because PickClassified drops an area that bears a recorded town's name,
        // and asks the address database for a place only while no town or area is known.
        if (Room(kInfoTown)) PickNamed(rect, kInfoTown, "miejscowosci_punkty");
        // Earlier layers fill the quotas first, so for a category that becomes full here the
        // following layers add nothing.
        PickClassified(rect, "background3");
        PickClassified(rect, "background2");
        PickClassified(rect, "background1");
        // PickClassified goes on while any of its four categories has room, so this check is what
        // spares both road layers once the background layers have filled the road quota.
        if (Room(kInfoRoad)) {
            PickClassified(rect, "drogi_powiatowe");
            PickClassified(rect, "drogi_wszystkie");
        }
        if (showTouristRoutes) PickTouristRoutes(rect, "turystyczna");
        PickPoisAround(rect, x, y);
        if (trafficLayer_ != nullptr) PickTraffic(rect);
    }
    PickGpsLog(pick);
    return HasAny() ? 1 : 0;
}

void MapPicker::PickNamed(const Rect& rect, int32_t category, const char* layerName) {
    MapObjectSource* layer = Usable(layerName);
    if (layer == nullptr) return;
    const CoordinateSystem& cs = *layers_->GetCoordinateSystem();
    const AttributeSchema* schema = layer->GetSchema();
    const int32_t nameColumn = schema != nullptr ? schema->FindColumn("id_nazwy") : -1;
    const int32_t cx = Centre(rect.x0, rect.x1);
    const int32_t cy = Centre(rect.y0, rect.y1);

    PriorityObjectCollector hits(-1, kHitLimit);
    // A negative result means the layer cannot answer now; the category then stays as it is and
    // the other steps still run.
    if (QueryLayer(layer, rect, hits) < 0) return;
    for (int32_t i = 0; i < hits.Count() && Room(category); ++i) {
        const ObjectHit* hit = hits.ItemAt(i);
        std::unique_ptr<MapObject> object(layer->CreateObject(hit->id));
        if (object == nullptr) continue;
        std::unique_ptr<Geometry> g(object->GetGeometry());
        if (g == nullptr) continue;
        // The query only shows that something meets the square. An area must also contain its
        // centre, while points and lines are taken as delivered.
        if (IsArea(g->Kind()) && PointInPolygon(cs, *g, cx, cy) == 0) continue;
        const std::string name = PrimaryLabel(object->GetAttribute(nameColumn));
        // Checks towns and areas alike, whichever category is being filled, so one place is not
        // shown under both.
        if (HasText(kInfoTown, name, 0) || HasText(kInfoArea, name, 0)) continue;
        // The distance is left at 0 because nothing is measured here; the records keep the
        // collector's order.
        Add({category, hit->id, {name}, 0});
    }
}

void MapPicker::PickClassified(const Rect& rect, const char* layerName) {
    // One query serves four categories, so the loop may stop only when none of them can take more.
    auto anyRoom = [this] {
        return Room(kInfoArea) || Room(kInfoRoad) || Room(kInfoClass1) || Room(kInfoClass4);
    };
    if (!anyRoom()) return;
    MapObjectSource* layer = Usable(layerName);
    if (layer == nullptr) return;
    const CoordinateSystem& cs = *layers_->GetCoordinateSystem();
    const AttributeSchema* schema = layer->GetSchema();
    const int32_t nameColumn = schema != nullptr ? schema->FindColumn("id_nazwy") : -1;
    const int32_t mescalColumn = schema != nullptr ? schema->FindColumn("mescal_id") : -1;
    const int32_t cx = Centre(rect.x0, rect.x1);
    const int32_t cy = Centre(rect.y0, rect.y1);

    struct Candidate {
        int64_t id;
        int32_t kind;
        int32_t distance;
        int64_t group;
    };
    std::vector<Candidate> candidates;

    // Classes 1, 4, 8, 32 and 64.
    PriorityObjectCollector hits(layer->KindsForCategories(109), kHitLimit);
    if (QueryLayer(layer, rect, hits) < 0) return;
    for (int32_t i = 0; i < hits.Count() && anyRoom(); ++i) {
        const ObjectHit* hit = hits.ItemAt(i);
        const int32_t cls = layer->CategoriesOfKind(hit->kind);
        // The class word is compared whole; 32 and 64 are the two classes that fall through to
        // roads.
        const int32_t category = cls == 1   ? kInfoClass1
                                 : cls == 4 ? kInfoClass4
                                 : cls == 8 ? kInfoArea
                                            : kInfoRoad;
        // Skips a full category before the cost of creating its object. A class-64 hit skipped
        // here does not reach the address lookup at the end of the loop either.
        if (!Room(category)) continue;
        std::unique_ptr<MapObject> object(layer->CreateObject(hit->id));
        if (object == nullptr) continue;
        std::unique_ptr<Geometry> g(object->GetGeometry());
        if (g == nullptr) continue;
        int32_t qx = 0;
        int32_t qy = 0;
        const int32_t distance = NearestPoint(cs, *g, cx, cy, qx, qy);
        // A point inside a large area can be far from its border, so areas are tested by
        // containment; everything else needs its nearest point inside the pick square.
        const bool counts = IsArea(g->Kind()) ? PointInPolygon(cs, *g, cx, cy) != 0
                                              : distance >= 0 && RectContains(rect, qx, qy);
        if (!counts) continue;

        const int64_t group = object->GetAttribute(nameColumn);
        if (group > 0) {
            // Class 4 has room for one record and the best hit is known only after all have been
            // seen, so its hits wait in candidates. Its count therefore does not change during the
            // loop.
            if (category == kInfoClass4) {
                candidates.push_back({hit->id, hit->kind, distance, group});
            } else {
                const std::string name = PrimaryLabel(group);
                // An area is also compared with the towns, since both may carry the same place
                // name.
                const bool known = HasText(category, name, 0) ||
                                   (category == kInfoArea && HasText(kInfoTown, name, 0));
                if (!name.empty() && !known) {
                    MapInfoRecord record{category, hit->id, {name}, distance};
                    // Only class-64 roads get a second text, the "mescal_id" number; readers must
                    // check the size before using texts[1].
                    if (cls == 64)
                        record.texts.push_back(
                            std::to_string(object->GetIntAttribute(mescalColumn)));
                    Add(std::move(record));
                }
            }
        }
        // Falls back to the place the address database gives for this road, even if the road
        // itself has no label. The record added makes one of the two counts 1, so the lookup runs
        // at most once per pick.
        if (cls == 64 && CountOf(kInfoTown) == 0 && CountOf(kInfoArea) == 0 &&
            mapData_ != nullptr) {
            std::string text;
            uint8_t level = 0;
            const auto id = static_cast<uint64_t>(hit->id);
            mapData_->GetName(text, static_cast<int32_t>(id), static_cast<int32_t>(id >> 32),
                              level);
            // Level 10 and above is filed as an area, level 9 and below as a town. The id is 0
            // because the name belongs to no object of this layer.
            Add({level > 9 ? kInfoArea : kInfoTown, 0, {text}, 0});
        }
    }

    // Kind outranks distance: a hit of kind 5 at 40 m comes before one of kind 7 at 3 m. Equal
    // pairs keep the order in which the collector gave them.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return std::tie(a.kind, a.distance) < std::tie(b.kind, b.distance);
                     });
    for (const Candidate& c : candidates) {
        if (!Room(kInfoClass4)) break;
        std::vector<std::string> texts;
        if (labels_ != nullptr) {
            const auto g = static_cast<uint64_t>(c.group);
            labels_->GetLabels(static_cast<uint32_t>(g), static_cast<uint32_t>(g >> 32), texts);
        }
        Add({kInfoClass4, c.id, std::move(texts), c.distance});
    }
}

void MapPicker::PickTouristRoutes(const Rect& rect, const char* layerName) {
    if (!Room(kInfoTouristRoute)) return;
    MapObjectSource* layer = Usable(layerName);
    if (layer == nullptr) return;
    const CoordinateSystem& cs = *layers_->GetCoordinateSystem();
    const AttributeSchema* schema = layer->GetSchema();
    const int32_t nameColumn = schema != nullptr ? schema->FindColumn("id_nazwy") : -1;
    const int32_t cx = Centre(rect.x0, rect.x1);
    const int32_t cy = Centre(rect.y0, rect.y1);

    PriorityObjectCollector hits(layer->KindsForCategories(128), kHitLimit);
    if (QueryLayer(layer, rect, hits) < 0) return;
    for (int32_t i = 0; i < hits.Count() && Room(kInfoTouristRoute); ++i) {
        const ObjectHit* hit = hits.ItemAt(i);
        std::unique_ptr<MapObject> object(layer->CreateObject(hit->id));
        if (object == nullptr) continue;
        // Negative stands both for a missing shape and for a route whose nearest point lies
        // outside the square.
        const int32_t distance = DistanceWithin(cs, *object, rect, cx, cy);
        if (distance < 0) continue;
        const std::string name = PrimaryLabel(object->GetAttribute(nameColumn));
        // Unnamed routes are passed over. With a quota of one, the first named hit ends the loop,
        // so the collector's order and not the distance decides which route is shown.
        if (name.empty() || HasText(kInfoTouristRoute, name, 0)) continue;
        Add({kInfoTouristRoute, hit->id, {name}, distance});
    }
}

void MapPicker::PickPoisAround(const Rect& pickRect, double x, double y) {
    // Show type 2 leaves out the map's POIs and 1 the user's; other values search both. Usable is
    // not asked, because PickPois does its own checks and wakes a suspended layer.
    MapObjectSource* mapPois =
        poiShowType != 2 && layers_->HasLayer("poi") ? layers_->GetLayer("poi") : nullptr;
    MapObjectSource* userPois = poiShowType != 1 ? userPoiLayer_ : nullptr;
    const CoordinateSystem& cs = *layers_->GetCoordinateSystem();

    Rect rect = pickRect;
    bool lastRound = false;
    // The first round searches the pick square, later ones a wider square. A round with candidates
    // records at least one, and PickPois leaves out what is recorded, so the rounds end by filling
    // the map POI quota or by running out of candidates.
    while (Room(kInfoMapPoi)) {
        const int32_t n = CategoryLimit(kInfoMapPoi) - CountOf(kInfoMapPoi);
        std::set<MapInfoRecord, PoiOrder> candidates;
        if (mapPois != nullptr) PickPois(rect, mapPois, kInfoMapPoi, candidates, x, y);
        if (userPois != nullptr) PickPois(rect, userPois, kInfoUserPoi, candidates, x, y);
        int32_t moved = 0;
        // The set holds both kinds in one order, so the nearest n go over whichever layer they
        // came from: with one map POI recorded, n is 2.
        for (const MapInfoRecord& r : candidates) {
            if (moved++ >= n) break;
            Add(r);
        }
        if (lastRound) break;
        // A round that finds nothing leaves one more.
        if (candidates.empty()) lastRound = true;
        // Later rounds look three tolerances around the pick square's centre.
        const int32_t cx = Centre(pickRect.x0, pickRect.x1);
        const int32_t cy = Centre(pickRect.y0, pickRect.y1);
        const double cxd = cs.ToDegrees(cx);
        const double cyd = cs.ToDegrees(cy);
        // With a tolerance of 0.005 degrees the wider square reaches 0.015 degrees to each side.
        const double wide = 3 * tolerance_;
        rect = Rect{cs.ToUnits(cxd - wide), cs.ToUnits(cyd - wide), cs.ToUnits(cxd + wide),
                    cs.ToUnits(cyd + wide)};
        rect.Normalize();
    }
}

template <class Set>
void MapPicker::PickPois(const Rect& rect, MapObjectSource* layer, int32_t kind, Set& set, double x,
                         double y) {
    // Comes before the resume, so a layer that reports no data is not woken for nothing.
    if (!layer->HasData()) return;
    if (layer->IsSuspended()) layer->Resume();
    // The map's POI layer shares the map's units; a user POI layer has its own.
    const CoordinateSystem* cs =
        kind == kInfoMapPoi ? layers_->GetCoordinateSystem() : layer->GetCoordinateSystem();
    if (cs == nullptr) return;
    Rect query = rect;
    // Converts the square through degrees, the measure both systems share. For example 52.5
    // degrees is 5250000 at 100000 units per degree but 52500000 at 1000000.
    if (kind == kInfoUserPoi && layer->GetCoordinateSystem() != layers_->GetCoordinateSystem()) {
        const CoordinateSystem& map = *layers_->GetCoordinateSystem();
        query = Rect{cs->ToUnits(map.ToDegrees(rect.x0)), cs->ToUnits(map.ToDegrees(rect.y0)),
                     cs->ToUnits(map.ToDegrees(rect.x1)), cs->ToUnits(map.ToDegrees(rect.y1))};
        query.Normalize();
    }
    const int32_t px = cs->ToUnits(x);
    const int32_t py = cs->ToUnits(y);

    // Held to the end of the function, because CreateObject takes ids from the last query and
    // another query in between would replace them.
    LayerLock lock(layer);
    PriorityObjectCollector hits(-1, kHitLimit);
    if (QueryLayer(layer, query, hits) < 0) return;
    for (int32_t i = 0; i < hits.Count(); ++i) {
        const ObjectHit* hit = hits.ItemAt(i);
        std::unique_ptr<MapObject> object(layer->CreateObject(hit->id));
        if (object == nullptr) continue;
        const auto id = static_cast<uint64_t>(hit->id);
        const auto low = static_cast<int32_t>(id);
        const auto high = static_cast<int32_t>(id >> 32);
        std::unique_ptr<PoiInfo> info;
        if (kind == kInfoMapPoi) {
            info = std::make_unique<MapPoiInfo>(*layer, *object, px, py, *cs, low, high, labels_);
        } else {
            info = std::make_unique<UserPoiInfo>(*object, px, py, *cs, low, high);
        }
        MapInfoRecord record{kind, hit->id, PoiTexts(*info), info->distance};
        bool listed = false;
        // A POI counts as listed when short name, street and house number all match a record of
        // the same kind. This is what lets the wider rounds, which cover the same ground again,
        // bring up only new entries.
        for (const MapInfoRecord& r : records_[kind]) {
            if (r.texts[3] == record.texts[3] && r.texts[4] == record.texts[4] &&
                r.texts[5] == record.texts[5]) {
                listed = true;
                break;
            }
        }
        if (!listed) set.insert(std::move(record));
    }
}

void MapPicker::PickTraffic(const Rect& rect) {
    MapObjectSource* layer = trafficLayer_;
    // A suspended traffic layer is left asleep and simply adds nothing.
    if (!layer->HasData() || layer->IsSuspended()) return;
    const CoordinateSystem* cs = layer->GetCoordinateSystem();
    if (cs == nullptr) cs = layers_->GetCoordinateSystem();
    const int32_t cx = Centre(rect.x0, rect.x1);
    const int32_t cy = Centre(rect.y0, rect.y1);
    // Events are chosen after all hits are measured, so n is fixed here and applied to the sorted
    // set below.
    const int32_t n = CategoryLimit(kInfoTraffic) - CountOf(kInfoTraffic);

    std::set<MapInfoRecord, DistanceIdOrder> events;
    {
        // The inner block ends the lock as soon as the objects have been read; moving the records
        // needs only local data.
        LayerLock lock(layer);
        ObjectIdList hits;
        if (QueryLayer(layer, rect, hits, 40) < 0) return;
        for (int32_t i = 0; i < hits.Count(); ++i) {
            std::unique_ptr<MapObject> object(layer->CreateObject(hits.IdAt(i)));
            if (object == nullptr) continue;
            MapInfoRecord record{kInfoTraffic, hits.IdAt(i), {}, 0};
            // Attribute a lands in texts[a - 1], so the 33 attributes fill texts 0 to 32.
            for (int32_t a = 1; a <= 33; ++a)
                record.texts.push_back(std::to_string(object->GetIntAttribute(a)));
            // Measured from where the event lies.
            std::unique_ptr<Geometry> g(object->GetGeometry());
            int32_t qx = 0;
            int32_t qy = 0;
            const int32_t d = g != nullptr ? NearestPoint(*cs, *g, cx, cy, qx, qy) : -1;
            // An event without a measurable shape is still listed, but sorts behind all that have
            // a distance.
            record.distance = d >= 0 ? d : INT32_MAX;
            events.insert(std::move(record));
        }
    }
    int32_t moved = 0;
    for (const MapInfoRecord& r : events) {
        if (moved++ >= n) break;
        Add(r);
    }
}

void MapPicker::PickGpsLog(const RectD& pick) {
    if (gpsLog_ == nullptr || !gpsLog_->IsOpen()) return;
    // The log stores millionths of a degree, not map units, so the square is converted afresh from
    // degrees: 21.5 becomes 21500000.
    UnitCoordinateSystem units(1000000);
    Rect rect{units.ToUnits(pick.x0), units.ToUnits(pick.y0), units.ToUnits(pick.x1),
              units.ToUnits(pick.y1)};
    rect.Normalize();
    const int32_t cx = Centre(rect.x0, rect.x1);
    const int32_t cy = Centre(rect.y0, rect.y1);

    PriorityObjectCollector blocks(-1, kHitLimit);
    // Finds the blocks whose bounds meet the square. The callback captures nothing, so the
    // collector reaches it through the user pointer, which must stay valid for the length of the
    // search.
    gpsLog_->Search(
        rect, 0xFFFFFFFFu,
        [](int64_t id, uint32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* user) {
            auto* c = static_cast<PriorityObjectCollector*>(user);
            if (c->Count() >= kHitLimit) return;
            Rect bounds{x0, y0, x1, y1};
            // The low five bits keep the kind within 0 to 31: 37 becomes 5.
            c->Add(&bounds, id, static_cast<int32_t>(kind & 31));
        },
        &blocks);

    GpsLogSource& log = gpsLog_->Log();
    // Sized for a full block and used again for each one, so a record worth keeping has to be
    // copied out.
    std::vector<uint8_t> buffer(static_cast<size_t>(log.RecordsPerBlock()) *
                                GpsLogSource::kRecordBytes);
    bool found = false;
    uint64_t best = 0;
    int64_t bestBlock = 0;
    std::vector<uint8_t> bestRecord(GpsLogSource::kRecordBytes);
    for (int32_t i = 0; i < blocks.Count(); ++i) {
        const int64_t block = blocks.IdAt(i);
        if (block < 0 || buffer.empty()) continue;
        const int bytes = log.ReadBlock(static_cast<uint32_t>(block), buffer.data());
        // Takes whole records only: with 21-byte records, 50 bytes read give two, at 0 and 21. A
        // result of 0 or less reads none.
        for (int at = 0; at + GpsLogSource::kRecordBytes <= bytes;
             at += GpsLogSource::kRecordBytes) {
            const uint8_t* r = buffer.data() + at;
            const GpsLogRecord record = GpsLogRecord::Decode(r);
            // The sum of both axis offsets is enough for ranking: offsets of 30 and 40 give 70.
            // The subtraction is done in 64 bits so that far-apart coordinates cannot overflow.
            const uint64_t d = static_cast<uint64_t>(std::llabs(int64_t{record.x} - cx)) +
                               static_cast<uint64_t>(std::llabs(int64_t{record.y} - cy));
            // The strict comparison keeps the earlier of two equally near records. Records are not
            // tested against the square, so the winner may lie outside it, in a block that meets
            // it.
            if (!found || d < best) {
                found = true;
                best = d;
                bestBlock = block;
                std::copy(r, r + GpsLogSource::kRecordBytes, bestRecord.begin());
            }
        }
    }
    // The id is the block's index, not the record's, so all records of a block share it.
    if (found) Add({kInfoGpsLog, bestBlock, GpsLogRecordTexts(bestRecord.data()), 0});
}

int MapPicker::PickRoadsAt(double x, double y) {
    // Runs before the layer check, so even a pick that fails leaves no records from an earlier
    // one.
    ClearRecords();
    MapObjectSource* layer = Usable("drogi_wszystkie");
    if (layer == nullptr) return 0;
    const CoordinateSystem& cs = *layers_->GetCoordinateSystem();
    const int32_t px = cs.ToUnits(x);
    const int32_t py = cs.ToUnits(y);
    // A square of 100 units a side; at 100000 units per degree it reaches 0.0005 degrees each way.
    Rect rect{px - 50, py - 50, px + 50, py + 50};
    rect.Normalize();

    // 96 is 32 + 64, the two classes PickClassified files as roads.
    PriorityObjectCollector hits(layer->KindsForCategories(96), kHitLimit);
    if (QueryLayer(layer, rect, hits) < 0) return 0;
    for (int32_t i = 0; i < hits.Count(); ++i) {
        const ObjectHit* hit = hits.ItemAt(i);
        if (hit->kind >= 19 && hit->kind <= 21) continue;
        std::unique_ptr<MapObject> object(layer->CreateObject(hit->id));
        if (object == nullptr) continue;
        const int32_t distance = DistanceWithin(cs, *object, rect, px, py);
        if (distance < 0) continue;
        // Room is not asked, so the list can grow past two. The texts stay empty; the id is what
        // RoadLinkId and ProjectOnRoad take, split into two words.
        Add({kInfoRoad, hit->id, {}, distance});
    }
    std::vector<MapInfoRecord>& roads = records_[kInfoRoad];
    // The hits do not arrive by distance, so the nearest road is first only after this sort; the
    // id settles ties the same way each time.
    std::stable_sort(roads.begin(), roads.end(), DistanceIdOrder());
    return roads.empty() ? 0 : 1;
}
