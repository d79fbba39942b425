// Turn-arounds on drawn roads, priced by distance so that loop costs are
// the metres drawn: the walk follows the road to the next junction, tries
// each branch and keeps the cheapest loop back.
#include <gtest/gtest.h>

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
