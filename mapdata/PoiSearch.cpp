/*
 * Gathers POIs of one category around a position, from the map's layer first and the user layer
 * second, and leaves them in results_ ordered by distance and id. Both searches empty results_
 * first, lock a layer before querying it, and turn each id into a MapObject that lives only until
 * its PoiInfo is built. SearchNear lets the layers pick the nearest matches, while SearchInAreas
 * takes the hits of rectangle queries and applies the name, subcategory and category tests itself.
 */
#include "mapdata/PoiSearch.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "base/TextEncoding.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/UserPoiFinder.h"

namespace {

// Doubles as the duplicate filter of SearchInAreas: a POI met again in an overlapping rectangle
// has the same distance and id, so neither sorts before the other and the set refuses the second.
struct ResultOrder {
    bool operator()(const std::unique_ptr<PoiInfo>& a, const std::unique_ptr<PoiInfo>& b) const {
        return PoiResultBefore(*a, *b);
    }
};

using ResultSet = std::set<std::unique_ptr<PoiInfo>, ResultOrder>;

// The inverse of PoiInfo::Id(): 0x0000000500000007 gives high 5 and low 7. Going through unsigned
// keeps the bits of negative ids intact.
void SplitId(int64_t id, int32_t& low, int32_t& high) {
    const auto v = static_cast<uint64_t>(id);
    low = static_cast<int32_t>(static_cast<uint32_t>(v));
    high = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
}

// Normalizes again after the conversion, so the corner order does not depend on which way the unit
// axes run.
Rect ToUnitsRect(const CoordinateSystem& cs, const RectD& r) {
    Rect out{cs.ToUnits(r.x0), cs.ToUnits(r.y0), cs.ToUnits(r.x1), cs.ToUnits(r.y1)};
    out.Normalize();
    return out;
}

bool MeetsD(const RectD& a, const RectD& b) {
    return !(a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0);
}

// Whether the upper-cased fragment occurs in the upper-cased short name.
bool NameMatches(const std::string& upperFragment, const std::string& shortName) {
    // An empty fragment also accepts a POI without a name, and spares the case conversion.
    return upperFragment.empty() || ToUpperUtf8(shortName).find(upperFragment) != std::string::npos;
}

}  // namespace

// With equal distances the high word decides before the low one: (high 0, low 9) comes before
// (high 1, low 2). A negative distance would sort last, since -1 compares as 4294967295.
bool PoiResultBefore(const PoiInfo& a, const PoiInfo& b) {
    return std::make_tuple(static_cast<uint32_t>(a.distance), static_cast<uint32_t>(a.idHigh),
                           static_cast<uint32_t>(a.idLow)) <
           std::make_tuple(static_cast<uint32_t>(b.distance), static_cast<uint32_t>(b.idHigh),
                           static_cast<uint32_t>(b.idLow));
}

// The pointers are borrowed: nothing here deletes them, so the objects must outlive the search.
PoiSearch::PoiSearch(LabelDatabase* labels, MapLayerSet* layers, MapObjectSource* userPoiLayer)
    : labels_(labels), layers_(layers), userPoiLayer_(userPoiLayer) {}

// Defined here because the header only declares PoiInfo, and destroying the unique_ptrs in
// results_ needs the complete type.
PoiSearch::~PoiSearch() = default;

void PoiSearch::ClearResults() { results_.clear(); }

// A non-null answer also guarantees that layers_ and its coordinate system exist, which both
// searches dereference without a further test. On null they skip the map part and go on with the
// user POIs.
MapObjectSource* PoiSearch::MapPoiLayer() const {
    if (layers_ == nullptr || layers_->GetCoordinateSystem() == nullptr ||
        !layers_->HasLayer("poi"))
        return nullptr;
    MapObjectSource* layer = layers_->GetLayer("poi");
    if (layer == nullptr || !layer->HasData() || layer->IsSuspended()) return nullptr;
    return layer;
}

// Runs its lookup once per PoiSearch. The flag is set before the schema test, so a layer without a
// schema leaves the columns at -1 and is not asked again.
void PoiSearch::FindColumns(MapObjectSource* layer) {
    if (columnsFound_) return;
    columnsFound_ = true;
    const AttributeSchema* schema = layer->GetSchema();
    if (schema == nullptr) return;
    categoryColumn_ = schema->FindColumn("id_kategorii_POI");
    subcategoryColumn_ = schema->FindColumn("id_podkategorii_POI");
    shortNameColumn_ = schema->FindColumn("id_nazwa_krotka");
}

int PoiSearch::SearchNear(double x, double y, int32_t category, int32_t subcategory,
                          const std::string& name, int32_t limit) {
    ClearResults();
    std::vector<std::unique_ptr<PoiInfo>> found;

    MapObjectSource* mapPois = MapPoiLayer();
    // The null test has to come first, since it is what vouches for layers_. A point outside the
    // map still gets its user POIs below.
    if (mapPois != nullptr && RectContainsD(layers_->WorldBounds(), x, y)) {
        const CoordinateSystem& cs = *layers_->GetCoordinateSystem();
        // Held to the end of this block, so it covers the query, the object reads and the
        // MapPoiInfo constructor, and is released before the user layer is locked.
        LayerLock lock(mapPois);
        EnsureLayerAllocator(mapPois);
        const int32_t px = cs.ToUnits(x);
        const int32_t py = cs.ToUnits(y);
        FindNearRequest request{category, subcategory, name, {}, limit, {}};
        const int r = mapPois->FindNear(px, py, 0, request);
        // results_ is already empty at this point and the user layer is not consulted, so a caller
        // that retries starts from nothing.
        if (r < 0) return r;
        for (int64_t id : request.ids) {
            std::unique_ptr<MapObject> object(mapPois->CreateObject(id));
            if (object == nullptr) continue;
            int32_t low = 0;
            int32_t high = 0;
            SplitId(id, low, high);
            found.push_back(
                std::make_unique<MapPoiInfo>(*mapPois, *object, px, py, cs, low, high, labels_));
        }
    }

    if (userPoiLayer_ != nullptr && userPoiLayer_->GetCoordinateSystem() != nullptr) {
        const CoordinateSystem& cs = *userPoiLayer_->GetCoordinateSystem();
        LayerLock lock(userPoiLayer_);
        EnsureLayerAllocator(userPoiLayer_);
        // Converted anew, because the user layer has its own coordinate system whose units need
        // not match the map's.
        const int32_t px = cs.ToUnits(x);
        const int32_t py = cs.ToUnits(y);
        FindNearRequest request{category, subcategory, name, {}, limit, {}};
        // The user POI layer answers by name prefix through its own search;
        // other sources through FindNear.
        if (auto* finder = dynamic_cast<UserPoiFinder*>(userPoiLayer_)) {
            // This search takes the position in degrees, not units. Only the first n ids are used;
            // zero or a negative answer leaves request.ids empty.
            std::vector<int64_t> ids;
            const int n = finder->SearchNear(x, y, category, subcategory, name.c_str(), ids, limit);
            if (n > 0) request.ids.assign(ids.begin(), ids.begin() + n);
        } else {
            userPoiLayer_->FindNear(px, py, 0, request);
        }
        for (int64_t id : request.ids) {
            std::unique_ptr<MapObject> object(userPoiLayer_->CreateObject(id));
            if (object == nullptr) continue;
            int32_t low = 0;
            int32_t high = 0;
            SplitId(id, low, high);
            found.push_back(std::make_unique<UserPoiInfo>(*object, px, py, cs, low, high));
        }
    }

    // The cut precedes the sort, so map POIs take the places first: limit 10 with 7 map and 6 user
    // hits keeps all 7 and the first 3 user POIs. A negative limit counts as 0 instead of wrapping
    // to a huge size_t.
    const size_t keep = std::min(found.size(), static_cast<size_t>(std::max(limit, 0)));
    found.resize(keep);
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return PoiResultBefore(*a, *b); });
    results_ = std::move(found);
    return static_cast<int>(results_.size());
}

int PoiSearch::SearchInAreas(double x, double y, int32_t category, int32_t subcategory,
                             const std::string& name, int32_t limit,
                             const std::vector<RectD>& areas) {
    ClearResults();
    const std::string fragment = ToUpperUtf8(name);
    const size_t max = static_cast<size_t>(std::max(limit, 0));
    ResultSet found;

    if (MapObjectSource* mapPois = MapPoiLayer()) {
        const CoordinateSystem& cs = *layers_->GetCoordinateSystem();
        FindColumns(mapPois);
        // Taken by value, so normalizing changes the copy and not the caller's list.
        for (RectD area : areas) {
            NormalizeRectD(area);
            if (!MeetsD(area, layers_->WorldBounds())) continue;
            const Rect rect = ToUnitsRect(cs, area);
            const int32_t px = cs.ToUnits(x);
            const int32_t py = cs.ToUnits(y);
            // Locked per rectangle, which lets other threads reach the layer between two areas.
            LayerLock lock(mapPois);
            ObjectIdList hits;
            QueryLayer(mapPois, rect, hits);
            for (int32_t i = 0; i < hits.Count(); ++i) {
                std::unique_ptr<MapObject> object(mapPois->CreateObject(hits.IdAt(i)));
                if (object == nullptr) continue;
                std::string shortName;
                // The attribute packs two 32-bit label words, the low one first. When the low
                // word's offset is 0 there is no label, and the empty name then matches only an
                // empty fragment.
                const auto group = static_cast<uint64_t>(object->GetAttribute(shortNameColumn_));
                if (labels_ != nullptr &&
                    LabelDatabase::OffsetOf(static_cast<uint32_t>(group)) != 0)
                    labels_->GetPrimaryLabel(static_cast<uint32_t>(group),
                                             static_cast<uint32_t>(group >> 32), shortName);
                if (!NameMatches(fragment, shortName)) continue;
                if (subcategory != 0 && object->GetIntAttribute(subcategoryColumn_) != subcategory)
                    continue;
                if (object->GetIntAttribute(categoryColumn_) != category) continue;
                int32_t low = 0;
                int32_t high = 0;
                SplitId(hits.IdAt(i), low, high);
                found.insert(std::make_unique<MapPoiInfo>(*mapPois, *object, px, py, cs, low, high,
                                                          labels_));
            }
            // Tested after a whole rectangle, so its nearest hits are not lost to scan order. With
            // a limit of 20, exactly 20 hits continue and 21 stop.
            if (found.size() > max) break;
        }
    }

    if (userPoiLayer_ != nullptr && userPoiLayer_->GetCoordinateSystem() != nullptr) {
        const CoordinateSystem& cs = *userPoiLayer_->GetCoordinateSystem();
        for (RectD area : areas) {
            // If the map part already went over the limit, the user layer is not scanned at all.
            if (found.size() > max) break;
            NormalizeRectD(area);
            const Rect rect = ToUnitsRect(cs, area);
            const int32_t px = cs.ToUnits(x);
            const int32_t py = cs.ToUnits(y);
            LayerLock lock(userPoiLayer_);
            ObjectIdList hits;
            QueryLayer(userPoiLayer_, rect, hits);
            for (int32_t i = 0; i < hits.Count(); ++i) {
                std::unique_ptr<MapObject> object(userPoiLayer_->CreateObject(hits.IdAt(i)));
                if (object == nullptr) continue;
                std::string shortName;
                // Columns 3, 1 and 0 are the short name, subcategory and category, the same ones
                // UserPoiInfo reads.
                object->GetAttributeText(3, shortName);
                if (!NameMatches(fragment, shortName)) continue;
                if (subcategory != 0 && object->GetIntAttribute(1) != subcategory) continue;
                if (object->GetIntAttribute(0) != category) continue;
                int32_t low = 0;
                int32_t high = 0;
                SplitId(hits.IdAt(i), low, high);
                found.insert(std::make_unique<UserPoiInfo>(*object, px, py, cs, low, high));
            }
        }
    }

    // Set elements are const, so a unique_ptr can only be moved out through its extracted node;
    // it++ steps on before that node leaves the set. The set is already in result order, so no
    // sort follows.
    for (auto it = found.begin(); it != found.end() && results_.size() < max;) {
        results_.push_back(std::move(found.extract(it++).value()));
    }
    return static_cast<int>(results_.size());
}
