// One processed fix of the POI warner with 10,000 POIs within the corridor's
// reach (a hundred of them warned-of cameras), in route mode (every stretch
// queried after a reset, and with the stretches cached) and in free mode.
// The POIs are a map's "poi" layer written with its index; the same POIs in
// the user POI database (each record read from the file once, then kept) are
// timed too. The peer is the same warner over the same POIs kept in a plain
// list that every query scans. The answers are checked equal before timing.
// The UI thread's budget is 2 ms per processed fix.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "bench/BenchDeviceRoot.h"
#include "bench/RatioReporter.h"
#include "gps/RouteRoadSet.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/LayerFileSet.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/ObjectCollector.h"
#include "mapdata/ObjectContainer.h"
#include "platform/files.h"
#include "search/GeosetLayerSource.h"
#include "search/PoiCategories.h"
#include "search/PoiWarner.h"
#include "search/UserPoiLayer.h"
#include "tests/search/CorridorWorld.h"
#include "tools/MapSetBuilder.h"
#include "tools/PoiCategoryWriter.h"
#include "tools/PoiIndexWriter.h"
#include "tools/UserPoiWriter.h"

using namespace corridor_world;

namespace {

constexpr int kPois = 10000;
// Lies outside 1 to 20, the categories given to the other POIs, so only every hundredth POI can
// match the warned category.
constexpr int32_t kCamera = 23;

// OnNaviEvent takes a navigator, so one has to exist; this one ignores stop requests and hands
// back an empty route.
struct Quiet : Navigator {
    void StopNavigation(bool, bool) override {}
    MatchRoute CurrentRoute() override { return {}; }
};

// Gives the same text for every id, so the catalogue's text lookups need no language file.
struct Texts : PoiTextSource {
    std::string GetText(int32_t) const override { return "Cameras"; }
};

// Each call replaces the list, so items holds the latest answer and not a sum over several fixes.
struct Last : PoiWarningListener {
    std::vector<PoiWarningItem> items;
    void OnPoiWarnings(const std::vector<PoiWarningItem>& i) override { items = i; }
};

// The POIs in a list: every query looks at each of them.
class ScanLayer : public MapObjectSource {
public:
    struct Poi {
        int32_t x, y, category, subcategory;
    };
    // A POI's position here is also its object id, so the list must not be reordered or shortened
    // while ids from Query are in use.
    std::vector<Poi> pois;

    // Adds each POI inside the area as a box of zero size, with its list index as the id. The
    // filter is ignored, so POIs of every category are reported; the category can be read only
    // from the object that CreateObject makes. The area is dereferenced unchecked and must not be
    // null.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter*, int) override {
        for (size_t i = 0; i < pois.size(); ++i) {
            const Poi& p = pois[i];
            if (!RectContains(*area, p.x, p.y)) continue;
            const Rect box{p.x, p.y, p.x, p.y};
            collector->Add(&box, int64_t(i), 1);
        }
        return 0;
    }
    // Builds a new object on each call and keeps no pointer to it. Integer attribute 0 is the
    // category and 1 the subcategory. The id is used as an index without a range check, so it must
    // come from Query.
    MapObject* CreateObject(int64_t id) override {
        const Poi& p = pois[size_t(id)];
        fake::Object o;
        o.id = id;
        o.points = {p.x, p.y};
        o.ints = {{0, p.category}, {1, p.subcategory}};
        return new fake::FakeObject(o);
    }
    AttributeSchema* GetSchema() override { return nullptr; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return true; }
};

// Both pointers are null until the Warner constructor fills them in. The vehicle position is
// constant, so repeated fixes work on the same input.
struct FixedRoute : WarnerRoute {
    Route* route = nullptr;
    RoadAttributeCache* roads = nullptr;
    Route* CalculatedRoute() override { return route; }
    RoadAttributeCache* RoadSource() override { return roads; }
    CursorPosition VehiclePosition() override { return {0, 0, 0}; }
};

// A warner over one POI source, warning of fixed cameras.
struct Warner {
    // The warner is given the addresses of route and last. Both are declared before it and so
    // destroyed after it, and a Warner must stay at one address once built.
    FixedRoute route;
    Last last;
    Quiet navigator;
    std::unique_ptr<PoiWarner> warner;

    // Takes the POIs either from map or from pois; the fixture passes null for the other one.
    Warner(SettingsStore& settings, const PoiCategories& catalogue, WorldRoute& r, MapLayerSet* map,
           MapObjectSource* pois) {
        route.route = &r.route;
        route.roads = &r.roads;
        warner = std::make_unique<PoiWarner>(settings, &route);
        warner->AddListener(&last);
        warner->ApplyShowType(map, nullptr, pois);
        warner->SetCatalogue(&catalogue);
        warner->ReloadWarnedSubcategories();
    }
    // One processed fix (the five after it are skipped and not timed).
    void Fix(bool onRoute, bool reset) {
        // The mode is passed on only here, so onRoute has no effect unless reset is true. A caller
        // that wants cached stretches must first make one call with reset set.
        if (reset) warner->OnNaviEvent(navigator, onRoute ? 8 : 0);
        warner->OnFix(100, 10000, 90);
        for (int i = 0; i < 5; ++i) warner->OnFix(100, 10000, 90);
    }
};

// The warners are declared last, so they are destroyed before the route, settings, catalogue and
// POI sources they were given.
struct Fixture {
    BenchDeviceRoot root;
    std::unique_ptr<SettingsStore> settings;
    // North of the equator, so that every coordinate is positive.
    WorldRoute route{{{0, 1000}, {1000, 1000}, {2000, 1000}, {3000, 1000}, {4000, 1000}}, {4}};
    MapFolderSet folders;
    std::unique_ptr<LayerFileSet> files;
    std::unique_ptr<MapLayerSet> map;
    std::unique_ptr<UserPoiLayer> database;
    ScanLayer scanned;
    UnitCoordinateSystem units{100000};
    Texts texts;
    std::unique_ptr<PoiCategories> catalogue;
    std::unique_ptr<Warner> ours;
    std::unique_ptr<Warner> users;
    std::unique_ptr<Warner> peer;

    // Puts the same random POIs into the list, the map layer and the user database. The files have
    // to be written before the folder scan and the loads that read them, and the warners come last
    // because they need all of it. Any failed step that is checked aborts the run.
    Fixture() {
        // Spread over the reach of both corridors: 3400 units ahead and 400
        // to each side of the route.
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> x(0, 3400);
        std::uniform_int_distribution<int32_t> y(600, 1400);
        std::vector<WrittenObject> objects;
        std::vector<UserPoiFileRecord> records;
        for (int i = 0; i < kPois; ++i) {
            // For example, POI 200 is a camera with category 23 and subcategory 1, while POI 205
            // gets category 1 + 205 % 20 = 6 and subcategory 1 + 205 % 7 = 3.
            const bool camera = i % 100 == 0;
            const ScanLayer::Poi p{x(random), y(random), camera ? kCamera : 1 + i % 20,
                                   camera ? 1 : 1 + i % 7};
            scanned.pois.push_back(p);
            // The four attribute values follow the order of the four columns declared below; the
            // first and last are 0 for every object.
            objects.push_back(
                {{1, uint32_t(p.category), uint32_t(p.subcategory), 0}, {1, {{p.x, p.y}}, {}}});
            UserPoiFileRecord r;
            r.longitude = Deg(p.x);
            r.latitude = Deg(p.y);
            r.category = uint8_t(p.category);
            r.subcategory = uint16_t(p.subcategory);
            records.push_back(r);
        }
        MapSetBuilder builder{"\\maps"};
        builder.AddLayer("poi", 0);
        builder.ContainerOptions().columns = {{"", 5, kColumnGamma, false, {}},
                                              {"id_kategorii_POI", 5, kColumnGamma, false, {}},
                                              {"id_podkategorii_POI", 8, kColumnGamma, false, {}},
                                              {"id_brand", 4, kColumnGamma, false, {}}};
        if (!builder.WriteArea("pol", 0, 1, objects) || !builder.WriteLayerConfig()) std::abort();
        // Built after WriteArea so that each row can carry the id the builder gave its object. A
        // POI is a single point, so the lower corner of its bounds is its position. Category and
        // subcategory stay 0 in the index; the real values are in the object's columns.
        std::vector<PoiIndexRecord> index;
        for (const BuiltObject& o : builder.Objects())
            index.push_back({uint32_t(o.id), o.bounds.x0, o.bounds.y0, 0, 0, "x"});
        WritePoiIndex("\\maps\\pol\\i.idf", index);
        if (folders.Scan("\\maps") != 1) std::abort();
        files = std::make_unique<LayerFileSet>(folders);
        if (files->Load() != 0) std::abort();
        map = std::make_unique<MapLayerSet>(new UnitCoordinateSystem(100000));
        auto* table = new LayerTable();
        auto info = std::make_unique<LayerInfo>();
        info->name = "poi";
        table->Add(std::move(info));
        map->SetLayerTable(table);
        map->AddLayer(new PoiIndexLayer("0", *files));

        // Uses the same scale of 100000 as the map's coordinate system.
        scanned.SetCoordinateSystem(&units);
        platform::CreateDirectory("\\addins");
        if (WriteUserPoiDatabase("\\addins", "poi", records, true) != 0) std::abort();
        database = std::make_unique<UserPoiLayer>(false, "\\addins", "poi");
        if (!database->HasData()) std::abort();

        settings = std::make_unique<SettingsStore>("\\trovika.opt", "\\default.opt");
        // All three warners share this store, so they work with the same setting.
        settings->SetString(SettingSection::PoiVizCategory, SettingKey::LoookupLength, "0.03");
        PoiSubcategory cameras;
        // Category 23 with subcategory 1 is the pair given to every hundredth POI, and the only
        // one defined; the other 9,900 POIs have no entry.
        cameras.categoryId = kCamera;
        cameras.subcategoryId = 1;
        cameras.categoryTextId = 1;
        cameras.subcategoryTextId = 2;
        cameras.visibility = 2;
        WritePoiDefinitions("\\poi_VIZ.def", {cameras});
        catalogue = std::make_unique<PoiCategories>("\\poi_VIZ.txt", texts);
        ours = std::make_unique<Warner>(*settings, *catalogue, route, map.get(), nullptr);
        users = std::make_unique<Warner>(*settings, *catalogue, route, nullptr, database.get());
        peer = std::make_unique<Warner>(*settings, *catalogue, route, nullptr, &scanned);
    }
};

// Built on the first call, which is the one in CheckEqual, so the setup is not part of a timed
// run. The warners keep their state from one benchmark to the next.
Fixture& Shared() {
    static Fixture f;
    return f;
}

// The sources number their POIs differently: the same places, distances and
// sides.
bool Same(const std::vector<PoiWarningItem>& a, const std::vector<PoiWarningItem>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Compared position by position and without tolerance, so both warners must also report in
        // the same order.
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].distance != b[i].distance ||
            a[i].lateralDistance != b[i].lateralDistance)
            return false;
    }
    return true;
}

// Leaves all three warners in free mode, since that is checked last. A mismatch ends the process
// before anything is timed.
void CheckEqual() {
    Fixture& f = Shared();
    for (bool onRoute : {true, false}) {
        f.ours->Fix(onRoute, true);
        f.users->Fix(onRoute, true);
        f.peer->Fix(onRoute, true);
        // Two empty lists would count as equal, so emptiness is tested as well; testing one list
        // is enough, because the others must match it.
        if (f.ours->last.items.empty() || !Same(f.ours->last.items, f.peer->last.items) ||
            !Same(f.users->last.items, f.peer->last.items)) {
            std::fprintf(stderr, "the answers differ or are empty (%s)\n",
                         onRoute ? "route" : "free");
            std::exit(1);
        }
        std::printf("%s mode: %zu warnings\n", onRoute ? "route" : "free",
                    f.ours->last.items.size());
    }
}

// The first call is outside the loop: it switches the shared warner to the wanted mode, whatever
// the previous benchmark left, and fills its caches. With reset false the loop then measures
// cached work; with reset true every iteration pays for the reset again.
void Run(benchmark::State& state, Warner& w, bool onRoute, bool reset) {
    w.Fix(onRoute, true);
    for (auto _ : state) {
        w.Fix(onRoute, reset);
        benchmark::DoNotOptimize(w.last.items.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RouteFixAfterReset(benchmark::State& s) { Run(s, *Shared().ours, true, true); }
void BM_RouteFixCached(benchmark::State& s) { Run(s, *Shared().ours, true, false); }
void BM_FreeFix(benchmark::State& s) { Run(s, *Shared().ours, false, false); }
// CheckEqual and the first call in Run have already queried the database, so this measures records
// that are kept in memory.
void BM_UserDatabaseFreeFix(benchmark::State& s) { Run(s, *Shared().users, false, false); }
void BM_ScanRouteFixAfterReset(benchmark::State& s) { Run(s, *Shared().peer, true, true); }
void BM_ScanFreeFix(benchmark::State& s) { Run(s, *Shared().peer, false, false); }
BENCHMARK(BM_RouteFixAfterReset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteFixCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeFix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UserDatabaseFreeFix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanRouteFixAfterReset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanFreeFix)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out instead of using the library's ready-made main, so that the check runs before the
// benchmarks and the ratios are printed after them.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CheckEqual();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions, and the ratios can be printed only once both
    // runs have been reported.
    reporter.PrintRatio("BM_RouteFixAfterReset", "BM_ScanRouteFixAfterReset");
    reporter.PrintRatio("BM_FreeFix", "BM_ScanFreeFix");
    benchmark::Shutdown();
    return 0;
}
