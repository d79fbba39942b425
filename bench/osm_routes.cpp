// Fifty shortest car routes across Monaco on the routing graph the map
// compiler writes, searched by the program's route search (from the graph
// files, through the block cache), side by side with a plain Boost Graph
// Dijkstra over the same edges in memory (same integer lengths, same one-way
// and access rules, stopped when the target is settled). Turn bans are off
// in both, so that both must answer the same length for every pair; that
// is checked before timing. After the table the two run alternately, all
// pairs a turn, and the medians of ours / Boost's by processor and by wall
// time are printed: on a busy machine the table's runs, one after the
// other, meet different loads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BoostRoutePeer.h"
#include "RatioReporter.h"
#include "mapdata/MapFolderSet.h"
#include "platform/files.h"
#include "routing/GraphManager.h"
#include "routing/RouteSearch.h"
#include "tests/support/SharedData.h"
#include "tools/OsmGraphCompiler.h"
#include "tools/OsmMapCompiler.h"

namespace fs = std::filesystem;

namespace {

using boost_peer::Graph;

struct World {
    bool ready = false;
    fs::path folder;
    OsmGraph graph;
    Graph boostGraph;
    std::vector<std::pair<int, int>> pairs;  // caller node indexes
    std::unique_ptr<MapFolderSet> folders;
    std::unique_ptr<GraphManager> manager;
};

// Compiles the map set and picks the pairs; `ready` stays false on failure.
void Build(World& w) {
    {
        if (MonacoExtract().empty()) return;
        w.folder =
            fs::temp_directory_path() / ("trovika-w59-graph-bench-" + std::to_string(getpid()));
        fs::create_directories(w.folder);
        OsmCompileOptions options;
        options.input = MonacoExtract();
        options.target = (w.folder / "Map").string();
        std::string error;
        if (!CompileOsmMap(options, nullptr, error) ||
            !BuildOsmGraph(MonacoExtract(), w.graph, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        const GraphInput& in = w.graph.input;
        for (size_t i = 0; i < in.nodes.size(); ++i) boost::add_vertex(w.boostGraph);
        std::vector<int> carNodes;
        for (size_t i = 0; i < in.edges.size(); ++i) {
            const GraphInputEdge& e = in.edges[i];
            if (!w.graph.edges[i].car) continue;
            boost::add_edge(size_t(e.from), size_t(e.to), e.length, w.boostGraph);
            if (!e.oneWay) boost::add_edge(size_t(e.to), size_t(e.from), e.length, w.boostGraph);
            carNodes.push_back(e.from);
        }
        platform::SetDeviceRoot(w.folder.string());
        w.folders = std::make_unique<MapFolderSet>();
        w.folders->Scan("\\Map");
        w.manager = std::make_unique<GraphManager>(w.folders.get(), 0);
        if (w.manager->LoadGraphs() != 0) return;
        std::mt19937 random(59);
        std::uniform_int_distribution<size_t> pick(0, carNodes.size() - 1);
        for (int tries = 0; w.pairs.size() < 50 && tries < 1000; ++tries) {
            const int a = carNodes[pick(random)], b = carNodes[pick(random)];
            if (a != b) w.pairs.push_back({a, b});
        }
        w.ready = true;
    }
}

World& TheWorld() {
    static World world;
    static const bool built = (Build(world), true);
    (void)built;
    return world;
}

// The length of our route; UINT32_MAX without one.
uint32_t Ours(RouteSearch& search, World& w, const std::pair<int, int>& pair) {
    search.Run(w.graph.encoded.nodeIds[size_t(pair.first)],
               w.graph.encoded.nodeIds[size_t(pair.second)], 0, 0);
    const uint32_t cost = search.Status() == SearchStatus::kFound ? search.BestCost() : UINT32_MAX;
    search.Clear();
    return cost;
}

uint32_t Peer(World& w, const std::pair<int, int>& pair, std::vector<uint32_t>& distance) {
    return boost_peer::Distance(w.boostGraph, size_t(pair.first), size_t(pair.second), distance);
}

void Configure(RouteSearch& search) {
    search.SetLimit(100000000);
    search.SetCostFunction(&DistanceCost, nullptr);
    search.SetArcFlags(false);
    search.SetTurnRestrictions(false);
}

// Both searches answer the same length for every pair; printed where not.
bool Agree() {
    static int verdict = -1;
    World& w = TheWorld();
    if (verdict < 0) {
        verdict = w.ready ? 1 : 0;
        if (!w.ready) return false;
        RouteSearch search(*w.manager);
        Configure(search);
        std::vector<uint32_t> distance(boost::num_vertices(w.boostGraph));
        for (const auto& pair : w.pairs) {
            // The distance cost is the length alone: both must agree.
            const uint32_t ours = Ours(search, w, pair), peer = Peer(w, pair, distance);
            if (ours != peer) {
                std::fprintf(stderr, "nodes %d -> %d: ours %u, peer %u\n", pair.first, pair.second,
                             ours, peer);
                verdict = 0;
            }
        }
    }
    return verdict == 1;
}

bool CheckAnswers(benchmark::State& state) {
    if (Agree()) return true;
    state.SkipWithError("the two searches disagree");
    return false;
}

void BM_RouteSearch(benchmark::State& state) {
    if (MonacoExtract().empty()) {
        state.SkipWithError("no data/monaco.osm.pbf in the sources");
        return;
    }
    if (!CheckAnswers(state)) return;
    World& w = TheWorld();
    RouteSearch search(*w.manager);
    Configure(search);
    for (auto _ : state) {
        for (const auto& pair : w.pairs) benchmark::DoNotOptimize(Ours(search, w, pair));
    }
    state.counters["routes"] = static_cast<double>(w.pairs.size());
}
BENCHMARK(BM_RouteSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoostDijkstra(benchmark::State& state) {
    if (MonacoExtract().empty()) {
        state.SkipWithError("no data/monaco.osm.pbf in the sources");
        return;
    }
    if (!CheckAnswers(state)) return;
    boost_peer::TimeRoutes(state, TheWorld().boostGraph, TheWorld().pairs);
}
BENCHMARK(BM_BoostDijkstra)->Unit(benchmark::kMillisecond)->UseRealTime();

// Processor time of the calling thread, in milliseconds.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

// The two searches alternately, all pairs each turn, so that both meet the
// same load: the medians of ours / Boost's by processor and by wall time.
void Interleaved() {
    World& w = TheWorld();
    RouteSearch search(*w.manager);
    Configure(search);
    std::vector<uint32_t> distance(boost::num_vertices(w.boostGraph));
    std::vector<double> byProcessor, byWall;
    for (int round = 0; round < 21; ++round) {
        double cpu[2], wall[2];
        for (int side = 0; side < 2; ++side) {
            const bool ours = (side + round) % 2 == 0;
            const double c0 = ThreadMs();
            const auto w0 = std::chrono::steady_clock::now();
            for (const auto& pair : w.pairs) {
                benchmark::DoNotOptimize(ours ? Ours(search, w, pair) : Peer(w, pair, distance));
            }
            cpu[ours ? 0 : 1] = ThreadMs() - c0;
            wall[ours ? 0 : 1] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0)
                    .count();
        }
        byProcessor.push_back(cpu[0] / cpu[1]);
        byWall.push_back(wall[0] / wall[1]);
    }
    std::sort(byProcessor.begin(), byProcessor.end());
    std::sort(byWall.begin(), byWall.end());
    std::printf(
        "interleaved, 21 rounds of the %zu routes: ours / Boost's = %.2f by processor "
        "time, %.2f by wall time (medians; aim: at most 1)\n",
        w.pairs.size(), byProcessor[byProcessor.size() / 2], byWall[byWall.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RouteSearch/real_time", "BM_BoostDijkstra/real_time");
    if (!MonacoExtract().empty() && Agree()) Interleaved();
    World& w = TheWorld();
    w.manager.reset();
    std::error_code ec;
    if (!w.folder.empty()) fs::remove_all(w.folder, ec);
    benchmark::Shutdown();
    return 0;
}
