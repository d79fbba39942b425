// The route search against Boost Graph's dijkstra_shortest_paths on the
// same road network: a 275 x 275 street grid (about 3 x 10^5 directed
// edges) in 63 blocks, speeds from 5 to 130 km/h and one-way streets, with
// exact arc flags for the time cost. The graph files are written once into
// the build folder (the flags take minutes) and reused. 200 seeded node
// pairs are searched on a warm block cache: by our search with the flags,
// by our search without them, and by Boost over the same edges and integer
// costs, stopped when the target is examined. The costs must agree before
// anything is timed; the time per query and labelled nodes per query are
// reported for each (the time per query is CPU time), and the ratios printed.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "RouteNetwork.h"
#include "mapdata/MapFolderSet.h"
#include "routing/GraphManager.h"
#include "routing/RouteSearch.h"
#include "tools/GraphEncoder.h"

namespace {

using route_network::MakeNetwork;
constexpr int kQueries = 200;

// The network, its encoding and a manager over the files in the build
// folder, made once.
struct World {
    GraphInput input;
    EncodedGraph ids;  // numbering only: the same input numbers the same
    MapFolderSet folders;
    std::unique_ptr<GraphManager> graph;
    std::vector<std::pair<int, int>> pairs;
    std::string error;

    World() {
        input = MakeNetwork();
        error = route_network::UseNetworkFiles(TROVIKA_BINARY_DIR, input);
        if (!error.empty()) return;
        ids = EncodeGraph(input);
        folders.Scan("\\maps");
        folders.SetFolders({"pol"});
        graph = std::make_unique<GraphManager>(&folders, int64_t{256} << 20);
        if (graph->LoadGraphs() != 0) error = "no graph";
        std::mt19937 rng(7);
        for (int k = 0; k < kQueries; ++k) {
            pairs.push_back({int(rng() % input.nodes.size()), int(rng() % input.nodes.size())});
        }
    }
};

World& TheWorld() {
    static World world;
    return world;
}

using BoostGraph =
    boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                          boost::property<boost::edge_weight_t, uint32_t>>;

struct TargetReached {};

class StopAtTarget : public boost::default_dijkstra_visitor {
public:
    StopAtTarget(int target, uint64_t* discovered) : target_(target), discovered_(discovered) {}
    void discover_vertex(BoostGraph::vertex_descriptor, const BoostGraph&) { ++*discovered_; }
    void examine_vertex(BoostGraph::vertex_descriptor v, const BoostGraph&) {
        if (static_cast<int>(v) == target_) throw TargetReached{};
    }

private:
    int target_;
    uint64_t* discovered_;
};

// The same edges with the same integer costs as the search prices them.
const BoostGraph& Peer() {
    static const BoostGraph graph = [] {
        const GraphInput& in = TheWorld().input;
        BoostGraph g(in.nodes.size());
        for (const GraphInputEdge& e : in.edges) {
            GraphEdge decoded;
            decoded.length = e.length;
            decoded.speed = e.speed / 5 * 5;
            const uint32_t cost = TimeCost(decoded, nullptr);
            boost::add_edge(static_cast<size_t>(e.from), static_cast<size_t>(e.to), cost, g);
            if (!e.oneWay)
                boost::add_edge(static_cast<size_t>(e.to), static_cast<size_t>(e.from), cost, g);
        }
        return g;
    }();
    return graph;
}

// Boost's cost from s to t (UINT32_MAX when unreached); `discovered` counts
// the vertices it labelled.
uint32_t PeerCost(int s, int t, std::vector<uint32_t>& dist, std::vector<size_t>& pred,
                  uint64_t& discovered) {
    const BoostGraph& g = Peer();
    try {
        boost::dijkstra_shortest_paths(g, static_cast<size_t>(s),
                                       boost::predecessor_map(pred.data())
                                           .distance_map(dist.data())
                                           .visitor(StopAtTarget(t, &discovered)));
    } catch (const TargetReached&) {
    }
    return dist[static_cast<size_t>(t)];
}

// Our cost from s to t (UINT32_MAX when not found).
uint32_t OurCost(RouteSearch& search, int s, int t) {
    const World& w = TheWorld();
    search.Run(w.ids.nodeIds[static_cast<size_t>(s)], w.ids.nodeIds[static_cast<size_t>(t)], 0, 0);
    return search.Status() == SearchStatus::kFound ? search.BestCost() : UINT32_MAX;
}

std::unique_ptr<RouteSearch> MakeSearch(bool flags) {
    World& w = TheWorld();
    auto search = std::make_unique<RouteSearch>(*w.graph);
    search->SetLimit(10000000);
    search->SetArcFlags(flags);
    search->SelectFlagSet(flags ? 0 : -1);
    return search;
}

// Both searches agree on every pair (and warm the cache); the reason when not.
std::string Disagreement() {
    static const std::string answer = [] {
        World& w = TheWorld();
        if (!w.error.empty()) return w.error;
        const size_t n = w.input.nodes.size();
        std::vector<uint32_t> dist(n);
        std::vector<size_t> pred(n);
        for (bool flags : {true, false}) {
            std::unique_ptr<RouteSearch> search = MakeSearch(flags);
            for (const auto& [s, t] : w.pairs) {
                uint64_t discovered = 0;
                const uint32_t peer = PeerCost(s, t, dist, pred, discovered);
                const uint32_t ours = OurCost(*search, s, t);
                if (peer != ours) {
                    return std::string("costs differ from ") + std::to_string(s) + " to " +
                           std::to_string(t) + ": " + std::to_string(ours) + " vs " +
                           std::to_string(peer);
                }
            }
        }
        return std::string();
    }();
    return answer;
}

void Ours(benchmark::State& state, bool flags) {
    const std::string why = Disagreement();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    World& w = TheWorld();
    std::unique_ptr<RouteSearch> search = MakeSearch(flags);
    uint64_t labelled = 0;
    for (auto _ : state) {
        for (const auto& [s, t] : w.pairs) {
            benchmark::DoNotOptimize(OurCost(*search, s, t));
            labelled += search->LabelledNodes();
        }
    }
    const double queries = static_cast<double>(state.iterations()) * kQueries;
    state.counters["labelled/query"] = static_cast<double>(labelled) / queries;
    state.counters["time/query"] =
        benchmark::Counter(queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SearchWithFlags(benchmark::State& state) { Ours(state, true); }
BENCHMARK(SearchWithFlags)->Unit(benchmark::kMillisecond);

void SearchWithoutFlags(benchmark::State& state) { Ours(state, false); }
BENCHMARK(SearchWithoutFlags)->Unit(benchmark::kMillisecond);

void BoostDijkstra(benchmark::State& state) {
    const std::string why = Disagreement();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    World& w = TheWorld();
    const size_t n = w.input.nodes.size();
    std::vector<uint32_t> dist(n);
    std::vector<size_t> pred(n);
    uint64_t discovered = 0;
    for (auto _ : state) {
        for (const auto& [s, t] : w.pairs) {
            benchmark::DoNotOptimize(PeerCost(s, t, dist, pred, discovered));
        }
    }
    const double queries = static_cast<double>(state.iterations()) * kQueries;
    state.counters["labelled/query"] = static_cast<double>(discovered) / queries;
    state.counters["time/query"] =
        benchmark::Counter(queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BoostDijkstra)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("SearchWithFlags", "BoostDijkstra");
    reporter.PrintRatio("SearchWithoutFlags", "BoostDijkstra");
    benchmark::Shutdown();
    return 0;
}
