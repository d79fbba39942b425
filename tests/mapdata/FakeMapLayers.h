// Small in-memory map layers for the tests of map picking, position
// descriptions and POI searches: objects with a shape, attributes by column
// and a kind, offered to collectors by bounds, with a lock like the real POI
// layers. Also a map layer set over them with a map of limited extent, and
// an address database that answers road descriptions.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/CriticalSection.h"
#include "mapdata/AddressDatabase.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectCollector.h"

namespace fake {

struct Object {
    int64_t id = 0;
    int32_t kind = 0;                // object kind 0..31
    int32_t shape = kGeometryPoint;  // geometry kind
    std::vector<int32_t> points;     // x, y pairs in units
    std::map<int32_t, int32_t> ints;
    std::map<int32_t, int64_t> longs;
    std::map<int32_t, std::string> texts;

    Rect Bounds() const {
        Rect r{points[0], points[1], points[0], points[1]};
        for (size_t i = 0; i + 1 < points.size(); i += 2) r.Extend(points[i], points[i + 1]);
        return r;
    }
};

inline Geometry* MakeGeometry(const Object& o) {
    const std::vector<int32_t>& p = o.points;
    switch (o.shape) {
        case kGeometryPoint:
            return new PointGeometry(p[0], p[1]);
        case kGeometrySegment:
            return new SegmentGeometry(p[0], p[1], p[2], p[3]);
        default: {
            PolylineGeometry* g =
                o.shape == kGeometryPolygon ? new PolygonGeometry() : new PolylineGeometry();
            for (size_t i = 0; i + 1 < p.size(); i += 2) g->AppendPoint(p[i], p[i + 1]);
            return g;
        }
    }
}

class FakeObject : public MapObject {
public:
    explicit FakeObject(const Object& o) : o_(o) {}
    int32_t GetIntAttribute(int32_t column) const override {
        auto it = o_.ints.find(column);
        return it == o_.ints.end() ? 0 : it->second;
    }
    int32_t GetIntAttributeAlt(int32_t column) const override { return GetIntAttribute(column); }
    int64_t GetAttribute(int32_t column) const override {
        auto it = o_.longs.find(column);
        return it == o_.longs.end() ? 0 : it->second;
    }
    std::string& GetAttributeText(int32_t column, std::string& out) const override {
        auto it = o_.texts.find(column);
        out = it == o_.texts.end() ? std::string() : it->second;
        return out;
    }
    Geometry* GetGeometry() override { return MakeGeometry(o_); }

private:
    Object o_;
};

// A layer of objects. Kinds map to class words (1, 4, 8, 32, 64, 128 ...).
class Layer : public MapObjectSource {
public:
    explicit Layer(std::vector<std::string> columns = {}) {
        for (const std::string& c : columns) schema_.AddColumn(1, c);
    }

    int Query(const Rect* area, ObjectCollector* collector, QueryFilter*, int) override {
        ++queries;
        for (const Object& o : objects) {
            const Rect b = o.Bounds();
            if (!b.Intersects(*area)) continue;
            if (collector->Add(&b, o.id, o.kind) < 0) break;
        }
        return 0;
    }
    MapObject* CreateObject(int64_t id) override {
        for (const Object& o : objects)
            if (o.id == id) return new FakeObject(o);
        return nullptr;
    }
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override { suspended = true; }
    void Resume() override { suspended = false; }
    bool IsSuspended() override { return suspended; }
    bool HasData() override { return hasData; }
    int32_t KindsForCategories(int32_t mask) override {
        int32_t kinds = 0;
        for (const auto& [kind, cls] : classes)
            if ((cls & mask) != 0) kinds |= int32_t(1u << kind);
        return kinds;
    }
    int32_t CategoriesOfKind(int32_t kind) override {
        auto it = classes.find(kind);
        return it == classes.end() ? 0 : it->second;
    }
    CriticalSection* GetLock() override { return &lock; }

    // Linear search: objects of the category (and subcategory when not 0)
    // whose name (nameOf) holds the fragment, nearest first, at most limit.
    int FindNear(int32_t x, int32_t y, int32_t, FindNearRequest& request) override {
        if (findNearAnswer < 0) return findNearAnswer;
        std::vector<std::pair<int32_t, int64_t>> near;
        for (const Object& o : objects) {
            if (GetIntAttributeOf(o, categoryColumn) != request.category) continue;
            if (request.subcategory != 0 &&
                GetIntAttributeOf(o, subcategoryColumn) != request.subcategory)
                continue;
            if (!request.name.empty() && nameOf(o).find(request.name) == std::string::npos)
                continue;
            near.emplace_back(GetCoordinateSystem()->DistanceUnits(x, y, o.points[0], o.points[1]),
                              o.id);
        }
        std::sort(near.begin(), near.end());
        int n = 0;
        for (const auto& [d, id] : near) {
            if (n == request.limit) break;
            request.ids.push_back(id);
            ++n;
        }
        return n;
    }

    void Add(Object o) { objects.push_back(std::move(o)); }

    std::vector<Object> objects;
    std::map<int32_t, int32_t> classes;
    bool suspended = false;
    bool hasData = true;
    int findNearAnswer = 0;
    int32_t categoryColumn = 0;
    int32_t subcategoryColumn = 1;
    std::string (*nameOf)(const Object&) = [](const Object& o) {
        auto it = o.texts.find(3);
        return it == o.texts.end() ? std::string() : it->second;
    };
    std::atomic<int> queries{0};
    CriticalSection lock;

private:
    static int32_t GetIntAttributeOf(const Object& o, int32_t column) {
        auto it = o.ints.find(column);
        return it == o.ints.end() ? 0 : it->second;
    }
    AttributeColumns schema_;
};

// Map units (100000 per degree) over a limited extent.
class BoundedUnits : public UnitCoordinateSystem {
public:
    explicit BoundedUnits(RectD bounds) : UnitCoordinateSystem(100000), bounds_(bounds) {}
    RectD GetBoundsDegrees() const override { return bounds_; }

private:
    RectD bounds_;
};

// A map over the given extent holding the named layers (taken over).
inline std::unique_ptr<MapLayerSet> MakeMap(RectD bounds,
                                            std::vector<std::pair<std::string, Layer*>> layers) {
    auto set = std::make_unique<MapLayerSet>(new BoundedUnits(bounds));
    auto* table = new LayerTable();
    for (const auto& [name, layer] : layers) {
        auto info = std::make_unique<LayerInfo>();
        info->name = name;
        table->Add(std::move(info));
    }
    set->SetLayerTable(table);
    for (const auto& [name, layer] : layers) {
        layer->SetCoordinateSystem(set->GetCoordinateSystem());
        set->AddLayer(layer);
    }
    return set;
}

// Describes a road by its name key: "road <key>" with the kind code given
// for that key (0 when none).
class RoadNames : public AddressDatabase {
public:
    void Suspend() override {}
    void Resume() override {}
    bool Search(const std::string&, int32_t, int32_t, std::vector<int32_t>&, int32_t,
                bool) override {
        return false;
    }
    void GetObject(GeoObject&, int32_t) override {}
    int SetFilter(int32_t, int32_t, int32_t, bool) override { return 0; }
    bool SelectArea(int32_t) override { return false; }
    int32_t GetCurrentArea() override { return 0; }
    int32_t ResolveAddress(const AddressQuery&, std::vector<AddressResult>&) override { return 4; }
    void GetName(std::string& text, int32_t nameKey, int32_t, uint8_t& flag) override {
        text = "road " + std::to_string(nameKey);
        auto it = levels.find(nameKey);
        flag = it == levels.end() ? 0 : it->second;
    }
    int32_t ListNames(int32_t, int32_t, std::vector<GeocoderName>&) override { return 0; }
    bool ListHouseNumbers(int32_t, int32_t, const std::string&, std::vector<GeoObject>&) override {
        return false;
    }

    std::map<int32_t, uint8_t> levels;
};

}  // namespace fake

namespace fake {

// The columns of the map's POI layer, in the order every test uses.
inline const std::vector<std::string> kPoiColumns = {
    "id_nazwa_krotka",  "id_miasto",           "id_kod_pocztowy", "id_ulica",
    "id_nr_domu",       "id_telefon",          "id_informacje",   "id_www_adres",
    "id_kategorii_POI", "id_podkategorii_POI", "id_brand"};
inline constexpr int32_t kPoiShortName = 0;
inline constexpr int32_t kPoiStreet = 3;
inline constexpr int32_t kPoiHouseNumber = 4;
inline constexpr int32_t kPoiCategory = 8;
inline constexpr int32_t kPoiSubcategory = 9;
inline constexpr int32_t kPoiBrand = 10;
// The plain short name of a fake map POI, for the layer's own name search.
inline constexpr int32_t kPoiPlainName = 20;

// A map POI layer: searches by category and subcategory columns and by the
// plain name.
inline Layer* NewMapPoiLayer() {
    auto* layer = new Layer(kPoiColumns);
    layer->categoryColumn = kPoiCategory;
    layer->subcategoryColumn = kPoiSubcategory;
    layer->nameOf = [](const Object& o) {
        auto it = o.texts.find(kPoiPlainName);
        return it == o.texts.end() ? std::string() : it->second;
    };
    return layer;
}

// A user POI: category, subcategory and brand in int columns 0 to 2, short
// name, street and house number in text columns 3 to 5.
inline Object UserPoi(int64_t id, int32_t x, int32_t y, int32_t category, int32_t subcategory,
                      const std::string& name, const std::string& street = "",
                      const std::string& number = "") {
    Object o;
    o.id = id;
    o.kind = 1;
    o.points = {x, y};
    o.ints = {{0, category}, {1, subcategory}, {2, 0}};
    o.texts = {{3, name}, {4, street}, {5, number}};
    return o;
}

}  // namespace fake

// The position the tests of picking, descriptions and searches look at,
// 7.42 E, 43.73 N, in degrees and in map units, and the extent of their map.
inline constexpr double kX = 7.42;
inline constexpr double kY = 43.73;
inline constexpr int32_t kPx = 742000;
inline constexpr int32_t kPy = 4373000;
inline constexpr RectD kWorld{7.0, 43.0, 8.0, 44.0};
