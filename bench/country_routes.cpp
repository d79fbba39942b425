// Long car routes across a country-sized network: TILES x TILES copies of
// the Monaco extract joined by motorways and trunk roads (10 x 10 unless
// TROVIKA_BENCH_TILES says otherwise), written and compiled into the build
// folder once. A hundred routes, twenty from corner to corner and eighty
// between random junctions, by the program's route search from the graph
// files with arc flags and the overview shortcuts, with the flags alone and
// with neither, side by side with Boost Graph's Dijkstra over the same
// edges in memory (same integer lengths and one-way rules, stopped when the
// target is settled).
// The graph is compiled without its turn bans, so that all three must
// answer the same length for every pair; that is checked before timing.
//
// Beside them, one car route of about 3 km calculated as the route command
// does it (both ends snapped to the roads, the worker thread, the leg built
// and cut at the ends), on a freshly opened map set each time: in Monaco's
// map set and in the country's, compiled whole from the same extracts,
// between the same points of the middle tile. The two routes must be of the
// same length within 1 %. A short route should cost the country what it
// costs Monaco: only the blocks it reaches are read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BoostRoutePeer.h"
#include "RatioReporter.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapSetFiles.h"
#include "mapdata/OpenMapSet.h"
#include "mapdata/Route.h"
#include "routing/GraphRouter.h"
#include "routing/RouteCalculation.h"
#include "search/GeosetLayerSource.h"
#include "platform/files.h"
#include "routing/GraphManager.h"
#include "routing/RouteSearch.h"
#include "tests/support/SharedData.h"
#include "tools/OsmGraphCompiler.h"
#include "tools/OsmMapCompiler.h"
#include "tools/OsmRoutingAids.h"
#include "tools/OsmTiledExtract.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStamp = "country_routes 5";
constexpr int kFlagSet = 2;  // shortest by car
constexpr size_t kCornerRoutes = 20, kRandomRoutes = 80;

using boost_peer::Graph;

// What the Boost side and the pairs need of the graph, kept beside its
// files: node ids and map positions, and the car edges.
struct Network {
    std::vector<uint32_t> nodeIds;
    std::vector<int32_t> x, y;
    struct Arc {
        uint32_t from, to, length;
        uint8_t oneWay;
    };
    std::vector<Arc> arcs;
};

template <typename T>
void Put(std::ofstream& out, const std::vector<T>& v) {
    const uint64_t n = v.size();
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(n * sizeof(T)));
}

template <typename T>
bool Get(std::ifstream& in, std::vector<T>& v) {
    uint64_t n = 0;
    if (!in.read(reinterpret_cast<char*>(&n), sizeof n)) return false;
    v.resize(n);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(T))));
}

int Tiles() {
    const char* v = std::getenv("TROVIKA_BENCH_TILES");
    const int n = v != nullptr ? std::atoi(v) : 10;
    return n >= 1 && n <= 26 ? n : 10;
}

// The graph files at <folder>/Map/fra/d1.* and the network file, made when
// the stamp is missing. An empty answer, or why not.
std::string MakeFiles(const fs::path& folder, int tiles) {
    const fs::path stamp = folder / "stamp";
    std::string have;
    std::getline(std::ifstream(stamp), have);
    platform::SetDeviceRoot(folder.string());
    if (have == std::string(kStamp) + " " + std::to_string(tiles)) return {};
    fs::create_directories(folder / "Map" / "fra");
    const std::string extract = (folder / "country.osm.pbf").string();
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::fprintf(stderr, "writing the %d x %d extract...\n", tiles, tiles);
    TiledExtractSummary summary;
    if (!WriteTiledExtract(MonacoExtract(), extract, tiles, &summary, error)) return error;
    // The whole map sets, for the calculation of a short route in each.
    std::fprintf(stderr, "compiling the map sets (%.0f s)...\n", seconds());
    fs::create_directories(folder / "sets");
    for (const auto& [name, input] : {std::pair<std::string, std::string>{"Monaco", MonacoExtract()},
                                      {"Country", extract}}) {
        OsmCompileOptions options;
        options.input = input;
        options.target = (folder / "sets" / name).string();
        options.listObjects = false;
        if (!CompileOsmMap(options, nullptr, error)) return error;
    }
    std::ofstream(folder / "tile") << summary.tileWidth << " " << summary.tileHeight << "\n";
    std::fprintf(stderr, "building the graph (%.0f s)...\n", seconds());
    OsmGraph graph;
    if (!BuildOsmGraph(extract, graph, error)) return error;
    std::fprintf(stderr, "%s (%.0f s)\n", DescribeOsmGraph(graph.summary).c_str(), seconds());
    // The same graph without its bans, with the shortest-route flags alone.
    GraphInput& in = graph.input;
    in.restrictions.clear();
    AddRoutingAids(in);
    for (ExactFlagSet& set : in.exactFlagSets) set.turnBans = false;
    std::erase_if(in.exactFlagSets, [](const ExactFlagSet& s) { return s.number != kFlagSet; });
    const EncodedGraph encoded = EncodeGraph(in);
    std::fprintf(stderr, "flags and %zu shortcuts again without bans (%.0f s)\n",
                 in.shortcuts.size(), seconds());
    if (!SaveEncodedGraph("\\Map\\fra\\d1", encoded)) return "cannot write the graph files";
    Network net;
    net.nodeIds = encoded.nodeIds;
    for (const GraphInputNode& n : in.nodes) {
        net.x.push_back(n.x);
        net.y.push_back(n.y);
    }
    for (size_t i = 0; i < in.edges.size(); ++i) {
        const GraphInputEdge& e = in.edges[i];
        if (!graph.edges[i].car) continue;
        net.arcs.push_back({uint32_t(e.from), uint32_t(e.to), e.length, uint8_t(e.oneWay)});
    }
    std::ofstream out(folder / "network.bin", std::ios::binary);
    Put(out, net.nodeIds);
    Put(out, net.x);
    Put(out, net.y);
    Put(out, net.arcs);
    if (!out) return "cannot write the network file";
    out.close();
    fs::remove(extract);
    std::ofstream(stamp) << kStamp << " " << tiles << "\n";
    return {};
}

struct World {
    bool ready = false;
    fs::path folder;
    double tileWidth = 0, tileHeight = 0;  // degrees
    Network net;
    Graph boostGraph;
    std::vector<std::pair<int, int>> pairs;  // node indexes
    std::unique_ptr<MapFolderSet> folders;
    std::unique_ptr<GraphManager> manager;
};

void Build(World& w) {
    if (MonacoExtract().empty()) return;
    const int tiles = Tiles();
    const fs::path folder =
        fs::path(TROVIKA_BINARY_DIR) / "bench-data" / ("country_routes_" + std::to_string(tiles));
    const std::string error = MakeFiles(folder, tiles);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
    }
    w.folder = folder;
    std::ifstream(folder / "tile") >> w.tileWidth >> w.tileHeight;
    std::ifstream in(folder / "network.bin", std::ios::binary);
    if (!Get(in, w.net.nodeIds) || !Get(in, w.net.x) || !Get(in, w.net.y) ||
        !Get(in, w.net.arcs))
        return;
    for (size_t i = 0; i < w.net.nodeIds.size(); ++i) boost::add_vertex(w.boostGraph);
    std::vector<int> carNodes;
    for (const Network::Arc& a : w.net.arcs) {
        boost::add_edge(a.from, a.to, a.length, w.boostGraph);
        if (a.oneWay == 0) boost::add_edge(a.to, a.from, a.length, w.boostGraph);
        carNodes.push_back(int(a.from));
    }
    w.folders = std::make_unique<MapFolderSet>();
    w.folders->Scan("\\Map");
    w.manager = std::make_unique<GraphManager>(w.folders.get(), 0);
    if (w.manager->LoadGraphs() != 0) return;
    // Corner to corner: junctions of the south-west and the north-east
    // corner tiles, or of the north-west and the south-east ones.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int n : carNodes) {
        x0 = std::min(x0, w.net.x[size_t(n)]);
        x1 = std::max(x1, w.net.x[size_t(n)]);
        y0 = std::min(y0, w.net.y[size_t(n)]);
        y1 = std::max(y1, w.net.y[size_t(n)]);
    }
    const int64_t tileW = (int64_t{x1} - x0) / tiles, tileH = (int64_t{y1} - y0) / tiles;
    std::vector<int> corner[4];  // south-west, south-east, north-west, north-east
    for (int n : carNodes) {
        const bool west = w.net.x[size_t(n)] < x0 + tileW, east = w.net.x[size_t(n)] > x1 - tileW;
        const bool south = w.net.y[size_t(n)] < y0 + tileH, north = w.net.y[size_t(n)] > y1 - tileH;
        if ((west || east) && (south || north)) corner[(north ? 2 : 0) + (east ? 1 : 0)].push_back(n);
    }
    std::mt19937 random(109);
    auto any = [&random](const std::vector<int>& v) { return v[random() % v.size()]; };
    for (size_t k = 0; k < kCornerRoutes; ++k) {
        const int a = k % 2 == 0 ? 0 : 2;
        if (corner[a].empty() || corner[3 - a].empty()) return;
        w.pairs.push_back({any(corner[a]), any(corner[3 - a])});
    }
    while (w.pairs.size() < kCornerRoutes + kRandomRoutes) {
        const int a = any(carNodes), b = any(carNodes);
        if (a != b) w.pairs.push_back({a, b});
    }
    w.ready = true;
}

World& TheWorld() {
    static World world;
    static const bool built = (Build(world), true);
    (void)built;
    return world;
}

void Configure(RouteSearch& search, bool flags, bool overview) {
    search.SetLimit(100000000);
    search.SetCostFunction(&DistanceCost, nullptr);
    search.SetArcFlags(flags);
    search.SelectFlagSet(flags ? kFlagSet : -1);
    search.SetLevelTransitions(overview);
}

// The length of our route; UINT32_MAX without one.
uint32_t Ours(RouteSearch& search, World& w, const std::pair<int, int>& pair) {
    search.Run(w.net.nodeIds[size_t(pair.first)], w.net.nodeIds[size_t(pair.second)], 0, 0);
    const uint32_t cost = search.Status() == SearchStatus::kFound ? search.BestCost() : UINT32_MAX;
    search.Clear();
    return cost;
}

uint32_t Peer(World& w, const std::pair<int, int>& pair, std::vector<uint32_t>& distance) {
    return boost_peer::Distance(w.boostGraph, size_t(pair.first), size_t(pair.second), distance);
}

bool CheckAnswers(benchmark::State& state) {
    static int verdict = -1;
    World& w = TheWorld();
    if (verdict < 0) {
        verdict = w.ready ? 1 : 0;
        if (w.ready) {
            RouteSearch plain(*w.manager), aided(*w.manager);
            Configure(plain, false, false);
            Configure(aided, true, true);
            std::vector<uint32_t> distance(boost::num_vertices(w.boostGraph));
            uint64_t metres = 0;
            for (const auto& pair : w.pairs) {
                const uint32_t peer = Peer(w, pair, distance);
                const uint32_t a = Ours(plain, w, pair), b = Ours(aided, w, pair);
                metres += peer;
                if (a != peer || b != peer) {
                    std::fprintf(stderr, "nodes %d -> %d: ours %u, with flags %u, peer %u\n",
                                 pair.first, pair.second, a, b, peer);
                    verdict = 0;
                }
            }
            std::fprintf(stderr, "%zu routes, %.0f km on average, all three agree: %s\n",
                         w.pairs.size(), metres / 1000.0 / double(w.pairs.size()),
                         verdict == 1 ? "yes" : "no");
        }
    }
    if (verdict == 0) state.SkipWithError("no graph, or the searches disagree");
    return verdict == 1;
}

void RunOurs(benchmark::State& state, bool flags, bool overview) {
    if (MonacoExtract().empty()) {
        state.SkipWithError("no data/monaco.osm.pbf in the sources");
        return;
    }
    if (!CheckAnswers(state)) return;
    World& w = TheWorld();
    RouteSearch search(*w.manager);
    Configure(search, flags, overview);
    uint64_t labelled = 0;
    const GraphCacheStatistics before = w.manager->Cache().GetStatistics();
    for (auto _ : state) {
        for (const auto& pair : w.pairs) {
            search.Run(w.net.nodeIds[size_t(pair.first)], w.net.nodeIds[size_t(pair.second)], 0, 0);
            labelled += search.LabelledNodes();
            benchmark::DoNotOptimize(search.BestCost());
            search.Clear();
        }
    }
    const GraphCacheStatistics after = w.manager->Cache().GetStatistics();
    // Where the labels lie, once more untimed: in the target's block, where
    // its flags cannot prune, in the start's block and on the overview.
    uint64_t inTarget = 0, inStart = 0, onOverview = 0;
    for (const auto& pair : w.pairs) {
        const uint32_t start = w.net.nodeIds[size_t(pair.first)];
        const uint32_t target = w.net.nodeIds[size_t(pair.second)];
        search.Run(start, target, 0, 0);
        search.Labels().ForEachKey([&](uint32_t key) {
            if ((key & 0x3F0000) == 0) {
                ++onOverview;
            } else if ((key & 0x7FFF0000) == (target & 0x7FFF0000)) {
                ++inTarget;
            } else if ((key & 0x7FFF0000) == (start & 0x7FFF0000)) {
                ++inStart;
            }
        });
        search.Clear();
    }
    const auto perRoute = [&w](uint64_t n) { return double(n) / double(w.pairs.size()); };
    state.counters["inTargetBlock"] = perRoute(inTarget);
    state.counters["inStartBlock"] = perRoute(inStart);
    state.counters["onOverview"] = perRoute(onOverview);
    state.counters["routes"] = static_cast<double>(w.pairs.size());
    // Blocks and flag blocks read from the files again: a map whose blocks
    // do not fit the cache's budget pays for unpacking them on every route.
    state.counters["loads"] = benchmark::Counter(
        static_cast<double>(after.blockLoads - before.blockLoads + after.flagLoads -
                            before.flagLoads),
        benchmark::Counter::kAvgIterations);
    // The blocks the search keeps decoded across routes.
    state.counters["decodedMiB"] =
        static_cast<double>(w.manager->DecodedMemory()) / (1024.0 * 1024.0);
    state.counters["labelled"] = benchmark::Counter(
        static_cast<double>(labelled) / static_cast<double>(w.pairs.size()),
        benchmark::Counter::kAvgIterations);
}

void BM_RouteSearchWithAids(benchmark::State& state) { RunOurs(state, true, true); }
BENCHMARK(BM_RouteSearchWithAids)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RouteSearchFlagsOnly(benchmark::State& state) { RunOurs(state, true, false); }
BENCHMARK(BM_RouteSearchFlagsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RouteSearchPlain(benchmark::State& state) { RunOurs(state, false, false); }
BENCHMARK(BM_RouteSearchPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// A route of about 3 km in Monaco, and where it lies in the middle tile.
constexpr double kShortRoute[4] = {7.414603, 43.740122, 7.428806, 43.734682};

struct Calculated {
    double ms = -1;  // the calculation's time; -1 without a route
    int32_t length = 0;
};

// The route command's calculation on the map set at a device path, opened
// afresh; only the calculation is timed.
Calculated CalculateShortRoute(const std::string& mapSet, double dx, double dy) {
    ObjectMapSetFiles files;
    files.GetFolderSet().Scan(mapSet);
    files.SetCacheBudgets(4 << 20, 4 << 20);
    files.Load();
    std::unique_ptr<MapLayerSet> map = OpenMapSet(files, {});
    if (map == nullptr) return {};
    GraphRouter router(map.get(), &files.GetFolderSet(), 0);
    std::vector<Waypoint> ends(2);
    for (int end = 0; end < 2; ++end) {
        ends[size_t(end)].longitude = kShortRoute[2 * end] + dx;
        ends[size_t(end)].latitude = kShortRoute[2 * end + 1] + dy;
    }
    CalculationParams params;
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<RouteCalculation> c = router.CreateCalculation(ends, params, nullptr);
    if (c == nullptr) return {};
    if (c->Start() == 1) c->Wait();
    Calculated out;
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
    const std::unique_ptr<Route> route =
        c->GetResultCode() == kRouteFound ? c->TakeResult() : nullptr;
    if (route == nullptr) return {};
    out.length = route->GetLength();
    return out;
}

// The middle tile's offset from Monaco's own, in degrees.
std::pair<double, double> MiddleTile() {
    const World& w = TheWorld();
    const int middle = Tiles() / 2;
    return {middle * w.tileWidth, middle * w.tileHeight};
}

bool CheckShortRoutes(benchmark::State& state) {
    static int verdict = -1;
    if (verdict < 0) {
        World& w = TheWorld();
        verdict = 0;
        if (w.ready && w.tileWidth > 0) {
            const auto [dx, dy] = MiddleTile();
            const Calculated monaco = CalculateShortRoute("\\sets\\Monaco", 0, 0);
            const Calculated country = CalculateShortRoute("\\sets\\Country", dx, dy);
            std::fprintf(stderr, "the short route: %d m in Monaco, %d m in the country\n",
                         monaco.length, country.length);
            verdict = monaco.ms >= 0 && country.ms >= 0 &&
                      std::abs(monaco.length - country.length) * 100 <= monaco.length;
        }
    }
    if (verdict == 0) state.SkipWithError("no map sets, or the short routes differ");
    return verdict == 1;
}

void RunShortRoute(benchmark::State& state, bool country) {
    if (MonacoExtract().empty()) {
        state.SkipWithError("no data/monaco.osm.pbf in the sources");
        return;
    }
    if (!CheckShortRoutes(state)) return;
    const auto [dx, dy] = country ? MiddleTile() : std::pair<double, double>{0, 0};
    const std::string mapSet = country ? "\\sets\\Country" : "\\sets\\Monaco";
    for (auto _ : state) {
        const Calculated c = CalculateShortRoute(mapSet, dx, dy);
        state.SetIterationTime(c.ms / 1000.0);
    }
}

void BM_ShortRouteMonaco(benchmark::State& state) { RunShortRoute(state, false); }
BENCHMARK(BM_ShortRouteMonaco)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ShortRouteCountry(benchmark::State& state) { RunShortRoute(state, true); }
BENCHMARK(BM_ShortRouteCountry)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BoostDijkstra(benchmark::State& state) {
    if (MonacoExtract().empty()) {
        state.SkipWithError("no data/monaco.osm.pbf in the sources");
        return;
    }
    if (!CheckAnswers(state)) return;
    boost_peer::TimeRoutes(state, TheWorld().boostGraph, TheWorld().pairs);
}
BENCHMARK(BM_BoostDijkstra)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RouteSearchWithAids/real_time", "BM_BoostDijkstra/real_time");
    reporter.PrintRatio("BM_RouteSearchFlagsOnly/real_time", "BM_BoostDijkstra/real_time");
    reporter.PrintRatio("BM_RouteSearchPlain/real_time", "BM_BoostDijkstra/real_time");
    reporter.PrintRatio("BM_ShortRouteCountry/manual_time", "BM_ShortRouteMonaco/manual_time");
    TheWorld().manager.reset();
    benchmark::Shutdown();
    return 0;
}
