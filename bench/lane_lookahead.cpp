// The road look-ahead driving a route of 200 segments (56 m each) with side
// roads every 10 nodes and lane data on the segment before each junction,
// whose lanes lead through a one-segment connector: one update per position,
// both panels, with the lane cache as the program keeps it. The peer is the
// same look-ahead with its cache emptied before every update, so that every
// look-up reads the lane file. The panels of both drives are checked equal
// before timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "bench/BenchDeviceRoot.h"
#include "bench/RatioReporter.h"
#include "gps/RouteRoadSet.h"
#include "mapdata/MapFolderSet.h"
#include "navigation/RoadLookAhead.h"
#include "navigation/RouteProgress.h"
#include "platform/files.h"
#include "routing/LayerRoadAttributeCache.h"
#include "tests/navigation/GuidanceWorld.h"
#include "tools/DeviceFile.h"
#include "tools/LookAheadDataWriter.h"

namespace {

// Times RoadLookAhead::Update over a whole drive, with its lane cache kept and with the cache
// emptied before each update. Fixture lays out the roads, the route, the lane file and the
// settings, and Shared gives the same instance to the check and to both benchmarks. Drive moves
// the position along the route, and the answers come back through Panels into its sent list, which
// callers clear before a drive. main runs CheckEqual first and gets to the timing only if both
// drives sent the same.
constexpr int32_t kSegments = 200;
constexpr int32_t kJunctionEvery = 10;

struct Panels : LaneListener {
    void OnLanes(const std::vector<uint16_t>& lanes, int panel) override {
        sent.push_back(lanes);
        // The panel number travels as an extra last word, so equal lanes on different panels
        // compare unequal. Two lanes for panel 1 give three words, the last 0xF001; an empty list
        // gives one word, which the size test in CheckEqual relies on.
        sent.back().push_back(uint16_t(0xF000 | panel));
    }
    void OnLaneMode(int) override {}
    std::vector<std::vector<uint16_t>> sent;
};

// Does nothing and answers with an empty route; it is there because OnNaviEvent takes a Navigator.
struct Navigator0 : Navigator {
    void StopNavigation(bool, bool) override {}
    MatchRoute CurrentRoute() override { return {}; }
};

struct Fixture {
    // Declared first and so destroyed last, after the members that work with files below it. In
    // the same way settings and folders outlast look, which is given both.
    BenchDeviceRoot root;
    GuidanceWorld world;
    std::unique_ptr<Route> route;
    std::unique_ptr<LayerRoadAttributeCache> roads;
    MapFolderSet folders;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<RoadLookAhead> look;
    Navigator0 navigator;
    Panels panels;
    RouteProgress progress;

    Fixture() {
        world.area = 1;  // "pol", where the lane file lies
        std::vector<std::string> names;
        std::vector<uint32_t> edges;
        for (int32_t i = 0; i <= kSegments; ++i) {
            names.push_back("n" + std::to_string(i));
            world.Node(names.back(), 1000 + 50 * i, 0);
            // edges[k] runs from node k to node k + 1, so edges[9] ends at the junction n10.
            if (i > 0) edges.push_back(uint32_t(world.Road(names[size_t(i) - 1], names.back())));
            if (i > 0 && i % kJunctionEvery == 0) {
                world.Node("s" + std::to_string(i), 1000 + 50 * i, 50);
                world.Road(names.back(), "s" + std::to_string(i));
            }
        }
        route = world.MakeRoute({names});
        roads = std::make_unique<LayerRoadAttributeCache>(&world.layer);
        std::vector<LookAheadWrittenRecord> records;
        // Starts at edges[9] and takes every tenth edge, the one that ends at a junction. The
        // bound keeps edges[i + 2] in range and leaves out the junction at the route's end: the
        // last i is 189, which makes 19 records.
        for (int32_t i = kJunctionEvery - 1; i + 2 < kSegments; i += kJunctionEvery) {
            LookAheadRecord r;
            r.items = {0x10, 0x22, 0x34};
            r.firstCount = 3;
            r.count = 3;
            LookAheadEntry along;
            // For i = 9 the lanes lead over edges[10], the connector, to edges[11].
            along.refs = {edges[size_t(i) + 1]};
            along.ref = edges[size_t(i) + 2];
            along.nibbles = {0x21, 0x31};
            r.entries.push_back(along);
            records.push_back({edges[size_t(i)], r});
        }
        platform::CreateDirectory("\\maps");
        platform::CreateDirectory("\\maps\\pol");
        if (!WriteDeviceFile("\\maps\\pol\\la.1", WriteLookAheadDataFile(records, {})))
            std::abort();
        // The scan comes after the writing, so that the folder and its lane file exist when it
        // runs.
        folders.Scan("\\maps");
        settings = std::make_unique<SettingsStore>("\\trovika.opt", "\\default.opt");
        settings->SetInt(SettingSection::Route, SettingKey::RouteVehicle, 0);
        settings->SetInt(SettingSection::Navigation, SettingKey::ShowLaneAssistant, 2);
        look = std::make_unique<RoadLookAhead>(*settings, nullptr, &folders);
        look->AddLaneListener(&panels);
    }

    // One drive over every position; the cache emptied before each update
    // when `uncached`.
    void Drive(bool uncached) {
        look->OnNaviEvent(navigator, 8);
        for (int32_t s = 0; s < kSegments; ++s) {
            // Emptied inside the loop, so the clearing itself counts in the uncached time.
            if (uncached) look->ClearLaneCache();
            progress.position = {0, 0, s};
            look->Update(route.get(), roads.get(), &progress);
        }
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void CheckEqual() {
    Fixture& f = Shared();
    f.panels.sent.clear();
    f.Drive(false);
    // A copy, because the second drive records into the same list.
    const auto cached = f.panels.sent;
    f.panels.sent.clear();
    f.Drive(true);
    size_t shown = 0;
    for (const auto& p : cached) shown += p.size() > 1 ? 1 : 0;
    // Two drives that sent nothing would also be equal, so at least one message must hold a lane.
    if (cached != f.panels.sent || shown == 0) {
        std::fprintf(stderr, "the drives differ or show no lanes\n");
        std::exit(1);
    }
}

void BM_LaneLookAheadUpdate(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        // Keeps the list from growing with each iteration; both benchmarks pay for it alike.
        f.panels.sent.clear();
        f.Drive(false);
        benchmark::DoNotOptimize(f.panels.sent.data());
    }
    // One drive makes one update per segment, so the item rate is updates per second.
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_LaneLookAheadUpdate);

void BM_UncachedLookAheadUpdate(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.panels.sent.clear();
        f.Drive(true);
        benchmark::DoNotOptimize(f.panels.sent.data());
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_UncachedLookAheadUpdate);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Also builds the shared fixture, which keeps that work out of the first benchmark.
    CheckEqual();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_LaneLookAheadUpdate", "BM_UncachedLookAheadUpdate");
    benchmark::Shutdown();
    return 0;
}
