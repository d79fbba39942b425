// The kilometre-post finder along a road of 200 objects (each about 56 m,
// about 11 km in all) with an A4 post every 2 km and a B7 post beside each:
// the near search with the cache (the vehicle stays on its road) and the
// search along the road (a new road number, the post 600 m ahead on further
// objects), in calls per second. The peer answers the same question by a
// linear scan of every post: the nearest post of the road number within
// 1000 m. Answers are checked equal before timing.
//
// The two sides do not do the same work on this map. The search along the
// road follows the road's number: it joins the 56-m objects one query at a
// time, 1000 m ahead and behind (about 36 road queries), then asks for posts
// every 150 m; the peer reads the 12 posts once. The layers are the tests'
// in-memory ones, whose query tests every object of the layer, so most of
// that search's time goes to those queries (the counters give the queries
// per call); the map's own layers answer from their index. It runs once per
// change of road number, the near search at every fix.
//
// Repetitions are interleaved at random and the ratios taken of the
// medians, so that a change of the machine's load shifts both sides alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "bench/BenchDeviceRoot.h"
#include "bench/RatioReporter.h"
#include "mapdata/GeometryMeasurements.h"
#include "mapdata/LabelDatabase.h"
#include "maprender/KmPostLayer.h"
#include "platform/files.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tools/LabelFileWriter.h"

namespace {

constexpr int32_t kRoads = 200;
constexpr int32_t kRoadUnits = 50;  // about 56 m at this latitude
constexpr int32_t kPostEvery = 36;  // road objects: about 2 km
constexpr int32_t kX0 = 1000000, kY = 100;
constexpr uint32_t kFileKey = 3;

int64_t Oid(uint32_t offset) {
    uint32_t low = 0, high = 0;
    LabelDatabase::MakeOid(kFileKey, offset, low, high);
    return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

struct Fixture {
    BenchDeviceRoot root;
    std::unique_ptr<LabelDatabase> labels;
    std::unique_ptr<SettingsStore> settings;
    fake::Layer* roads = nullptr;
    fake::Layer* posts = nullptr;
    std::unique_ptr<MapLayerSet> map;
    std::unique_ptr<KmPostLayer> finder;

    Fixture() {
        LabelFileWriter writer(kFileKey);
        const int a4 = writer.AddLabel("A4");
        const int b7 = writer.AddLabel("B7");
        const int a4Road = writer.AddLabel("~1_A4");
        const int b7Road = writer.AddLabel("~3_B7");
        const int a4Group = writer.AddGroup({a4Road});
        const int b7Group = writer.AddGroup({b7Road});
        const std::vector<uint8_t> bytes = writer.Build();
        platform::CreateDirectory("\\Maps");
        platform::CreateDirectory("\\Maps\\mc");
        FILE* f = std::fopen((root.Host() + "/Maps/mc/labels.mdf").c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            std::abort();
        }
        std::fclose(f);
        labels = std::make_unique<LabelDatabase>("\\Maps", std::vector<std::string>{"mc"});
        settings = std::make_unique<SettingsStore>("\\t.opt", "\\d.opt");
        settings->SetInt(SettingSection::Map, SettingKey::MapShowPiquet, 1);

        roads = new fake::Layer({"mescal_id", "id_nazwy"});
        posts = new fake::Layer({"id_nazwy", "stick_value"});
        for (int32_t i = 0; i < kRoads; ++i) {
            fake::Object road;
            road.id = i + 1;
            road.shape = kGeometryPolyline;
            road.points = {kX0 + i * kRoadUnits, kY, kX0 + (i + 1) * kRoadUnits, kY};
            road.longs[1] = Oid(writer.GroupOffset(a4Group));
            roads->Add(road);
        }
        // A short B7 road at the start of road 101, for the change of road.
        fake::Object side;
        side.id = 1000;
        side.shape = kGeometryPolyline;
        side.points = {kX0 + 100 * kRoadUnits, kY, kX0 + 100 * kRoadUnits, kY + 200};
        side.longs[1] = Oid(writer.GroupOffset(b7Group));
        roads->Add(side);
        for (int32_t i = 0; i * kPostEvery < kRoads; ++i) {
            for (int label : {a4, b7}) {
                fake::Object post;
                post.id = 2 * i + (label == b7) + 1;
                post.points = {kX0 + i * kPostEvery * kRoadUnits, kY + (label == b7 ? 40 : 0)};
                post.longs[0] = Oid(writer.LabelOffset(label));
                post.ints[1] = label == b7 ? 500 + i : 2 * i;
                posts->Add(post);
            }
        }
        map = fake::MakeMap(RectD{0, -1, 20, 1}, {{"drogi_wszystkie", roads}, {"stics", posts}});
        finder = std::make_unique<KmPostLayer>(*map, *labels, *settings);
    }
    ~Fixture() {
        finder.reset();
        map.reset();
        labels.reset();
        settings.reset();
    }

    // The peer: the nearest post of that number within 1000 m of the point
    // `metres` along the road, by a scan of every post.
    int32_t Nearest(int64_t roadId, int32_t metres, const std::string& number) {
        const CoordinateSystem& cs = *map->GetCoordinateSystem();
        std::unique_ptr<MapObject> road(roads->CreateObject(roadId));
        std::unique_ptr<Geometry> g(road->GetGeometry());
        std::unique_ptr<PointGeometry> p = PointGeometryAtDistance(cs, *g, metres);
        int32_t best = -1, bestDistance = 1000;
        for (const fake::Object& post : posts->objects) {
            std::string text;
            const int64_t oid = post.longs.at(0);
            labels->ReadLabel(static_cast<uint32_t>(oid), static_cast<uint32_t>(oid >> 32), text);
            if (text != number) continue;
            const int32_t d = cs.DistanceUnits(post.points[0], post.points[1], p->X(0), p->Y(0));
            if (d < bestDistance) {
                bestDistance = d;
                best = post.ints.at(1);
            }
        }
        return best;
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

// Road 73 starts 20 m after the post of value 4; road 102 lies about 600 m
// before the post of value 6.
constexpr int64_t kNearRoad = 73;
constexpr int64_t kAlongRoad = 102;

int32_t Answer(int64_t road, int32_t metres) {
    std::vector<KmPostResult> out;
    Data().finder->FindPost(road, metres, out);
    return out.empty() ? -1 : out.front().value;
}

void CheckEqual() {
    Fixture& f = Data();
    Answer(1000, 10);  // a B7 call first: the A4 road is new
    const int32_t near = Answer(kNearRoad, 10);
    Answer(1000, 10);  // and again, so that the next call searches along the road
    const int32_t along2 = Answer(kAlongRoad, 10);
    if (near != f.Nearest(kNearRoad, 10, "A4") || near < 0 ||
        along2 != f.Nearest(kAlongRoad, 10, "A4") || along2 < 0) {
        std::fprintf(stderr, "answers differ: near %d/%d, along %d/%d\n", near,
                     f.Nearest(kNearRoad, 10, "A4"), along2, f.Nearest(kAlongRoad, 10, "A4"));
        std::abort();
    }
}

// The layer queries of the timed calls, per call.
class QueryCounters {
public:
    QueryCounters() : roads_(Data().roads->queries), posts_(Data().posts->queries) {}
    void Report(benchmark::State& state) const {
        const double calls = static_cast<double>(state.iterations());
        state.counters["road_queries"] = (Data().roads->queries - roads_) / calls;
        state.counters["post_queries"] = (Data().posts->queries - posts_) / calls;
    }

private:
    int roads_, posts_;
};

void BM_FindPostNear(benchmark::State& state) {
    CheckEqual();
    Answer(kNearRoad, 10);
    const QueryCounters counters;
    for (auto _ : state) benchmark::DoNotOptimize(Answer(kNearRoad, 10));
    counters.Report(state);
    state.SetItemsProcessed(state.iterations());
}

void BM_SearchAlongRoad(benchmark::State& state) {
    CheckEqual();
    KmPostLayer& finder = *Data().finder;
    const QueryCounters counters;
    for (auto _ : state) {
        std::optional<KmPostInfo> found = finder.SearchAlongRoad(kAlongRoad, "A4", 10);
        benchmark::DoNotOptimize(found);
    }
    counters.Report(state);
    state.SetItemsProcessed(state.iterations());
}

void BM_LinearPostScan(benchmark::State& state) {
    CheckEqual();
    for (auto _ : state) benchmark::DoNotOptimize(Data().Nearest(kAlongRoad, 10, "A4"));
    state.SetItemsProcessed(state.iterations());
}

constexpr int kRepetitions = 7;

std::string Median(const char* name) {
    return std::string(name) + "/min_time:0.200/repeats:" + std::to_string(kRepetitions) +
           "_median";
}

}  // namespace

int main(int argc, char** argv) {
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> benches[] = {{"BM_FindPostNear", BM_FindPostNear},
                                                        {"BM_SearchAlongRoad", BM_SearchAlongRoad},
                                                        {"BM_LinearPostScan", BM_LinearPostScan}};
    for (const auto& [name, function] : benches) {
        benchmark::RegisterBenchmark(name, function)
            ->MinTime(0.2)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio(Median("BM_FindPostNear"), Median("BM_LinearPostScan"));
    reporter.PrintRatio(Median("BM_SearchAlongRoad"), Median("BM_LinearPostScan"));
    benchmark::Shutdown();
    return 0;
}
