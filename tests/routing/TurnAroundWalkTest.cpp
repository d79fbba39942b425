// Turn-arounds on drawn roads, priced by distance so that loop costs are
// the metres drawn: the walk follows the road to the next junction, tries
// each branch and keeps the cheapest loop back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "routing/TurnAroundWalk.h"
#include "tests/routing/LegWorld.h"

namespace {

AsciiGraphOptions Plain(std::vector<AsciiWay> ways = {}) {
    AsciiGraphOptions o;
    o.ways = std::move(ways);
    return o;
}

struct Walked {
    int result;
    std::string edges;
};

Walked Walk(LegWorld& world, char e0, char e1, char node) {
    world.Search().SetCostFunction(&DistanceCost, nullptr);
    world.Search().SetLimit(777);
    TurnAroundWalk walk(world.Graph(), world.Search(), &world.Blockades());
    const uint32_t start = world.Edge(e0, e1);
    const int r = walk.Run(start, world.Node(node));
    EXPECT_EQ(world.Graph().IsEdgeBlocked(start), 0) << "the start edge is reopened";
    EXPECT_EQ(world.Search().Limit(), 777u) << "the node limit is restored";
    return {r, world.Edges(walk.Result())};
}

TEST(TurnAroundWalkTest, TheCheapestLoopAtTheNextJunctionTurnsTheVehicleRound) {
    // From X the road leads to the junction B; the loop by C costs
    // C-E-D-B = 200 + 400 + 200, the one by D costs D-E-C-B = 400 + 200 + 400.
    const char map[] =
        "A---X---B---C\n"
        "        |   |\n"
        "        |   |\n"
        "        D---E\n";
    LegWorld world(map, Plain());
    struct Case {
        const char* name;
        char e0, e1, node;
        Walked expected;
    };
    const Case cases[] = {
        {"a road to the junction: there and back along it",
         'A',
         'X',
         'X',
         {TurnAroundWalk::kJunction, "XB BC CE DE BD XB"}},
        {"the start node is the junction: no road before the loop",
         'X',
         'B',
         'B',
         {TurnAroundWalk::kJunction, "BC CE DE BD"}},
        {"a road that ends", 'X', 'B', 'X', {TurnAroundWalk::kDeadEnd, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walked w = Walk(world, c.e0, c.e1, c.node);
        EXPECT_EQ(w.result, c.expected.result);
        EXPECT_EQ(w.edges, c.expected.edges);
    }
}

TEST(TurnAroundWalkTest, AOneWayRoadBeforeTheJunctionStopsTheWalk) {
    const char map[] = "A---X---B---C\n";
    LegWorld world(map, Plain({{"one-way", "XB", true}}));
    const Walked w = Walk(world, 'A', 'X', 'X');
    EXPECT_EQ(w.result, TurnAroundWalk::kOneWay);
    EXPECT_EQ(w.edges, "");
}

TEST(TurnAroundWalkTest, OfTwoLoopsOfEqualCostTheFirstBranchStays) {
    // Both loops cost 1200 m; B lists its edges in a fixed order, and the
    // branch listed first keeps the result.
    const char map[] =
        "A---B---C\n"
        "    |   |\n"
        "    |   |\n"
        "    |   |\n"
        "    D---E\n";
    LegWorld world(map, Plain());
    GraphEdge edges[kGraphMaxNodeEdges];
    const int n = world.Graph().GetNodeEdges(world.Node('B'), edges, 1);
    ASSERT_EQ(n, 3);
    uint32_t first = 0;
    for (int i = 0; i < n && first == 0; ++i) {
        if (edges[i].id != world.Edge('A', 'B')) first = edges[i].id;
    }
    const Walked w = Walk(world, 'A', 'B', 'B');
    EXPECT_EQ(w.result, TurnAroundWalk::kJunction);
    EXPECT_EQ(w.edges, first == world.Edge('B', 'C') ? "BC CE DE BD" : "BD DE CE BC");
}

}  // namespace

namespace {

TEST(TurnAroundWalkTest, ALoopSearchThatKeepsCrossingClosuresGivesUpAtAHundred) {
    // A-J leads to the junction J of a ring of 120 edges (caller nodes 1 =
    // J, 2 = P, ... 119, edges 1..119 from node i to the next) with a long
    // chord from node 10 to node 110. Closures live in the blockade set,
    // not yet in the graph, so loops cross them: with the whole ring closed
    // the first search crosses over a hundred and the walk gives up; with
    // three closed on the short way, they are closed for the search and the
    // loop takes the chord.
    GraphInput in;
    in.gridCells = 1;
    in.classMasks = {0xFFFFFFFF, 0x2};
    in.nodes.push_back({0, 0, 0});     // A
    in.nodes.push_back({1000, 0, 0});  // J
    const int ring = 120;
    for (int i = 1; i < ring; ++i) {
        const double t = 6.283185307179586 * i / ring;
        in.nodes.push_back(
            {int32_t(1000 + 500 - 500 * std::cos(t)), int32_t(500 * std::sin(t)), 0});
    }
    auto edge = [&in](int from, int to) {
        GraphInputEdge e;
        e.from = from;
        e.to = to;
        e.length = 30;
        e.classCode = 1;
        in.edges.push_back(e);
    };
    edge(0, 1);
    for (int i = 1; i < ring; ++i) edge(i, i + 1 == ring ? 1 : i + 1);
    edge(10, 110);
    in.edges.back().length = 5000;
    const EncodedGraph encoded = EncodeGraph(in);
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", encoded));
    GraphManager& graph = world.Load();
    graph.SetAvoidBlockades(true);
    RouteSearch search(graph);
    search.SetCostFunction(&DistanceCost, nullptr);

    struct Case {
        const char* name;
        int closedFrom;  // caller edge indexes
        int closedTo;
        bool found;
        bool viaChord;
    };
    const Case cases[] = {
        {"every ring edge closed", 1, ring - 1, false, false},
        {"three edges closed on the short way", 50, 52, true, true},
        {"nothing closed", 1, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockadeSet blockades(graph);
        std::map<RoadKey, int> changes;
        for (int e = c.closedFrom; e <= c.closedTo; ++e) {
            changes[{encoded.edgeIds[size_t(e)], 0}] = BlockadeSet::kAdded;
        }
        blockades.ApplyChanges(changes);
        TurnAroundWalk walk(graph, search, &blockades);
        EXPECT_EQ(walk.Run(encoded.edgeIds[0], encoded.nodeIds[1]), TurnAroundWalk::kJunction);
        EXPECT_EQ(walk.Result().empty(), !c.found);
        const uint32_t chord = encoded.edgeIds.back();
        EXPECT_EQ(std::count(walk.Result().begin(), walk.Result().end(), chord) == 1, c.viaChord);
        for (size_t e = 0; e < in.edges.size(); ++e) {
            EXPECT_EQ(graph.IsEdgeBlocked(encoded.edgeIds[e]), 0) << "edge " << e;
        }
    }
}

}  // namespace
