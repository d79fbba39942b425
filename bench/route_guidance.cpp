// The manoeuvre finder per position update along a 200-segment route: a
// staircase of ten-segment steps, a dead-end side road at every node, so
// that every node is a junction and every tenth a turn. Each update asks the
// finder for the manoeuvre ahead of the next segment, as the route tracker
// does. The peer walks afresh from the position on every update, without
// the finder's remembered manoeuvres; both name the same manoeuvre at every
// position before anything is timed. Both read roads through a 40-entry
// cache over an in-memory road layer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "navigation/ManeuverFinder.h"
#include "navigation/RouteGuidance.h"
#include "navigation/RouteWalker.h"
#include "tests/navigation/GuidanceWorld.h"

namespace {

constexpr int kSteps = 20;
constexpr int kStepSegments = 10;
constexpr int kStepBudget = 15;

struct Staircase {
    GuidanceWorld world;
    std::unique_ptr<Route> route;
    std::vector<RoutePosition> positions;

    Staircase() {
        std::vector<std::string> path;
        std::vector<std::pair<int, int>> at;
        int x = 0;
        int y = 0;
        for (int i = 0; i <= kSteps * kStepSegments; ++i) {
            path.push_back("n" + std::to_string(i));
            at.emplace_back(x, y);
            world.Node(path.back(), x, y);
            const bool eastward = (i / kStepSegments) % 2 == 0;
            (eastward ? x : y) += 500;
        }
        for (size_t i = 0; i + 1 < path.size(); ++i) world.Road(path[i], path[i + 1]);
        // A stub at every inner node: straight on where the route turns,
        // to either side elsewhere.
        for (size_t i = 1; i + 1 < path.size(); ++i) {
            const bool eastward = ((i - 1) / kStepSegments) % 2 == 0;
            const bool turn = i % kStepSegments == 0;
            const int off = turn ? 200 : (i % 2 == 0 ? 200 : -200);
            const bool alongX = eastward == turn;
            const std::string stub = "s" + std::to_string(i);
            world.Node(stub, at[i].first + (alongX ? off : 0), at[i].second + (alongX ? 0 : off));
            world.Road(path[i], stub);
        }
        route = world.MakeRoute({path});
        RouteGuidance g(route.get(), &world.layer);
        RoutePosition p;
        do {
            positions.push_back(p);
        } while (g.NextPosition(p) == 1);
    }
};

Staircase& World() {
    static Staircase world;
    return world;
}

struct Ours {
    explicit Ours(Staircase& s)
        : guidance(s.route.get(), &s.world.layer),
          cache(guidance),
          walker(guidance, cache, kStepBudget),
          finder(walker, guidance) {
        walker.Reset({});
    }
    int Update(const RoutePosition& p, ManeuverInfo& m) { return finder.Find(p, m); }

    RouteGuidance guidance;
    RoadElementCache cache;
    RouteWalker walker;
    ManeuverFinder finder;
};

struct FreshWalk {
    explicit FreshWalk(Staircase& s)
        : guidance(s.route.get(), &s.world.layer),
          cache(guidance),
          walker(guidance, cache, 1 << 30) {}
    int Update(const RoutePosition& p, ManeuverInfo& m) {
        walker.Reset(p);
        if (walker.Walk() != RouteWalker::kFound) return 0;
        m = walker.Maneuver();
        return 1;
    }

    RouteGuidance guidance;
    RoadElementCache cache;
    RouteWalker walker;
};

// Both name the same manoeuvre (code and place) at every position; ours
// may need a few updates to walk that far.
bool SameAnswers() {
    Staircase& s = World();
    Ours ours(s);
    FreshWalk peer(s);
    int turns = 0;
    for (const RoutePosition& p : s.positions) {
        ManeuverInfo a;
        ManeuverInfo b;
        int tries = 0;
        while (ours.Update(p, a) == 0) {
            if (++tries > 20) return false;
        }
        if (peer.Update(p, b) != 1 || a.code != b.code || a.maneuver != b.maneuver) return false;
        turns += std::abs(a.code) == 100 && a.maneuver == p ? 1 : 0;
    }
    return turns == kSteps - 1;
}

template <typename Walker>
void BM_Updates(benchmark::State& state) {
    if (!SameAnswers()) {
        state.SkipWithError("the finder and the fresh walk disagree");
        return;
    }
    Staircase& s = World();
    int64_t found = 0;
    for (auto _ : state) {
        Walker w(s);
        for (const RoutePosition& p : s.positions) {
            ManeuverInfo m;
            found += w.Update(p, m);
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * int64_t(s.positions.size()));
}

void BM_FinderUpdates(benchmark::State& state) { BM_Updates<Ours>(state); }
void BM_FreshWalkUpdates(benchmark::State& state) { BM_Updates<FreshWalk>(state); }

BENCHMARK(BM_FinderUpdates);
BENCHMARK(BM_FreshWalkUpdates);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_FinderUpdates", "BM_FreshWalkUpdates");
    benchmark::Shutdown();
    return 0;
}
