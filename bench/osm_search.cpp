// Searching the map set compiled from the Monaco extract: typing each of the
// ten longest street names into the geocoder one character after another,
// against a plain scan of the word keys of the same town's streets; and the
// 20 nearest POIs of a category around 50 POIs through the POI index layer,
// against a scan of the same rows held in memory (ordered as the layer
// orders them: 20 by map units, then by metres), and once more with both
// making the object of each answer, as a list of them does. The answers
// (street ids; the POIs' distances) are checked equal before timing; the
// counter "ratio" is the peer's time over ours (for the POIs, both timed in
// every iteration, whose time is theirs together; "us_per_point" is ours).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchDeviceRoot.h"
#include "base/CriticalSection.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapObject.h"
#include "search/FileGeocoder.h"
#include "search/GeosetLayerSource.h"
#include "tests/support/SharedData.h"
#include "tools/OsmMapCompiler.h"

namespace {

constexpr const char* kSet = "\\set";
constexpr int kLongest = 10;
constexpr int kPoiPoints = 50;
constexpr int kNearest = 20;
constexpr int32_t kCategory = 1;  // food and drink, the most POIs

struct Typed {
    GeocoderRecord town;
    std::string name;                                    // normalised
    std::vector<std::pair<std::string, uint32_t>> keys;  // the town's word keys
};

struct Row {
    uint32_t ro;
    int32_t x, y, c;
};

struct Fixture {
    BenchDeviceRoot root;
    bool ready = false;
    MapFolderSet folders;
    std::unique_ptr<LabelDatabase> labels;
    std::unique_ptr<FileGeocoder> geocoder;
    std::vector<Typed> typed;
    SearchMapSetFiles files;
    std::unique_ptr<MapLayer> poi;
    std::vector<Row> rows;
    std::vector<std::pair<int32_t, int32_t>> points;
    uint64_t poiIdHigh = 0;  // the map and layer bits of the POIs' object ids
    UnitCoordinateSystem units{100000};

    Fixture() {
        if (MonacoExtract().empty()) return;
        OsmCompileOptions options;
        options.input = MonacoExtract();
        options.target = root.Host() + "/set";
        std::string error;
        if (!CompileOsmMap(options, nullptr, error)) return;
        folders.Scan(kSet);
        labels = std::make_unique<LabelDatabase>(kSet, folders.Folders());
        labels->Load();
        geocoder = std::make_unique<FileGeocoder>(folders, labels.get());
        if (geocoder->IndexMapFolders() != 0) return;
        CollectStreets();
        if (files.GetFolderSet().Scan(kSet) <= 0 || files.Load() != 0) return;
        poi.reset(files.CreatePoiIndexLayer("b2"));
        if (poi == nullptr || !ReadRows(root.Host() + "/set/eu/i.idf")) return;
        for (const Row& r : rows) {
            if (int(points.size()) < kPoiPoints && r.ro % 7 == 0) points.push_back({r.x, r.y});
        }
        if (points.empty()) return;
        FindNearRequest request;
        request.category = kCategory;
        request.limit = 1;
        poi->FindNear(points[0].first, points[0].second, 0, request);
        if (request.ids.empty()) return;
        poiIdHigh = uint64_t(request.ids[0]) >> 32 << 32;
        ready = typed.size() == kLongest && points.size() == kPoiPoints;
    }

    std::vector<uint32_t> Find(const std::string& text) {
        uint32_t count = 0;
        std::vector<uint32_t> ids;
        geocoder->Search(text, nullptr, count, ids, false, true, false);
        return ids;
    }

    // Every street of every town with the words of its normalised name.
    void CollectStreets() {
        std::vector<Typed> all;
        geocoder->SetLevel(1, 0, 0);
        std::vector<GeocoderRecord> towns;
        for (uint32_t id : Find("")) towns.push_back(geocoder->ReadObject(id));
        for (const GeocoderRecord& town : towns) {
            if (geocoder->SetLevel(2, town.streetIndex1, town.id) != 0) continue;
            std::vector<std::pair<std::string, uint32_t>> keys;
            std::vector<std::string> names;
            for (uint32_t id : Find("")) {
                const std::string key =
                    geocoder->NormalizeText(geocoder->ReadObject(id).name);
                names.push_back(key);
                for (size_t from = 0;;) {
                    keys.emplace_back(key.substr(from), id);
                    const size_t cut = key.find_first_of(" -,./'()", from);
                    if (cut == std::string::npos) break;
                    from = cut + 1;
                }
            }
            for (const std::string& name : names) all.push_back({town, name, keys});
        }
        std::stable_sort(all.begin(), all.end(), [](const Typed& a, const Typed& b) {
            return a.name.size() > b.name.size();
        });
        if (all.size() > kLongest) all.resize(kLongest);
        typed = std::move(all);
    }

    bool ReadRows(const std::string& path) {
        sqlite3* db = nullptr;
        sqlite3_stmt* q = nullptr;
        bool ok =
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "select ro, x, y, c from p;", -1, &q, nullptr) == SQLITE_OK;
        while (ok && sqlite3_step(q) == SQLITE_ROW) {
            rows.push_back({uint32_t(sqlite3_column_int64(q, 0)), sqlite3_column_int(q, 1),
                            sqlite3_column_int(q, 2), sqlite3_column_int(q, 3)});
        }
        sqlite3_finalize(q);
        sqlite3_close(db);
        return ok && !rows.empty();
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

std::vector<uint32_t> PeerStreets(const Typed& t, const std::string& prefix) {
    std::vector<uint32_t> ids;
    for (const auto& [key, id] : t.keys) {
        if (key.compare(0, prefix.size(), prefix) == 0) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<uint32_t> GeocoderStreets(Fixture& f, const Typed&, const std::string& prefix) {
    std::vector<uint32_t> ids = f.Find(prefix);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Types every name with the given search; the number of ids found.
template <typename Find>
size_t TypeAll(Fixture& f, Find find) {
    size_t found = 0;
    for (const Typed& t : f.typed) {
        f.geocoder->SetLevel(2, t.town.streetIndex1, t.town.id);
        for (size_t n = 1; n <= t.name.size(); ++n) found += find(t, t.name.substr(0, n)).size();
    }
    return found;
}

template <typename Work>
double Seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TypeLongestStreets(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready) {
        state.SkipWithError("no data/monaco.osm.pbf in the sources");
        return;
    }
    auto mine = [&] {
        return TypeAll(
            f, [&](const Typed& t, const std::string& p) { return GeocoderStreets(f, t, p); });
    };
    auto peer = [&] { return TypeAll(f, PeerStreets); };
    for (const Typed& t : f.typed) {
        f.geocoder->SetLevel(2, t.town.streetIndex1, t.town.id);
        for (size_t n = 1; n <= t.name.size(); ++n) {
            if (GeocoderStreets(f, t, t.name.substr(0, n)) != PeerStreets(t, t.name.substr(0, n))) {
                state.SkipWithError(("answers differ for " + t.name.substr(0, n)).c_str());
                return;
            }
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(mine());
    state.counters["ratio"] = Seconds(peer) / Seconds(mine);
    size_t typedChars = 0;
    for (const Typed& t : f.typed) typedChars += t.name.size();
    state.counters["keystrokes"] = double(typedChars);
}
BENCHMARK(BM_TypeLongestStreets)->Unit(benchmark::kMicrosecond);

// Distances in metres of the 20 nearest POIs of the category, as the layer
// measured them. With `objects`, each answer's object is made and its point
// read, as a list of the answers does (answers whose object cannot be made
// are left out).
std::vector<int32_t> LayerNearest(Fixture& f, std::pair<int32_t, int32_t> at, bool objects) {
    FindNearRequest request;
    request.category = kCategory;
    request.limit = kNearest;
    ScopedCriticalSection hold(f.poi->GetLock());
    f.poi->FindNear(at.first, at.second, 0, request);
    if (!objects) return request.metres;
    std::vector<int32_t> metres;
    metres.reserve(request.ids.size());
    for (size_t i = 0; i < request.ids.size() && i < request.metres.size(); ++i) {
        std::unique_ptr<MapObject> object(f.poi->CreateObject(request.ids[i]));
        int32_t x = 0, y = 0;
        if (object != nullptr && object->GetFirstPoint(x, y)) metres.push_back(request.metres[i]);
    }
    return metres;
}

// The same from the rows in memory; with `objects`, each answer's object is
// made from the layer and its point read as the layer's answers are.
std::vector<int32_t> PeerNearest(Fixture& f, std::pair<int32_t, int32_t> at, bool objects) {
    std::vector<std::pair<int64_t, const Row*>> byUnits;
    for (const Row& r : f.rows) {
        if (r.c == kCategory) {
            byUnits.push_back(
                {std::abs(int64_t(r.x) - at.first) + std::abs(int64_t(r.y) - at.second), &r});
        }
    }
    const size_t n = std::min<size_t>(kNearest, byUnits.size());
    std::partial_sort(byUnits.begin(), byUnits.begin() + long(n), byUnits.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int32_t> metres;
    ScopedCriticalSection hold(objects ? f.poi->GetLock() : nullptr);
    for (size_t i = 0; i < n; ++i) {
        if (objects) {
            std::unique_ptr<MapObject> object(
                f.poi->CreateObject(int64_t(f.poiIdHigh | byUnits[i].second->ro)));
            int32_t x = 0, y = 0;
            if (object == nullptr || !object->GetFirstPoint(x, y)) continue;
        }
        metres.push_back(
            f.units.DistanceUnits(byUnits[i].second->x, byUnits[i].second->y, at.first, at.second));
    }
    std::sort(metres.begin(), metres.end());
    return metres;
}

// The layer against the scan; with `objects` both make the objects of their
// answers, which the scan's rows otherwise spare it.
void Nearest(benchmark::State& state, bool objects) {
    Fixture& f = Shared();
    if (!f.ready) {
        state.SkipWithError("no data/monaco.osm.pbf in the sources");
        return;
    }
    for (const auto& at : f.points) {
        if (LayerNearest(f, at, objects) != PeerNearest(f, at, objects)) {
            state.SkipWithError("the layer's answer differs from the scan's");
            return;
        }
    }
    auto mine = [&] {
        size_t n = 0;
        for (const auto& at : f.points) n += LayerNearest(f, at, objects).size();
        return n;
    };
    auto peer = [&] {
        size_t n = 0;
        for (const auto& at : f.points) n += PeerNearest(f, at, objects).size();
        return n;
    };
    // Both run in every iteration, one after the other, so that the ratio
    // sees the same machine load on each side.
    double mineSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        mineSeconds += Seconds(mine);
        peerSeconds += Seconds(peer);
    }
    state.counters["ratio"] = peerSeconds / mineSeconds;
    state.counters["us_per_point"] =
        mineSeconds * 1e6 / double(state.iterations() * int64_t(f.points.size()));
}

void BM_NearestOfACategory(benchmark::State& state) { Nearest(state, false); }
BENCHMARK(BM_NearestOfACategory)->Unit(benchmark::kMicrosecond);

void BM_NearestOfACategoryWithObjects(benchmark::State& state) { Nearest(state, true); }
BENCHMARK(BM_NearestOfACategoryWithObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
