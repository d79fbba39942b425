// The panel model's update per GPS position along a 200-segment route (the
// route tracker locating the vehicle, the manoeuvres, the sums and the
// texts), as the UI thread runs it on every position. The route zig-zags
// north-east with a turn every ten segments; positions lie every 100 units
// (about 110 m), 3 units beside the road. The peer locates the vehicle by
// the nearest of all the route's segments, measured afresh each time; both
// put the vehicle on the same segment at every position before anything is
// timed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "mapdata/GeometryMeasurements.h"
#include "navigation/NaviInfoModel.h"
#include "tests/navigation/GuidanceWorld.h"

namespace {

constexpr int kSegments = 200;
constexpr int kSegmentUnits = 500;

struct Position {
    int32_t x;
    int32_t y;
    int32_t segment;
};

struct Zigzag {
    GuidanceWorld world;
    std::unique_ptr<Route> route;
    std::vector<Position> positions;

    Zigzag() {
        std::vector<std::string> path;
        int32_t x = 0;
        int32_t y = 0;
        for (int i = 0; i <= kSegments; ++i) {
            path.push_back("z" + std::to_string(i));
            world.Node(path.back(), x, y);
            if (i > 0) world.Road(path[size_t(i) - 1], path.back());
            ((i / 10) % 2 == 0 ? x : y) += kSegmentUnits;
        }
        route = world.MakeRoute({path});
        const RouteLeg& leg = *route->PartAt(0)->LegAt(0);
        for (int32_t s = 0; s < leg.GetSegmentCount(); ++s) {
            const RouteSegment& g = *leg.GetSegment(s);
            const int32_t dx = (g.GetSecondX() - g.GetFirstX()) / kSegmentUnits;
            const int32_t dy = (g.GetSecondY() - g.GetFirstY()) / kSegmentUnits;
            for (int32_t d = 50; d < kSegmentUnits; d += 100) {
                positions.push_back(
                    {g.GetFirstX() + dx * d + dy * 3, g.GetFirstY() + dy * d + dx * 3, s});
            }
        }
    }
};

Zigzag& World() {
    static Zigzag world;
    return world;
}

struct Ours {
    explicit Ours(Zigzag& z)
        : model(std::make_unique<RouteTracker>(*z.route, &z.world.layer, GuidanceValues{},
                                               TrackedRouteKind{}),
                nullptr) {}
    int32_t Update(const Position& p) {
        model.Update(p.x * 10, p.y * 10, 50, 0);
        return model.Progress().position.segment;
    }
    NaviInfoModel model;
};

struct NearestOfAll {
    explicit NearestOfAll(Zigzag& z) : leg(*z.route->PartAt(0)->LegAt(0)) {}
    int32_t Update(const Position& p) {
        int32_t best = -1;
        int32_t bestD = 0;
        for (int32_t s = 0; s < leg.GetSegmentCount(); ++s) {
            const RouteSegment& g = *leg.GetSegment(s);
            int32_t qx = 0;
            int32_t qy = 0;
            const int32_t d = ProjectOnSegment(cs, g.GetFirstX(), g.GetFirstY(), g.GetSecondX(),
                                               g.GetSecondY(), p.x, p.y, qx, qy);
            if (best < 0 || d < bestD) {
                best = s;
                bestD = d;
            }
        }
        return best;
    }
    const RouteLeg& leg;
    UnitCoordinateSystem cs{100000};
};

bool SameAnswers() {
    Zigzag& z = World();
    Ours ours(z);
    NearestOfAll peer(z);
    for (const Position& p : z.positions) {
        const int32_t a = ours.Update(p);
        if (a != p.segment || peer.Update(p) != a) return false;
    }
    return ours.model.Progress().next.code == 18;
}

template <typename Locator>
void BM_Positions(benchmark::State& state) {
    if (!SameAnswers()) {
        state.SkipWithError("the tracker and the nearest segment disagree");
        return;
    }
    Zigzag& z = World();
    int64_t sum = 0;
    for (auto _ : state) {
        Locator l(z);
        for (const Position& p : z.positions) sum += l.Update(p);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(z.positions.size()));
}

void BM_ModelUpdates(benchmark::State& state) { BM_Positions<Ours>(state); }
void BM_NearestOfAllSegments(benchmark::State& state) { BM_Positions<NearestOfAll>(state); }

BENCHMARK(BM_ModelUpdates);
BENCHMARK(BM_NearestOfAllSegments);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ModelUpdates", "BM_NearestOfAllSegments");
    benchmark::Shutdown();
    return 0;
}
