// Whole route calculations on a map set with graph files and a road layer:
// the request checks, routes over several waypoints with their leg ends cut
// to the waypoints, loose via points, re-joining a previous route, the
// worker's rendezvous with the polling thread and its cancellation, and the
// router's own operations.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Event.h"
#include "mapdata/Geometry.h"
#include "routing/DirectRoute.h"
#include "routing/GraphRoute.h"
#include "tests/routing/RouteWorld.h"

namespace {

// 100 m a cell. Waypoints lie three quarters along their roads; where two
// ways tie, the leg builder's own choice is expected.
const char kTown[] = R"(
A---B---C---D
|   |   |   |
E---F---G---H
|       |   |
I-------J---K
)";

GraphRouteCalculation& Graph(RouteCalculation& c) { return static_cast<GraphRouteCalculation&>(c); }

std::unique_ptr<RouteCalculation> Calculation(RouteWorld& world, const std::vector<Waypoint>& w,
                                              CalculationParams params = {},
                                              std::unique_ptr<Route> previous = nullptr) {
    std::unique_ptr<RouteCalculation> c =
        world.Router().CreateCalculation(w, params, std::move(previous));
    EXPECT_NE(c, nullptr);
    return c;
}

// Runs the calculation to its end while polling as the UI timer does.
std::unique_ptr<Route> Calculate(RouteCalculation& c, int expectCode = kRouteFound) {
    if (c.Start() == 1) {
        EXPECT_TRUE(RouteWorld::PollUntilFinished(c));
    }
    EXPECT_EQ(c.GetState(), kCalculationFinished);
    EXPECT_EQ(c.GetResultCode(), expectCode);
    return c.TakeResult();
}

const Geometry* GeometryOf(const RouteLeg& leg, int32_t i) {
    return leg.GetSegment(i)->GetGeometry();
}

// A callback that signals when it is reached and waits for a release.
class Gate : public Callback {
public:
    int Invoke() override {
        reached.Set();
        release.WaitForever();
        return 0;
    }
    Event reached{false};
    Event release{false};
};

class Opener : public Callback {
public:
    explicit Opener(Event& gate) : gate_(gate) {}
    int Invoke() override {
        gate_.Set();
        return 0;
    }

private:
    Event& gate_;
};

}  // namespace

TEST(RouteProfileTest, RowsByVehicleAndModeAndTheSnapUnits) {
    struct Case {
        int vehicle;
        int mode;
        bool found;
        uint32_t forbidden;
        EdgeCostFunction cost;
        int flagSet;
    };
    const Case cases[] = {
        {1, 100, true, 1, &TimeCost, 0},   {1, 0, true, 1, &DistanceCost, 2},
        {1, 40, true, 1, &BlendedCost, 2}, {0, 100, true, 8, &DistanceCost, 9},
        {0, 0, true, 8, &DistanceCost, 9}, {0, 55, true, 8, &DistanceCost, 9},
        {5, 100, false, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vehicle) + " mode " + std::to_string(c.mode));
        CalculationParams p;
        p.vehicle = c.vehicle;
        p.mode = c.mode;
        const RouteProfile* row = FindRouteProfile(p);
        ASSERT_EQ(row != nullptr, c.found);
        if (!c.found) continue;
        EXPECT_EQ(row->forbiddenClasses, c.forbidden);
        EXPECT_EQ(row->cost, c.cost);
        EXPECT_EQ(row->flagSetBase, c.flagSet);
        EXPECT_EQ(row->useHeadings, c.vehicle == 1 ? 1 : 0);
    }
    // Plus 0.5 and truncation toward zero: one more than rounding for
    // negative values.
    EXPECT_EQ(DegreesToSnapUnits(0.000126), 13);
    EXPECT_EQ(DegreesToSnapUnits(-0.000124), -11);
    EXPECT_EQ(DegreesToSnapUnits(-0.000125), -12);
    EXPECT_EQ(DegreesToSnapUnits(17.5), 1750000);
}

TEST(RouteProfileTest, AdaptiveDistance) {
    const int32_t cases[][2] = {{1000, 500},  {999, 166},     {60, 20},      {0, 20},
                                {3000, 1500}, {50000, 20000}, {39999, 19999}};
    for (const auto& c : cases) EXPECT_EQ(AdaptiveDistance(c[0]), c[1]) << c[0];
}

TEST(RouteCalculationTest, RequestsThatFinishAtStart) {
    RouteWorld world(kTown, {});
    struct Case {
        const char* name;
        std::vector<Waypoint> waypoints;
        int vehicle;
        int routeType;
        int code;
    };
    Waypoint far = world.At("A");
    far.latitude = 0.9;
    const Case cases[] = {
        {"one waypoint", {world.At("A")}, 1, 1, kRouteFailed},
        {"loose destination", {world.At("A"), world.At("K", 1)}, 1, 1, kRouteFailed},
        {"loose start", {world.At("A", 1), world.At("K")}, 1, 1, kRouteFailed},
        {"no profile row", {world.At("A"), world.At("K")}, 5, 1, kRouteFailed},
        {"a waypoint far from every road", {world.At("A"), far}, 1, 1, kRouteFailed},
        {"off-road", {world.At("A"), world.At("K"), far}, 1, 3, kRouteFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalculationParams p;
        p.vehicle = c.vehicle;
        p.routeType = c.routeType;
        std::unique_ptr<RouteCalculation> calc = Calculation(world, c.waypoints, p);
        EXPECT_EQ(calc->Start(), 0) << "no thread";
        EXPECT_EQ(calc->GetState(), kCalculationFinished);
        EXPECT_EQ(calc->GetResultCode(), c.code);
        std::unique_ptr<Route> route = calc->TakeResult();
        EXPECT_EQ(route != nullptr, c.code == kRouteFound);
        if (route != nullptr) {
            EXPECT_NE(dynamic_cast<DirectRoute*>(route.get()), nullptr);
            EXPECT_EQ(route->PartAt(0)->LegCount(), 2);
            EXPECT_EQ(calc->TakeResult(), nullptr) << "taken once";
        }
    }

    // A map set without graph files still makes calculations; they report it.
    TempDeviceRoot root;
    root.MakeDir("\\maps\\pol");
    MapFolderSet folders;
    folders.Scan("\\maps");
    folders.SetFolders({"pol"});
    GraphRouter empty(&world.Map(), &folders, 0);
    std::unique_ptr<RouteCalculation> calc =
        empty.CreateCalculation({world.At("A"), world.At("K")}, {}, nullptr);
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->Start(), 0);
    EXPECT_EQ(calc->GetResultCode(), kRouteNoGraph);
}

TEST(RouteCalculationTest, RoutesOverTwoThreeAndTenWaypointsJoinAtTrimmedEnds) {
    RouteWorld world(kTown, {});
    struct Case {
        const char* name;
        std::vector<Waypoint> waypoints;
        std::vector<std::string> legs;
    };
    const Case cases[] = {
        {"two", {world.Toward("A", "B"), world.Toward("J", "K")}, {"AB BF FG GJ JK"}},
        {"three",
         {world.Toward("A", "B"), world.Toward("G", "H"), world.Toward("I", "J")},
         {"AB BF FG GH", "GH HK KJ JI"}},
        {"ten",
         {world.Toward("A", "B"), world.Toward("B", "C"), world.Toward("C", "D"),
          world.Toward("D", "H"), world.Toward("H", "K"), world.Toward("J", "K"),
          world.Toward("I", "J"), world.Toward("E", "I"), world.Toward("E", "F"),
          world.Toward("F", "G")},
         {"AB BC", "BC CD", "DC CG GH HD", "DH HK", "HK KJ", "KJ JI", "JI IE", "IE EF", "EF FG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RouteCalculation> calc = Calculation(world, c.waypoints);
        std::unique_ptr<Route> route = Calculate(*calc);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->MapSet(), &world.Folders());
        const RoutePart& part = *route->PartAt(0);
        ASSERT_EQ(part.LegCount(), int32_t(c.legs.size()));
        for (int32_t l = 0; l < part.LegCount(); ++l) {
            SCOPED_TRACE("leg " + std::to_string(l));
            const RouteLeg& leg = *part.LegAt(l);
            EXPECT_EQ(world.Describe(leg), c.legs[size_t(l)]);
            // The first and last pieces run from and to the waypoints, 50 m
            // along their roads, and the lengths follow the cut.
            const Geometry* head = GeometryOf(leg, 0);
            const Geometry* tail = GeometryOf(leg, leg.GetSegmentCount() - 1);
            ASSERT_NE(head, nullptr);
            ASSERT_NE(tail, nullptr);
            const Waypoint& from = c.waypoints[size_t(l)];
            const Waypoint& to = c.waypoints[size_t(l) + 1];
            EXPECT_NEAR(head->X(0), from.longitude * 1e5, 3);
            EXPECT_NEAR(head->Y(0), from.latitude * 1e5, 3);
            EXPECT_NEAR(tail->X(tail->PointCount() - 1), to.longitude * 1e5, 3);
            EXPECT_NEAR(tail->Y(tail->PointCount() - 1), to.latitude * 1e5, 3);
            // Each piece is as long as the straight road it cuts (1.11 m a
            // unit at the equator), well short of the whole road.
            for (const RouteSegment* s :
                 {leg.GetSegment(0), leg.GetSegment(leg.GetSegmentCount() - 1)}) {
                const Geometry& g = *s->GetGeometry();
                const double units =
                    std::hypot(g.X(g.PointCount() - 1) - g.X(0), g.Y(g.PointCount() - 1) - g.Y(0));
                EXPECT_NEAR(s->GetLength(), units * 1.113, 4);
                EXPECT_LT(units, 650);
            }
            int32_t sum = 0;
            for (int32_t i = 0; i < leg.GetSegmentCount(); ++i)
                sum += leg.GetSegment(i)->GetLength();
            EXPECT_EQ(leg.GetLength(), sum);
            if (l + 1 < part.LegCount()) {
                const Geometry* next = GeometryOf(*part.LegAt(l + 1), 0);
                ASSERT_NE(next, nullptr);
                EXPECT_EQ(next->X(0), tail->X(tail->PointCount() - 1)) << "legs meet";
                EXPECT_EQ(next->Y(0), tail->Y(tail->PointCount() - 1));
            }
        }
    }
}

namespace {

// A straight road n0 .. n30 of 100 m edges towards the via point n30, with
// side roads at n12 (1500 m before n30) and at n27 that both lead down to
// the destination n33.
GraphInput LooseViaRoad() {
    GraphInput in;
    in.gridCells = 1;
    for (int i = 0; i <= 30; ++i) in.nodes.push_back({10000 + i * 100, 10000, 0});
    in.nodes.push_back({10000 + 12 * 100, 10600, 0});  // n31 below n12
    in.nodes.push_back({10000 + 27 * 100, 10600, 0});  // n32 below n27
    in.nodes.push_back({10000 + 20 * 100, 11000, 0});  // n33, the destination
    const auto road = [&](int a, int b, uint32_t metres) {
        GraphInputEdge e;
        e.from = a;
        e.to = b;
        e.length = metres;
        in.edges.push_back(e);
    };
    for (int i = 0; i < 30; ++i) road(i, i + 1, 100);
    road(12, 31, 600);
    road(31, 33, 900);
    road(27, 32, 600);
    road(32, 33, 700);
    return in;
}

}  // namespace

TEST(RouteCalculationTest, ALooseViaPointIsLeftAtAJunctionAboutHalfTheLegBeforeIt) {
    RouteWorld world(LooseViaRoad());
    for (int loose : {1, 0}) {
        SCOPED_TRACE(loose != 0 ? "loose" : "exact");
        std::unique_ptr<RouteCalculation> calc = Calculation(
            world,
            {world.At("n0", 0, 50), world.At("n30", loose, -50), world.Toward("n31", "n33")});
        std::unique_ptr<Route> route = Calculate(*calc);
        ASSERT_NE(route, nullptr);
        const RoutePart& part = *route->PartAt(0);
        if (loose != 0) {
            // The leg to n30 is 3000 m: the junction is looked for around
            // n15, and n12 is the one in reach (n27 is too near the point).
            ASSERT_EQ(part.LegCount(), 1);
            const std::string leg = world.Describe(*part.LegAt(0));
            EXPECT_EQ(leg.substr(leg.find(" n11>")), " n11>n12 n12>n31 n31>n33") << leg;
            EXPECT_FALSE(Graph(*calc).Positions()[1].exact);
        } else {
            ASSERT_EQ(part.LegCount(), 2);
            const std::string second = world.Describe(*part.LegAt(1));
            EXPECT_EQ(second.substr(0, 9), "n30>n29 n") << second;
            EXPECT_NE(second.find("n27>n32 n32>n33"), std::string::npos) << second;
        }
    }
}

namespace {

// A road n0 .. n69 in four blocks (n0-n19, n20-n51, n52-n61, n62-n69) and a
// side road from n70 to n5, beside the road's start.
GraphInput LongRoad() {
    GraphInput in;
    in.gridCells = 1;
    for (int i = 0; i < 70; ++i) {
        const int block = i < 20 ? 1 : i < 52 ? 2 : i < 62 ? 3 : 4;
        in.nodes.push_back({10000 + i * 100, 10000, block});
    }
    in.nodes.push_back({10000 + 5 * 100, 10300, 1});
    const auto road = [&](int a, int b) {
        GraphInputEdge e;
        e.from = a;
        e.to = b;
        e.length = 100;
        in.edges.push_back(e);
    };
    for (int i = 0; i < 69; ++i) road(i, i + 1);
    road(70, 5);
    return in;
}

}  // namespace

TEST(RouteCalculationTest, AStartBesideThePreviousRouteRejoinsItAtACommonNode) {
    RouteWorld world(LongRoad());
    std::unique_ptr<RouteCalculation> first =
        Calculation(world, {world.At("n0", 0, 30), world.At("n69", 0, -30)});
    std::unique_ptr<Route> previous = Calculate(*first);
    ASSERT_NE(previous, nullptr);
    ASSERT_EQ(previous->PartAt(0)->LegAt(0)->GetSegmentCount(), 69);
    const RouteSegment* lastBefore = previous->PartAt(0)->LegAt(0)->GetSegment(68);
    const int32_t tailLength = lastBefore->GetLength();

    struct Case {
        const char* name;
        int rejoin;
        int mode;
    };
    const Case cases[] = {{"re-join level 1", 1, 2}, {"never re-join", 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the previous route for each case: the calculation owns it.
        std::unique_ptr<RouteCalculation> again =
            Calculation(world, {world.At("n0", 0, 30), world.At("n69", 0, -30)});
        std::unique_ptr<Route> copy = Calculate(*again);
        CalculationParams p;
        p.rejoin = c.rejoin;
        std::unique_ptr<RouteCalculation> calc = Calculation(
            world, {world.Toward("n70", "n5"), world.At("n69", 0, -30)}, p, std::move(copy));
        std::unique_ptr<Route> route = Calculate(*calc);
        EXPECT_EQ(Graph(*calc).BuildMode(), c.mode);
        ASSERT_NE(route, nullptr);
        const RouteLeg& leg = *route->PartAt(0)->LegAt(0);
        const std::string text = world.Describe(leg);
        EXPECT_EQ(text.substr(0, 23), "n70>n5 n5>n6 n6>n7 n7>n") << text;
        EXPECT_EQ(leg.GetSegmentCount(), 65) << text;
        for (int32_t i = 1; i < leg.GetSegmentCount(); ++i) {
            EXPECT_EQ(leg.GetSegment(i - 1)->GetSecondX(), leg.GetSegment(i)->GetFirstX())
                << "joined at " << i;
        }
        if (c.mode == 2) {
            // The kept tail still ends with the old trimmed piece.
            EXPECT_EQ(leg.GetSegment(64)->GetLength(), tailLength);
            EXPECT_EQ(Graph(*calc).Positions()[1].road.elementId, world.EdgeId(52));
        }
    }
}

TEST(RouteCalculationTest, ThePollingThreadLetsTheWorkerInEachTimeItParks) {
    RouteWorld world(kTown, {});
    // Loose via points make the worker park for each restart junction and
    // once more to cut the leg ends.
    const std::vector<Waypoint> w = {world.Toward("A", "B"), world.At("C", 1), world.At("H", 1),
                                     world.At("K", 1), world.Toward("I", "J")};
    for (int round = 0; round < 5; ++round) {
        std::unique_ptr<RouteCalculation> calc = Calculation(world, w);
        ASSERT_EQ(calc->Start(), 1);
        int parks = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            if (Graph(*calc).IsWorkerParked()) ++parks;
            if (calc->GetState() == kCalculationFinished) break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(calc->GetResultCode(), kRouteFound);
        EXPECT_GE(parks, 1);
        std::unique_ptr<Route> route = calc->TakeResult();
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->PartAt(0)->LegCount(), 1);
    }
    // Wait lets parked workers in as well.
    std::unique_ptr<RouteCalculation> calc = Calculation(world, w);
    ASSERT_EQ(calc->Start(), 1);
    EXPECT_EQ(calc->Wait(), kCalculationFinished);
    EXPECT_EQ(calc->GetResultCode(), kRouteFound);
}

TEST(RouteCalculationTest, CancelStopsAParkedWorkerAndLeavesABusyOneRunning) {
    RouteWorld world(kTown, {});
    const std::vector<Waypoint> w = {world.Toward("A", "B"), world.Toward("J", "K")};
    const auto waitParked = [](RouteCalculation& c) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Graph(c).IsWorkerParked()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    };
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        std::unique_ptr<RouteCalculation> calc = Calculation(world, w);
        ASSERT_EQ(calc->Start(), 1);
        ASSERT_TRUE(waitParked(*calc));
        EXPECT_EQ(calc->Cancel(force), kCalculationFinished);
        EXPECT_EQ(calc->GetResultCode(), kRouteCancelled);
        EXPECT_EQ(calc->TakeResult(), nullptr);
    }
    {
        SCOPED_TRACE("destroyed while parked");
        std::unique_ptr<RouteCalculation> calc = Calculation(world, w);
        ASSERT_EQ(calc->Start(), 1);
        ASSERT_TRUE(waitParked(*calc));
        calc.reset();
    }
    {
        SCOPED_TRACE("a worker that reaches no stop check in time");
        Gate gate;
        std::unique_ptr<RouteCalculation> calc = Calculation(world, w);
        Graph(*calc).SetCancelTimeout(30);
        Graph(*calc).SetLegHook(&gate);
        ASSERT_EQ(calc->Start(), 1);
        gate.reached.WaitForever();
        EXPECT_EQ(calc->Cancel(false), kCalculationRunning);
        EXPECT_EQ(calc->GetResultCode(), 0);
        gate.release.Set();
        // The stop request was taken back: the route is still found.
        EXPECT_TRUE(RouteWorld::PollUntilFinished(*calc));
        EXPECT_EQ(calc->GetResultCode(), kRouteFound);
    }
    {
        SCOPED_TRACE("forced on a busy worker");
        Gate gate;
        std::unique_ptr<RouteCalculation> calc = Calculation(world, w);
        Graph(*calc).SetCancelTimeout(30);
        Graph(*calc).SetLegHook(&gate);
        // The gate opens once Cancel has given up waiting: then the thread
        // has to be joined.
        Opener opener(gate.release);
        Graph(*calc).SetCancelTimedOutHook(&opener);
        ASSERT_EQ(calc->Start(), 1);
        gate.reached.WaitForever();
        EXPECT_EQ(calc->Cancel(true), kCalculationFinished);
        EXPECT_EQ(calc->GetResultCode(), kRouteCancelledByForce);
    }
}

namespace {

CalculationParams ContinuationParams() {
    CalculationParams p;
    p.avoidFerry = 1;
    p.avoidBlockades = 1;
    return p;
}

std::map<uint32_t, uint8_t> Continue(RouteWorld& world, uint32_t edge, uint32_t selector,
                                     int expectCode, int* failures = nullptr) {
    const uint32_t key[2] = {edge, selector};
    std::unique_ptr<RouteCalculation> c =
        world.Router().CreateContinuation(key, ContinuationParams(), 0);
    EXPECT_NE(c, nullptr);
    if (c == nullptr) return {};
    if (c->StartContinuation() == 1) {
        EXPECT_TRUE(RouteWorld::PollUntilFinished(*c));
    }
    EXPECT_EQ(c->GetResultCode(), expectCode);
    if (failures != nullptr) *failures = Graph(*c).FailureBits();
    return std::move(Graph(*c).CollectedRoads());
}

}  // namespace

TEST(BlockadeContinuationTest, DetoursAroundAClosedRoadInBothDirections) {
    const char kSquare[] = R"(
A---B
|   |
C---D
)";
    RouteWorld world(kSquare, {});
    int failures = -1;
    const std::map<uint32_t, uint8_t> roads =
        Continue(world, world.Edge('A', 'B'), 0, kRouteFound, &failures);
    EXPECT_EQ(failures, 0);
    // Forward A C D B, reverse B D C A; each road's bits say whether it is
    // driven along its stored direction (1, 2) or against it (8, 4).
    const auto along = [&](char a, char b) {
        GraphEdge e;
        world.Graph().GetEdge(world.Edge(a, b), e);
        GraphNode n;
        world.Graph().GetNode(e.first, n);
        return world.NameAt(n.x, n.y) == std::string(1, a);
    };
    const struct { char a, b; } forward[] = {{'A', 'C'}, {'C', 'D'}, {'D', 'B'}};
    ASSERT_EQ(roads.size(), 3u);
    for (const auto& r : forward) {
        SCOPED_TRACE(std::string(1, r.a) + r.b);
        const bool stored = along(r.a, r.b);
        const uint8_t expected = stored ? kDetourForwardAlong | kDetourReverseAgainst
                                        : kDetourForwardAgainst | kDetourReverseAlong;
        EXPECT_EQ(roads.at(world.Edge(r.a, r.b)), expected);
    }
    // Only the forward detours for selector 1, only the reverse for 2.
    const std::map<uint32_t, uint8_t> one = Continue(world, world.Edge('A', 'B'), 1, kRouteFound);
    for (const auto& [edge, bits] : one) EXPECT_EQ(bits & 6, 0);
    const std::map<uint32_t, uint8_t> two = Continue(world, world.Edge('A', 'B'), 2, kRouteFound);
    for (const auto& [edge, bits] : two) EXPECT_EQ(bits & 9, 0);
    EXPECT_EQ(two.size(), 3u);
}

TEST(BlockadeContinuationTest, OneWayRoadsSearchTheirDetourEnds) {
    // One-way a road A>B>C>D with a two-way bypass from B round to C.
    AsciiGraphOptions options;
    options.ways = {{"main", "ABCD", true, 50}, {"bypass", "BEFC", false, 50}};
    const char kBypass[] = R"(
A---B---C---D
    |   |
    E---F
)";
    RouteWorld world(kBypass, options);
    struct Case {
        const char* name;
        uint32_t selector;
        bool collects;
    };
    const Case cases[] = {{"both", 0, true}, {"forward only", 1, true}, {"reverse only", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int failures = -1;
        const std::map<uint32_t, uint8_t> roads =
            Continue(world, world.Edge('B', 'C'), c.selector, kRouteFound, &failures);
        EXPECT_EQ(failures, 0);
        if (!c.collects) {
            EXPECT_TRUE(roads.empty()) << "a one-way road has no reverse detour";
            continue;
        }
        EXPECT_EQ(roads.size(), 3u);
        EXPECT_EQ(roads.count(world.Edge('E', 'F')), 1u);
        EXPECT_EQ(roads.count(world.Edge('B', 'C')), 0u) << "never the closed road itself";
    }

    // A chain of more than 100 one-way roads has no detour end.
    GraphInput chain;
    chain.gridCells = 1;
    for (int i = 0; i <= 110; ++i) chain.nodes.push_back({10000 + 10 * i, 10000, 0});
    for (int i = 0; i < 110; ++i) {
        GraphInputEdge e;
        e.from = i;
        e.to = i + 1;
        e.length = 10;
        e.oneWay = true;
        chain.edges.push_back(e);
    }
    RouteWorld line(chain);
    int failures = 0;
    EXPECT_TRUE(Continue(line, line.EdgeId(0), 0, kRouteFailed, &failures).empty());
    EXPECT_EQ(failures, 15);
}

TEST(GraphRouterTest, WithoutAGraphNothingIsHandedOut) {
    GraphRouter none(nullptr, nullptr, 0);
    EXPECT_EQ(none.Graph(), nullptr);
    EXPECT_EQ(none.Blockades(), nullptr);
    EXPECT_EQ(none.GetGraphCache(), nullptr);
    EXPECT_EQ(none.GetGraphFormatCode(), 0u);
    const uint32_t key[2] = {1, 0};
    EXPECT_EQ(none.CreateContinuation(key, {}, 0), nullptr);
    EXPECT_EQ(none.CreateCalculation({}, {}, nullptr), nullptr);
    std::string text = "old";
    EXPECT_EQ(none.GetStatistics(text), "");
}

TEST(GraphRouterTest, StatisticsReloadAndClosuresBeforeACalculation) {
    RouteWorld world(kTown, {});
    GraphRouter& router = world.Router();
    std::string text;
    router.GetStatistics(text);
    EXPECT_EQ(text,
              "graphs loaded: 0\ngraphs unloaded: 0\nflags loaded: 0\nflags unloaded: 0\n"
              "graphs cached: 0\nflags cached: 0\nmem usage: 0\n");
    EXPECT_EQ(router.GetGraphFormatCode(), 0x80000u);
    EXPECT_EQ(router.GetGraphCache(), &router.Graph()->Cache());

    // A reload needs the dirty mark; it reads the graph files again.
    GraphBlockCache* cache = router.GetGraphCache();
    std::unique_ptr<Route> route =
        Calculate(*Calculation(world, {world.Toward("A", "B"), world.Toward("J", "K")}));
    EXPECT_GT(cache->GetStatistics().blocksCached, 0);
    EXPECT_EQ(router.ReloadGraph(), 0);
    EXPECT_GT(cache->GetStatistics().blocksCached, 0) << "not reloaded";
    router.MarkGraphDirty();
    EXPECT_TRUE(router.IsDirty());
    EXPECT_EQ(router.ReloadGraph(), 0);
    EXPECT_FALSE(router.IsDirty());
    EXPECT_EQ(router.GetGraphCache()->GetStatistics().blocksCached, 0) << "reloaded";

    // A closure on the route: the calculation reports the crossing, the
    // continuation closes the road and finds the way round, and the next
    // calculation takes it.
    const std::vector<Waypoint> w = {world.Toward("A", "B"), world.Toward("J", "K")};
    const RoadKey fg{world.Edge('F', 'G'), 0};
    router.Blockades()->ApplyChanges({{fg, BlockadeSet::kAdded}});
    CalculationParams avoid;
    avoid.avoidBlockades = 1;
    EXPECT_EQ(Calculate(*Calculation(world, w, avoid), kRouteCrossesBlockade), nullptr);
    std::vector<RoadKey> crossed;
    EXPECT_EQ(router.Blockades()->CollectNewCrossed(crossed), 1);
    EXPECT_EQ(crossed, std::vector<RoadKey>{fg});
    EXPECT_EQ(Continue(world, fg.edge, 0, kRouteFound).size(), 3u);
    EXPECT_NE(router.Graph()->IsEdgeBlocked(fg.edge), 0);
    route = Calculate(*Calculation(world, w, avoid));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(world.Describe(*route->PartAt(0)->LegAt(0)), "AB BC CG GJ JK");
}

// The router's callers change the closures, or start the next calculation,
// as soon as Wait returns: the calculation must have let go of the blockade
// set by then (a build with assertions on stops at any change made while a
// calculation runs). The worker's last steps race with the waiter, so the
// check runs many times.
TEST(RouteCalculationTest, WaitReturnsOnlyOnceTheCalculationHasLetGoOfTheBlockades) {
    RouteWorld world(kTown, {});
    BlockadeSet& blockades = *world.Router().Blockades();
    const std::vector<Waypoint> w = {world.Toward("A", "B"), world.Toward("J", "K")};
    for (int run = 0; run < 200; ++run) {
        std::unique_ptr<RouteCalculation> c = Calculation(world, w);
        ASSERT_EQ(c->Start(), 1);
        ASSERT_EQ(c->Wait(), kCalculationFinished);
        ASSERT_FALSE(blockades.CalculationRuns()) << "run " << run;
        blockades.ApplyPending();
        ASSERT_EQ(c->GetResultCode(), kRouteFound);
    }
}

TEST(RouteCalculationTest, LegFlagSetsByModeAndDistance) {
    RouteWorld world(kTown, {});
    // The far point does not snap, so Start ends there; the first leg's set
    // is chosen before.
    Waypoint far = world.At("K");
    far.longitude += 15.0;  // about 1670 km east
    struct Case {
        const char* name;
        int vehicle;
        int mode;
        bool longLeg;
        int set;
        bool avoidToll = false;
    };
    const Case cases[] = {
        {"shortest, near", 1, 0, false, 2},
        {"shortest, beyond 1500 km", 1, 0, true, 0},
        {"blend, beyond 1500 km", 1, 40, true, 0},
        {"fastest", 1, 100, false, 0},
        {"pedestrian", 0, 0, true, 9},
        {"fastest avoiding tolls: the flags know no penalties", 1, 100, false, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalculationParams p;
        p.vehicle = c.vehicle;
        p.mode = c.mode;
        p.avoidToll = c.avoidToll ? 1 : 0;
        std::unique_ptr<RouteCalculation> calc =
            Calculation(world, {world.At("A"), c.longLeg ? far : world.At("K")}, p);
        calc->Start();
        calc->Wait();
        ASSERT_FALSE(Graph(*calc).LegFlagSets().empty());
        EXPECT_EQ(Graph(*calc).LegFlagSets()[0], c.set);
    }
}

TEST(RouteCalculationTest, KeepingThePreviousRouteAndShortLegs) {
    RouteWorld world(kTown, {});
    const std::vector<Waypoint> w = {world.Toward("A", "B"), world.Toward("G", "H"),
                                     world.Toward("I", "J")};
    std::unique_ptr<RouteCalculation> first = Calculation(world, w);
    std::unique_ptr<Route> previous = Calculate(*first);
    ASSERT_NE(previous, nullptr);
    const std::string kept = world.Describe(*previous->PartAt(0)->LegAt(1));

    // More than two waypoints and a short previous leg: only the first leg
    // is built again, from the new start.
    std::vector<Waypoint> moved = w;
    moved[0] = world.Toward("E", "F");
    std::unique_ptr<RouteCalculation> calc = Calculation(world, moved, {}, std::move(previous));
    std::unique_ptr<Route> route = Calculate(*calc);
    EXPECT_EQ(Graph(*calc).BuildMode(), 1);
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->PartAt(0)->LegCount(), 2);
    EXPECT_EQ(world.Describe(*route->PartAt(0)->LegAt(0)), "EF FG GH");
    EXPECT_EQ(world.Describe(*route->PartAt(0)->LegAt(1)), kept);

    // An off-road route cannot be kept: the whole route is calculated anew.
    calc =
        Calculation(world, w, {},
                    std::make_unique<DirectRoute>(std::vector<DegreePoint>{{0, 0}, {0.01, 0}}, 1));
    route = Calculate(*calc);
    EXPECT_EQ(Graph(*calc).BuildMode(), 0);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->PartAt(0)->LegCount(), 2);

    // Two waypoints on one spot of one road: a leg of one segment whose cut
    // piece is empty counts 5 m.
    calc = Calculation(world, {world.Toward("A", "B"), world.Toward("A", "B")});
    route = Calculate(*calc);
    ASSERT_NE(route, nullptr);
    const RouteLeg& leg = *route->PartAt(0)->LegAt(0);
    ASSERT_EQ(leg.GetSegmentCount(), 1);
    EXPECT_EQ(leg.GetSegment(0)->GetLength(), 5);
    EXPECT_EQ(leg.GetLength(), 5);
}

TEST(RouteCalculationTest, SpliceJoinsAtTheFirstSharedNodeOrRefuses) {
    RouteWorld world(kTown, {});
    std::unique_ptr<RouteCalculation> calc = Calculation(world, {world.At("A"), world.At("K")});
    // Segments named by letters; nodes by the letters' node ids.
    const auto list = [&](const std::string& text) {
        SegmentList out;
        for (size_t i = 0; i + 1 < text.size(); i += 3) {
            EdgeSegment s;
            s.edgeId = int32_t(world.Edge(text[i], text[i + 1]));
            s.firstNode = 1000 + text[i];
            s.secondNode = 1000 + text[i + 1];
            out.push_back(std::move(s));
        }
        return out;
    };
    const auto describe = [](const SegmentList& l) {
        std::string out;
        for (const EdgeSegment& s : l) {
            if (!out.empty()) out += ' ';
            out += char(s.firstNode - 1000);
            out += char(s.secondNode - 1000);
        }
        return out;
    };
    struct Case {
        const char* kept;
        const char* added;
        int result;
        const char* after;
    };
    const Case cases[] = {
        {"AB BC CD", "FB BC CG", 0, "AB BC CG"},
        {"AB BC CD DH", "EF FG GH", -1, "AB BC CD DH"},
        {"AB BC CD", "EA AE", -1, "AB BC CD"},  // A starts the kept list only
        {"AB BC CG GH", "BF FG GH", 0, "AB BF FG GH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kept) + " + " + c.added);
        SegmentList kept = list(c.kept);
        SegmentList added = list(c.added);
        EXPECT_EQ(Graph(*calc).Splice(kept, added), c.result);
        EXPECT_EQ(describe(kept), c.after);
    }
}

TEST(BlockadeContinuationTest, AFastOneWayRoadLooksForItsEntriesOverFirstPartRoads) {
    // The closed one-way road B>C; B-X exists only in its block's full
    // detail. A fast road looks for entries over first-part roads only, so
    // its entry is A (reached against A>B) and its first detour runs A B X
    // Z C; a slow one enters at B. Both search again over first-part roads
    // alone (Y W V Z), as B>C is one.
    const char kMap[] = R"(
Y---A---B---C---D
|       |   |
|       X---Z
|           |
W-----------V
)";
    for (uint32_t speed : {120u, 50u}) {
        SCOPED_TRACE(speed);
        AsciiGraphOptions options;
        options.ways = {{"in", "AB", true},
                        {"closed", "BC", true, speed},
                        {"out", "CD", true},
                        {"side", "BX", false, 50, 0, 0, 0, false}};
        RouteWorld world(kMap, options);
        int failures = -1;
        const std::map<uint32_t, uint8_t> roads =
            Continue(world, world.Edge('B', 'C'), 0, kRouteFound, &failures);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(roads.count(world.Edge('A', 'B')), speed > 100 ? 1u : 0u);
        EXPECT_EQ(roads.count(world.Edge('B', 'X')), 1u);
        EXPECT_EQ(roads.count(world.Edge('A', 'Y')), 1u);
        EXPECT_EQ(roads.count(world.Edge('W', 'V')), 1u);
    }
}
