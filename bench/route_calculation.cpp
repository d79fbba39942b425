// Whole route calculations against the leg builder alone, on the network of
// the route search benchmark (RouteNetwork.h, exact flags for the time cost)
// with an in-memory road layer over its edges: one straight road per edge,
// found through a bucket grid, whose "mescal_id" is the edge id. 100 seeded
// routes run from a point three quarters along one random edge to such a
// point on another: through the router with 2 waypoints (and with 4, three
// legs), each on its worker thread, let into the map data by this thread's
// Wait; the peer builds and completes the same leg with a LegBuilder on the
// same snapped positions, without thread, snapping or trimming. The edges of
// every route must equal the peer's before anything is timed. Reported: the
// time per route and per leg (real time, since the work runs on the worker).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "RouteNetwork.h"
#include "mapdata/MapFolderSet.h"
#include "routing/GraphManager.h"
#include "routing/GraphRouteCalculation.h"
#include "routing/GraphRouter.h"
#include "routing/LegBuilder.h"
#include "routing/RoadSnapper.h"
#include "tests/mapdata/FakeMapLayers.h"

namespace {

constexpr int kRoutes = 100;
constexpr int32_t kBucket = 1000;
constexpr int kBuckets = route_network::kSide * 100 / kBucket + 1;

// The fake layer with its objects in a bucket grid, so that a query costs
// what the boxes hold rather than the whole layer.
class GridRoads : public fake::Layer {
public:
    GridRoads() : fake::Layer({kEdgeIdColumnName}), buckets_(size_t(kBuckets * kBuckets)) {}

    void AddRoad(fake::Object o) {
        const Rect b = o.Bounds();
        for (int by = Cell(b.y0); by <= Cell(b.y1); ++by) {
            for (int bx = Cell(b.x0); bx <= Cell(b.x1); ++bx)
                buckets_[size_t(by * kBuckets + bx)].push_back(objects.size());
        }
        Add(std::move(o));
    }
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter*, int) override {
        for (int by = Cell(area->y0); by <= Cell(area->y1); ++by) {
            for (int bx = Cell(area->x0); bx <= Cell(area->x1); ++bx) {
                for (size_t i : buckets_[size_t(by * kBuckets + bx)]) {
                    const fake::Object& o = objects[i];
                    const Rect b = o.Bounds();
                    // Once: in the bucket of its lowest corner inside the area.
                    if (!b.Intersects(*area)) continue;
                    if (Cell(std::max(b.x0, area->x0)) != bx ||
                        Cell(std::max(b.y0, area->y0)) != by)
                        continue;
                    if (collector->Add(&b, o.id, o.kind) < 0) return 0;
                }
            }
        }
        return 0;
    }
    MapObject* CreateObject(int64_t id) override {
        if (id < 1 || size_t(id) > objects.size()) return nullptr;
        return new fake::FakeObject(objects[size_t(id - 1)]);
    }

private:
    static int Cell(int32_t v) { return std::clamp(v / kBucket, 0, kBuckets - 1); }
    std::vector<std::vector<size_t>> buckets_;
};

struct World {
    GraphInput input;
    EncodedGraph ids;
    MapFolderSet folders;
    GridRoads* roads = nullptr;
    std::unique_ptr<MapLayerSet> map;
    std::unique_ptr<GraphRouter> router;
    std::vector<std::vector<Waypoint>> routes;  // 2 waypoints each
    std::string error;

    World() {
        input = route_network::MakeNetwork();
        error = route_network::UseNetworkFiles(TROVIKA_BINARY_DIR, input);
        if (!error.empty()) return;
        ids = EncodeGraph(input);
        folders.Scan("\\maps");
        folders.SetFolders({"pol"});
        roads = new GridRoads();
        for (size_t i = 0; i < input.edges.size(); ++i) {
            const GraphInputNode& a = input.nodes[size_t(input.edges[i].from)];
            const GraphInputNode& b = input.nodes[size_t(input.edges[i].to)];
            fake::Object o;
            o.id = int64_t(i) + 1;
            o.shape = kGeometrySegment;
            o.points = {a.x, a.y, b.x, b.y};
            o.ints = {{0, int32_t(ids.edgeIds[i])}};
            roads->AddRoad(std::move(o));
        }
        map = fake::MakeMap(RectD{-1.0, -1.0, 2.0, 1.0}, {{kRoadLayerName, roads}});
        router = std::make_unique<GraphRouter>(map.get(), &folders, int64_t{256} << 20);
        std::mt19937 rng(11);
        for (int k = 0; k < kRoutes; ++k) {
            std::vector<Waypoint> w;
            for (int end = 0; end < 2; ++end) {
                const GraphInputEdge& e = input.edges[rng() % input.edges.size()];
                const GraphInputNode& a = input.nodes[size_t(e.from)];
                const GraphInputNode& b = input.nodes[size_t(e.to)];
                Waypoint p;
                p.longitude = (a.x + 3 * b.x) / 4 / 100000.0;
                p.latitude = (a.y + 3 * b.y) / 4 / 100000.0;
                w.push_back(p);
            }
            routes.push_back(w);
        }
    }
};

World& TheWorld() {
    static World world;
    return world;
}

std::vector<Waypoint> FourWaypoints(size_t k) {
    const World& w = TheWorld();
    const std::vector<Waypoint>& a = w.routes[k];
    const std::vector<Waypoint>& b = w.routes[(k + 1) % w.routes.size()];
    return {a[0], a[1], b[0], b[1]};
}

// The calculated route, its worker let in by Wait; null when not found.
std::unique_ptr<Route> Calculate(const std::vector<Waypoint>& waypoints) {
    std::unique_ptr<RouteCalculation> c =
        TheWorld().router->CreateCalculation(waypoints, CalculationParams{}, nullptr);
    if (c == nullptr) return nullptr;
    if (c->Start() == 1) c->Wait();
    return c->GetResultCode() == kRouteFound ? c->TakeResult() : nullptr;
}

// The peer: the same leg from the same snapped positions by a leg builder.
class Peer {
public:
    Peer() : search_(*TheWorld().router->Graph()), builder_(graph(), search_, nullptr) {
        World& w = TheWorld();
        search_.SetLimit(CalculationParams{}.nodeLimit);
        search_.SetCostFunction(&TimeCost, nullptr);
        search_.SetForbiddenClasses(1);
        builder_.SetForbiddenClasses(1);
        builder_.SetUseHeadings(true);
        RoadSnapper snapper(graph(), *w.map);
        snapper.SetForbiddenClasses(1);
        for (const std::vector<Waypoint>& r : w.routes) {
            std::pair<RoadPosition, RoadPosition> p;
            p.first = snapper.Snap(DegreesToSnapUnits(r[0].longitude),
                                   DegreesToSnapUnits(r[0].latitude), kNoHeading);
            p.second = snapper.Snap(DegreesToSnapUnits(r[1].longitude),
                                    DegreesToSnapUnits(r[1].latitude), kNoHeading);
            positions_.push_back(p);
        }
    }
    // The edges of leg k, empty when it failed.
    std::vector<int32_t> Leg(size_t k) {
        const auto& [a, b] = positions_[k];
        const uint32_t keys[4] = {a.elementId, b.elementId, a.elementId & 0x7FC00000,
                                  b.elementId & 0x7FC00000};
        graph().SetDetailBlocks(keys, 4);
        graph().SelectFlagSet(0);
        std::deque<EdgeSegment> segments;
        int32_t length = 0;
        const int r = builder_.ComputeLeg(a, b, segments, length);
        graph().UnblockAll(0);
        graph().SetDetailBlocks(nullptr, 0);
        std::vector<int32_t> edges;
        if (r != 0 || builder_.CompleteSegments(segments, a) != 0) return edges;
        for (const EdgeSegment& s : segments) edges.push_back(s.edgeId);
        return edges;
    }

private:
    static GraphManager& graph() { return *TheWorld().router->Graph(); }
    RouteSearch search_;
    LegBuilder builder_;
    std::vector<std::pair<RoadPosition, RoadPosition>> positions_;
};

std::vector<int32_t> EdgesOf(const Route& route, int32_t leg) {
    std::vector<int32_t> edges;
    const RouteLeg& l = *route.PartAt(0)->LegAt(leg);
    for (int32_t i = 0; i < l.GetSegmentCount(); ++i) edges.push_back(l.GetSegment(i)->GetEdgeId());
    return edges;
}

// Every calculated route has the peer's edges; the reason when not.
std::string Disagreement() {
    static const std::string answer = []() -> std::string {
        World& w = TheWorld();
        if (!w.error.empty()) return w.error;
        if (w.router->Graph() == nullptr || w.router->Graph()->HasGraph() == 0) return "no graph";
        Peer peer;
        for (size_t k = 0; k < w.routes.size(); ++k) {
            std::unique_ptr<Route> route = Calculate(w.routes[k]);
            if (route == nullptr) return "route " + std::to_string(k) + " not found";
            if (EdgesOf(*route, 0) != peer.Leg(k))
                return "route " + std::to_string(k) + " differs from the leg builder's";
            std::unique_ptr<Route> four = Calculate(FourWaypoints(k));
            if (four == nullptr || four->PartAt(0)->LegCount() != 3)
                return "4-waypoint route " + std::to_string(k) + " not found";
        }
        return std::string();
    }();
    return answer;
}

void Report(benchmark::State& state, int legsPerRoute) {
    const double routes = static_cast<double>(state.iterations()) * kRoutes;
    state.counters["time/route"] =
        benchmark::Counter(routes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["time/leg"] = benchmark::Counter(
        routes * legsPerRoute, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RouteTwoWaypoints(benchmark::State& state) {
    const std::string why = Disagreement();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        for (const std::vector<Waypoint>& w : TheWorld().routes)
            benchmark::DoNotOptimize(Calculate(w));
    }
    Report(state, 1);
}
BENCHMARK(RouteTwoWaypoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void RouteFourWaypoints(benchmark::State& state) {
    const std::string why = Disagreement();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        for (size_t k = 0; k < size_t(kRoutes); ++k)
            benchmark::DoNotOptimize(Calculate(FourWaypoints(k)));
    }
    Report(state, 3);
}
BENCHMARK(RouteFourWaypoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void LegBuilderAlone(benchmark::State& state) {
    const std::string why = Disagreement();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    Peer peer;
    for (auto _ : state) {
        for (size_t k = 0; k < size_t(kRoutes); ++k) benchmark::DoNotOptimize(peer.Leg(k));
    }
    Report(state, 1);
}
BENCHMARK(LegBuilderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("RouteTwoWaypoints/real_time", "LegBuilderAlone/real_time");
    benchmark::Shutdown();
    return 0;
}
