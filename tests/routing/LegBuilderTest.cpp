// Legs between snapped positions on small drawn graphs: the segments in
// travel order, each named by the letters at its two ends as CompleteSegments
// oriented them and gave them coordinates. Every case runs on the graph in
// one block and cut into a 2 x 2 grid of blocks, where the route crosses
// border twins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "routing/ConnectorEdges.h"
#include "tests/routing/LegWorld.h"

namespace {

// B-C is one-way from B to C and slow, so that the way from A to F runs
// through E.
const char kStreets[] =
    "A---B---C---D\n"
    "    |       |\n"
    "    E-------F\n";

AsciiGraphOptions StreetOptions(int gridCells) {
    AsciiGraphOptions o;
    o.gridCells = gridCells;
    o.ways = {{"one-way BC", "BC", true, 20}};
    return o;
}

TEST(LegBuilderTest, LegsRunFromAsEdgeToBsEdgeInTravelDirection) {
    struct Case {
        const char* name;
        char a0, a1;
        int32_t aPos;
        char b0, b1;
        int32_t bPos;
        const char* leg;
        int32_t length;
    };
    const Case cases[] = {
        {"one two-way edge, B behind A: the whole edge", 'A', 'B', 700, 'A', 'B', 300, "AB", 400},
        {"one two-way edge, B ahead", 'A', 'B', 300, 'A', 'B', 700, "AB", 400},
        {"one one-way edge, B ahead", 'B', 'C', 300, 'B', 'C', 700, "BC", 400},
        {"one one-way edge, B behind A: leave it, turn round, come back", 'B', 'C', 700, 'B', 'C',
         300, "BC CD DF FE EB BC", 2400},
        {"edges sharing A's first node: A's edge is not repeated", 'E', 'F', 500, 'B', 'E', 500,
         "FE EB", 1000},
        {"apart: from A's near node, B's edge appended", 'A', 'B', 200, 'D', 'F', 500,
         "AB BE EF FD", 1600},
        {"apart, reaching B's one-way edge at its start", 'C', 'D', 500, 'B', 'C', 500,
         "CD DF FE EB BC", 2000},
    };
    for (int grid : {1, 2}) {
        LegWorld world(kStreets, StreetOptions(grid));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", grid " << grid);
            int32_t length = 0;
            EXPECT_EQ(world.Leg(On(world.Edge(c.a0, c.a1), c.aPos),
                                On(world.Edge(c.b0, c.b1), c.bPos), &length),
                      c.leg);
            EXPECT_EQ(length, c.length);
        }
    }
}

TEST(LegBuilderTest, AConnectorEdgeBecomesTheTwoEdgesItStandsFor) {
    // The one-way connector A-C stands for A-B, B-C; turning from X-A into
    // A-B is banned, so eastwards the search can only take the connector,
    // and the leg shows the two edges it stands for. Westwards the road is
    // plain.
    const char map[] = "X---A---B---C---D\n";
    LegWorld probe(map, {});
    GraphInputEdge connector;
    connector.from = probe.NodeIndex('A');
    connector.to = probe.NodeIndex('C');
    connector.length = 800;
    connector.connector = true;
    connector.oneWay = true;
    {
        AsciiGraphOptions o;
        o.turnBans = {"XA>AB"};
        LegWorld world(map, o, {connector});
        uint32_t first = 0;
        uint32_t second = 0;
        ASSERT_EQ(FindConnectorPair(world.Graph(), world.Extra(0), first, second), 0);
        EXPECT_EQ(first, world.Edge('A', 'B'));
        EXPECT_EQ(second, world.Edge('B', 'C'));
        EXPECT_EQ(FindConnectorPair(world.Graph(), world.Edge('A', 'B'), first, second),
                  kNoConnectorPair);
        std::vector<uint32_t> users;
        EXPECT_EQ(FindConnectorsUsing(world.Graph(), world.Edge('B', 'C'), users), 1);
        EXPECT_EQ(users, std::vector<uint32_t>{world.Extra(0)});
        EXPECT_EQ(world.Leg(On(world.Edge('X', 'A'), 400), On(world.Edge('C', 'D'), 500)),
                  "XA AB BC CD");
        EXPECT_EQ(world.Leg(On(world.Edge('C', 'D'), 500), On(world.Edge('X', 'A'), 400)),
                  "DC CB BA AX");
    }
}

}  // namespace

namespace {

TEST(LegBuilderTest, ACarHeadingAwayFromItsRouteTurnsRoundFirst) {
    // The car stands on N-S heading for S, and the route leaves by N. With
    // headings in use it drives on to the junction J, turns round by the
    // loop P-Q-R (either way round: both cost the same), comes back and
    // drives S-N; the removal of loops sees S twice on N-S and cuts nothing.
    const char map[] =
        "            P---Q\n"
        "            |   |\n"
        "M---N---S---J---R\n";
    LegWorld world(map, {});
    world.Builder().SetUseHeadings(true);
    const RoadPosition a = On(world.Edge('N', 'S'), 500, world.Node('S'));
    const RoadPosition b = On(world.Edge('M', 'N'), 500);
    const std::string leg = world.Leg(a, b);
    EXPECT_TRUE(leg == "NS SJ JP PQ QR RJ JS SN NM" || leg == "NS SJ JR RQ QP PJ JS SN NM") << leg;
    world.Builder().SetUseHeadings(false);
    EXPECT_EQ(world.Leg(a, b), "SN NM") << "without headings the car may go either way";
}

}  // namespace

namespace {

TEST(LegBuilderTest, AShortcutOnTheOverviewComesBackAsTheEdgesItStandsFor) {
    // B-C-D-E is one overview edge; the search may go up to the overview
    // at B and down at E, and the leg lists the streets.
    const char map[] = "A---B---C---D---E---F\n";
    AsciiGraphOptions o;
    o.ways = {{"main", "BCDE"}};
    o.shortcuts = {"main"};
    LegWorld world(map, o);
    int32_t length = 0;
    EXPECT_EQ(world.Leg(On(world.Edge('A', 'B'), 300), On(world.Edge('E', 'F'), 600), &length),
              "AB BC CD DE EF");
    EXPECT_EQ(length, 2000);
    EXPECT_EQ(world.Leg(On(world.Edge('E', 'F'), 600), On(world.Edge('A', 'B'), 300)),
              "FE ED DC CB BA");
}

}  // namespace

namespace {

TEST(LegBuilderTest, AtAUturnNodeTheCarTurnsOnTheTwoWayRoad) {
    // P-S comes in one-way, S-Q goes out one-way and S-T is two-way; from
    // P-S both turns at S are banned, so nothing can be reached from S. The
    // car turns on S-T (out and back) and leaves by S-Q as if it had come
    // in by it.
    const char map[] =
        "P---S---Q---R\n"
        "    |\n"
        "    |\n"
        "    T\n";
    AsciiGraphOptions o;
    o.ways = {{"in", "PS", true}, {"out", "SQ", true}};
    o.turnBans = {"PS>SQ", "PS>ST"};
    LegWorld world(map, o);
    int32_t length = 0;
    EXPECT_EQ(world.Leg(On(world.Edge('P', 'S'), 700), On(world.Edge('Q', 'R'), 500), &length),
              "PS ST TS SQ QR");
    EXPECT_EQ(length, 400 + 300 + 300 + 400 + 400);
}

}  // namespace
