// The graph encoder through the graph queries: everything the caller gave
// (nodes, edges with their attributes, twins, restrictions) read back from
// the written files, on a drawn map and on a 50x50 grid in nine blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "routing/GraphCodes.h"
#include "routing/GraphManager.h"
#include "routing/ShortcutExpander.h"
#include "tests/routing/AsciiGraph.h"
#include "tests/routing/GraphWorld.h"
#include "tools/GraphGrid.h"

namespace {

// Every caller node and edge equals what the queries read.
void ExpectGraphReadsBack(GraphManager& graph, const GraphInput& in, const EncodedGraph& out) {
    for (size_t i = 0; i < in.nodes.size(); ++i) {
        if (out.nodeIds[i] == 0) continue;
        GraphNode n;
        ASSERT_EQ(graph.GetNode(out.nodeIds[i], n), 0) << "node " << i;
        EXPECT_EQ(n.x, in.nodes[i].x) << "node " << i;
        EXPECT_EQ(n.y, in.nodes[i].y) << "node " << i;
    }
    for (size_t i = 0; i < in.edges.size(); ++i) {
        SCOPED_TRACE("edge " + std::to_string(i));
        const GraphInputEdge& want = in.edges[i];
        GraphEdge e;
        ASSERT_EQ(graph.GetEdge(out.edgeIds[i], e), 0);
        GraphNode a;
        GraphNode b;
        ASSERT_EQ(graph.GetNode(e.first, a), 0);
        ASSERT_EQ(graph.GetNode(e.second, b), 0);
        EXPECT_EQ(a.x, in.nodes[static_cast<size_t>(want.from)].x);
        EXPECT_EQ(a.y, in.nodes[static_cast<size_t>(want.from)].y);
        EXPECT_EQ(b.x, in.nodes[static_cast<size_t>(want.to)].x);
        EXPECT_EQ(b.y, in.nodes[static_cast<size_t>(want.to)].y);
        EXPECT_EQ(e.length, want.length);
        EXPECT_EQ(e.speed, want.speed);
        EXPECT_EQ(e.kind, want.kind);
        EXPECT_EQ((e.flags & kEdgeOneWay) != 0, want.oneWay);
        EXPECT_EQ(e.flags & 0x38, want.penalties);
        EXPECT_EQ((e.flags & kEdgeFirstPart) != 0, want.firstPart);
        // The edge is listed by both of its nodes.
        for (uint32_t node : {e.first, e.second}) {
            GraphNode n;
            ASSERT_EQ(graph.GetNode(node, n), 0);
            EXPECT_NE(std::find(n.edges, n.edges + n.edgeCount, out.edgeIds[i]),
                      n.edges + n.edgeCount);
        }
    }
    for (const GraphInputRestriction& r : in.restrictions) {
        std::vector<GraphRestriction> found;
        ASSERT_GT(graph.GetEdgeRestrictions(out.edgeIds[static_cast<size_t>(r.to)], found), 0);
        const uint32_t via = r.via < 0 ? 0 : out.edgeIds[static_cast<size_t>(r.via)];
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const GraphRestriction& g) {
            return g.ids[1] == out.edgeIds[static_cast<size_t>(r.from)] &&
                   g.ids[2] == out.edgeIds[static_cast<size_t>(r.to)] &&
                   (r.via < 0 ? g.ids[3] == 0 : g.ids[3] == via);
        }));
    }
}

// Every node id at the same point as `nodeId` in another detailed block.
std::set<uint32_t> CopiesAt(GraphManager& graph, uint32_t nodeId) {
    GraphNode n;
    std::set<uint32_t> copies;
    if (graph.GetNode(nodeId, n) != 0) return copies;
    for (uint32_t key : graph.FindBlocksAtPoint(n.x, n.y, false)) {
        if (key == (nodeId & kGraphKeyMask)) continue;
        BlockView view = graph.Cache().GetBlock(key);
        const uint32_t found = FindNodeAt(GraphBlockBytes::Of(view), n.x, n.y);
        if (found != 0) copies.insert(found);
    }
    return copies;
}

}  // namespace

TEST(GraphEncoderTest, DrawnMapReadsBackWithItsAttributes) {
    // A---B---C    the main road A-B-C is one-way eastwards; G-H is a ferry,
    // |   |   |    D-E-F a toll road that exists in full detail only.
    // D---E---F
    // |       |
    // G-------H
    AsciiGraphOptions options;
    options.ways = {
        {"main", "ABC", true, 80, 2, 0, 0, true},
        {"ferry", "GH", false, 10, 0, 0, 1, true},
        {"toll", "DEF", false, 100, 1, 0x8, 0, false},
    };
    options.turnBans = {"AB>BE", "AB>BC>CF"};
    const AsciiGraph map(
        "A---B---C\n"
        "|   |   |\n"
        "D---E---F\n"
        "|       |\n"
        "G-------H\n",
        options);
    EXPECT_EQ(map.WayOf(map.Edge('B', 'C')), "main");
    EXPECT_EQ(map.WayOf(map.Edge('D', 'G')), "DG");
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", map.Encoded()));
    GraphManager& graph = world.Load();
    EXPECT_EQ(graph.HasGraph(), 1);
    ExpectGraphReadsBack(graph, map.Input(), map.Encoded());

    GraphEdge e;
    ASSERT_EQ(graph.GetEdge(map.Edge('G', 'H'), e), 0);
    EXPECT_EQ(e.length, 800u);
    // Without full detail node E lists only B-E: D-E and E-F are second part.
    graph.LoadGraphs();
    ASSERT_EQ(graph.ClearDetailBlocks(), 0);
    GraphNode n;
    ASSERT_EQ(graph.GetNode(map.Node('E'), n), 0);
    ASSERT_EQ(n.edgeCount, 1);
    EXPECT_EQ(n.edges[0], map.Edge('B', 'E'));
    EXPECT_EQ(graph.GetEdge(map.Edge('D', 'E'), e), kGraphPartMissing);

    // Edges listed away from and towards B.
    graph.SetDetailBlocks(nullptr, 0);
    GraphEdge edges[kGraphMaxNodeEdges];
    ASSERT_EQ(graph.GetNodeEdges(map.Node('B'), edges, 1), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(edges[i].first, map.Node('B'));
    ASSERT_EQ(graph.GetSearchEdges(map.Node('B'), edges, 0), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(edges[i].second, map.Node('B'));
        // The one-way A->B read towards B keeps its way; B->C read towards B
        // runs against it.
        if (edges[i].id == map.Edge('A', 'B')) {
            EXPECT_EQ(edges[i].flags & kEdgeReversed, 0u);
        }
        if (edges[i].id == map.Edge('B', 'C')) {
            EXPECT_NE(edges[i].flags & kEdgeReversed, 0u);
        }
        EXPECT_EQ(edges[i].masks.forward[0], 0xFFFFFFFFu);
    }
}

TEST(GraphEncoderTest, GridOfNineBlocksReadsBackWithTwins) {
    const GraphInput in = MakeGridGraph(GraphGridOptions{});
    ASSERT_EQ(in.nodes.size(), 2500u);
    ASSERT_EQ(in.restrictions.size(), 8u);
    ASSERT_EQ(in.shortcuts.size(), 8u);
    const EncodedGraph out = EncodeGraph(in);

    GraphWorld world;
    ASSERT_TRUE(world.Add("1", out));
    GraphManager& graph = world.Load();
    ExpectGraphReadsBack(graph, in, out);

    // A node on a block border has its copies as border twins, in both
    // directions; a node inside a block has none.
    std::set<uint32_t> blocks;
    int checked = 0;
    for (size_t i = 0; i < in.nodes.size(); ++i) {
        blocks.insert(out.nodeIds[i] & kGraphKeyMask);
        uint32_t twins[4];
        const int count = graph.GetBorderTwins(out.nodeIds[i], twins);
        const std::set<uint32_t> copies = CopiesAt(graph, out.nodeIds[i]);
        ASSERT_EQ(std::set<uint32_t>(twins, twins + count), copies) << "node " << i;
        for (int t = 0; t < count; ++t) {
            EXPECT_EQ(graph.GetTwinInBlockOf(twins[t], out.nodeIds[i]), out.nodeIds[i]);
        }
        checked += count;
    }
    EXPECT_EQ(blocks.size(), 9u);
    EXPECT_GT(checked, 100);

    ShortcutExpander expander(graph);
    for (size_t s = 0; s < in.shortcuts.size(); ++s) {
        ASSERT_EQ(expander.Expand(out.shortcutIds[s]), 0);
        ASSERT_EQ(expander.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(expander.EdgeAt(i),
                      out.edgeIds[static_cast<size_t>(in.shortcuts[s][static_cast<size_t>(i)])]);
        }
    }
}

TEST(GraphEncoderTest, BorderTwinsComeInBlockOrderFourAtMost) {
    // Junction X lies in block 1 and, as the end of one edge each, in
    // blocks 2 to 7.
    GraphInput in;
    in.nodes = {{0, 0, 1}, {100, 0, 1}};
    for (int block = 2; block <= 7; ++block) in.nodes.push_back({block * 100, 500, block});
    in.edges.push_back({0, 1, 100});
    for (int k = 2; k < 8; ++k) in.edges.push_back({k, 0, 700});
    const EncodedGraph out = EncodeGraph(in);
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", out));
    GraphManager& graph = world.Load();
    ASSERT_EQ((out.nodeIds[0] >> 16) & 0x3F, 1u);
    uint32_t twins[4];
    ASSERT_EQ(graph.GetBorderTwins(out.nodeIds[0], twins), 4);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ((twins[i] >> 16) & 0x3F, i + 2);
        GraphNode n;
        ASSERT_EQ(graph.GetNode(twins[i], n), 0);
        EXPECT_EQ(n.x, 0);
        EXPECT_EQ(n.y, 0);
    }
    // Y has no twin; X's twin in the block of N7's edge is found directly.
    EXPECT_EQ(graph.GetBorderTwins(out.nodeIds[1], twins), 0);
    const int64_t inSeven = graph.GetTwinInBlockOf(out.nodeIds[0], out.edgeIds[6]);
    ASSERT_GT(inSeven, 0);
    EXPECT_EQ((inSeven >> 16) & 0x3F, 7);
    EXPECT_EQ(graph.GetTwinInBlockOf(out.nodeIds[1], out.edgeIds[6]), 0);
}

TEST(GraphEncoderTest, LevelTwinsJoinOverviewAndDetail) {
    // A---B---C---D    the way A-B-C-D is one overview shortcut.
    AsciiGraphOptions options;
    options.ways = {{"main", "ABCD"}};
    options.shortcuts = {"main"};
    const AsciiGraph map("A---B---C---D\n", options);
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", map.Encoded()));
    GraphManager& graph = world.Load();
    GraphEdge shortcut;
    ASSERT_EQ(graph.GetEdge(map.Encoded().shortcutIds[0], shortcut), 0);
    EXPECT_EQ(shortcut.length, 1200u);
    EXPECT_EQ(shortcut.speed, 50u);
    GraphNode a;
    ASSERT_EQ(graph.GetNode(shortcut.first, a), 0);
    EXPECT_EQ(a.x, map.X('A'));
    EXPECT_EQ(graph.GetLevelTwin(map.Node('A'), 0), shortcut.first);
    EXPECT_EQ(graph.GetLevelTwin(map.Node('D'), 0), shortcut.second);
    EXPECT_EQ(graph.GetLevelTwin(shortcut.first, 0), map.Node('A'));
    EXPECT_EQ(graph.GetLevelTwin(shortcut.second, -1), map.Node('D'));
    EXPECT_EQ(graph.GetLevelTwin(shortcut.second, map.Node('B')), map.Node('D'));
    EXPECT_EQ(graph.GetLevelTwin(map.Node('B'), 0), 0);  // no level twin
    EXPECT_EQ(graph.FindBlocksAtPoint(map.X('B'), map.Y('B'), true).size(), 1u);
    EXPECT_EQ(graph.FindBlocksAtPoint(map.X('B'), map.Y('B') + 1, false).size(), 0u);
}

TEST(GraphEncoderTest, EveryRestrictionOfAnEdgeIsReturned) {
    // Thirty bans into one edge: more than a fixed array of 24 would hold.
    GraphInput in;
    in.gridCells = 1;
    for (int i = 0; i < 62; ++i) in.nodes.push_back({i * 100, 0, 0});
    for (int i = 0; i + 1 < 62; ++i) in.edges.push_back({i, i + 1, 100});
    for (int from = 0; from < 30; ++from) in.restrictions.push_back({from, -1, 40});
    const EncodedGraph out = EncodeGraph(in);
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", out));
    std::vector<GraphRestriction> found;
    ASSERT_EQ(world.Load().GetEdgeRestrictions(out.edgeIds[40], found), 30);
    for (int from = 0; from < 30; ++from)
        EXPECT_EQ(found[static_cast<size_t>(from)].ids[1], out.edgeIds[static_cast<size_t>(from)]);
    EXPECT_EQ(world.Manager().GetEdgeRestrictions(out.edgeIds[41], found), 0);
}

TEST(GraphEncoderTest, SearchEdgesCarryTheirFlagSetMasks) {
    // A---B---C    A-B's masks are {1, 2} forward and {3, 4} backward; B-C
    //              keeps every bit. While blockades are avoided, B-C's
    //              forward mask widens A-B's forward mask through the merge map.
    AsciiGraphOptions options;
    options.flagSets = 1;
    AsciiGraph map("A---B---C\n", options);
    GraphInput in = map.Input();
    ArcFlagMasks ab;
    ab.forward[0] = 1;
    ab.forward[1] = 2;
    ab.backward[0] = 3;
    ab.backward[1] = 4;
    ArcFlagMasks bc;
    bc.forward[0] = 0x10;
    in.flagSets = {std::vector<ArcFlagMasks>(in.edges.size())};
    in.flagSets[0][static_cast<size_t>(map.EdgeIndex('A', 'B'))] = ab;
    in.flagSets[0][static_cast<size_t>(map.EdgeIndex('B', 'C'))] = bc;
    const EncodedGraph out = EncodeGraph(in);
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", out));
    GraphManager& graph = world.Load();
    const uint32_t abId = out.edgeIds[static_cast<size_t>(map.EdgeIndex('A', 'B'))];
    const uint32_t bcId = out.edgeIds[static_cast<size_t>(map.EdgeIndex('B', 'C'))];
    GraphEdge e;
    ASSERT_EQ(graph.GetSearchEdge(abId, e), 0);
    EXPECT_EQ(e.masks.forward[0], 0xFFFFFFFFu);  // no flag set selected: all bits
    ASSERT_EQ(graph.SelectFlagSet(0), 0);
    ASSERT_EQ(graph.GetSearchEdge(abId, e), 0);
    EXPECT_EQ(e.masks.forward[0], 1u);
    EXPECT_EQ(e.masks.forward[1], 2u);
    EXPECT_EQ(e.masks.backward[0], 3u);
    EXPECT_EQ(e.masks.backward[1], 4u);

    // Listed towards A, A-B is turned and its masks swapped.
    GraphEdge edges[kGraphMaxNodeEdges];
    const uint32_t a = out.nodeIds[0];
    ASSERT_EQ(graph.GetSearchEdges(a, edges, 0), 1);
    EXPECT_EQ(edges[0].second, a);
    EXPECT_EQ(edges[0].masks.forward[0], 3u);
    EXPECT_EQ(edges[0].masks.backward[0], 1u);

    graph.AddFlagMerges({{bcId, {{abId, kMergeForwardIntoForward}}}});
    ASSERT_EQ(graph.GetSearchEdge(abId, e), 0);
    EXPECT_EQ(e.masks.forward[0], 1u);
    graph.SetAvoidBlockades(true);
    ASSERT_EQ(graph.GetSearchEdge(abId, e), 0);
    EXPECT_EQ(e.masks.forward[0], 0x11u);
}

TEST(GraphEncoderTest, EdgesThatShareMasksReadBackTheirOwnAndTooManyWordsAreRefused) {
    // A grid in one block whose edges repeat a few masks, with words shared
    // between different masks: each edge reads back its own four words
    // from a flag file far smaller than four words per edge.
    GraphGridOptions grid;
    grid.side = 40;
    grid.gridCells = 1;
    grid.turnBans = 0;
    grid.shortcuts = 0;
    GraphInput in = MakeGridGraph(grid);
    auto pattern = [](uint32_t i) {
        ArcFlagMasks m;
        m.forward[0] = i % 7;
        m.forward[1] = i % 5 << 8;
        m.backward[0] = i % 5;  // also a forward low word
        m.backward[1] = 0xFFFFFFFF;
        return m;
    };
    in.flagSets = {std::vector<ArcFlagMasks>(in.edges.size())};
    for (size_t i = 0; i < in.edges.size(); ++i) in.flagSets[0][i] = pattern(uint32_t(i));
    const EncodedGraph out = EncodeGraph(in);
    ASSERT_EQ(out.flagFiles.size(), 1u);
    EXPECT_LT(out.flagFiles[0].size(), 8 * in.edges.size());
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", out));
    GraphManager& graph = world.Load();
    ASSERT_EQ(graph.SelectFlagSet(0), 0);
    for (size_t i = 0; i < in.edges.size(); ++i) {
        GraphEdge e;
        ASSERT_EQ(graph.GetSearchEdge(out.edgeIds[i], e), 0);
        const ArcFlagMasks want = pattern(uint32_t(i));
        ASSERT_EQ(e.masks.forward[0], want.forward[0]) << i;
        ASSERT_EQ(e.masks.forward[1], want.forward[1]) << i;
        ASSERT_EQ(e.masks.backward[0], want.backward[0]) << i;
        ASSERT_EQ(e.masks.backward[1], want.backward[1]) << i;
    }

    // 40 x 40 junctions have about 3100 edges; 0x10000 / 4 distinct
    // words per edge need a bigger block: 130 x 130 has about 33500.
    grid.side = 130;
    GraphInput wide = MakeGridGraph(grid);
    wide.flagSets = {std::vector<ArcFlagMasks>(wide.edges.size())};
    for (size_t i = 0; i < wide.edges.size(); ++i) {
        const auto w = static_cast<uint32_t>(4 * i);
        wide.flagSets[0][i] = ArcFlagMasks{{w, w + 1}, {w + 2, w + 3}};
    }
    EXPECT_THROW(EncodeGraph(wide), std::invalid_argument);
}

namespace {

// The block bits of one direction of an edge's masks (bit b: block b + 1),
// and whether bit 63 is set.
uint64_t Bits(const ArcFlagMasks& m, bool backward) {
    const uint32_t* w = backward ? m.backward : m.forward;
    return uint64_t{w[1]} << 32 | w[0];
}

}  // namespace

TEST(GraphEncoderTest, ExactFlagsMarkTheDirectionsOnShortestPathsIntoEachBlock) {
    //   3 <--- 0 ---- 1 ---- 2 | ---- 4     0, 1 and 3 in block 1, 2 and 4 in
    //                                      block 2; 0 -> 3 is one-way. The
    //                                      edge 1 - 2 starts in block 1.
    GraphInput in;
    in.classMasks = {0x2};
    in.nodes = {{0, 0, 1}, {100, 0, 1}, {200, 0, 2}, {-100, 0, 1}, {300, 0, 2}};
    in.edges = {{0, 1, 100}, {1, 2, 100}, {0, 3, 100}, {2, 4, 100}};
    in.edges[2].oneWay = true;
    const std::vector<ArcFlagMasks> masks = ComputeExactFlags(in, {&DistanceCost, nullptr, 1});
    constexpr uint64_t kOther = uint64_t{1} << 63;
    constexpr uint64_t kBlock1 = 1, kBlock2 = 2;
    const struct {
        const char* name;
        int edge;
        bool backward;
        uint64_t bits;
    } cases[] = {
        {"0 -> 1: inside block 1, and on the way into block 2", 0, false,
         kOther | kBlock1 | kBlock2},
        {"1 -> 0: inside block 1 only", 0, true, kOther | kBlock1},
        {"1 -> 2: block 1's own edge, into block 2", 1, false, kOther | kBlock1 | kBlock2},
        {"2 -> 1: block 1's own edge", 1, true, kOther | kBlock1},
        {"0 -> 3: inside block 1, a dead end for block 2", 2, false, kOther | kBlock1},
        {"3 -> 0: against the one-way street", 2, true, kOther},
        {"2 -> 4: block 2's own edge", 3, false, kOther | kBlock2},
        {"4 -> 2: block 2's own edge, into block 1", 3, true, kOther | kBlock1 | kBlock2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(masks[size_t(c.edge)], c.backward), c.bits);
    }
    // Written as the encoder's flag set, after the given ones.
    in.flagSets = {{}};
    in.exactFlagSets = {{&DistanceCost, nullptr, 1}};
    EXPECT_EQ(EncodeGraph(in).flagFiles.size(), 2u);
}

TEST(GraphEncoderTest, BlocksThatShareTheirFlagSearchesKeepEveryExactBit) {
    // A grid of 9 blocks has far more border nodes than 10 searches: blocks
    // are searched for together, and every direction keeps each bit that a
    // search per block gives it (so no route is pruned away), with bits
    // added where a group's bits are set alike.
    GraphGridOptions grid;
    grid.side = 24;
    GraphInput in = MakeGridGraph(grid);
    in.classMasks.assign(32, 2);
    const ExactFlagSet set{&TimeCost, nullptr, 1};
    in.flagSearches = 100000;
    in.flagWork = 0;
    const std::vector<ArcFlagMasks> exact = ComputeExactFlags(in, set);
    in.flagSearches = 10;
    const std::vector<ArcFlagMasks> grouped = ComputeExactFlags(in, set);
    ASSERT_EQ(grouped.size(), exact.size());
    size_t widened = 0;
    for (size_t e = 0; e < exact.size(); ++e) {
        for (const bool backward : {false, true}) {
            const uint64_t a = Bits(exact[e], backward), b = Bits(grouped[e], backward);
            EXPECT_EQ(a & ~b, 0u) << "edge " << e << (backward ? " backward" : " forward");
            widened += b != a ? 1 : 0;
        }
    }
    EXPECT_GT(widened, 0u);
}

// Scaled by a whole number, every cheapest way and every tie stays as it
// was: the flags must not change with the cost's scale, whichever queue
// the searches take for it (costs of some thousands go into buckets, dearer
// ones into a radix heap, sums past 32 bits into one of 64-bit keys).
TEST(GraphEncoderTest, ExactFlagsDoNotDependOnTheScaleOfTheCosts) {
    GraphGridOptions grid;
    grid.side = 16;
    GraphInput in = MakeGridGraph(grid);
    in.classMasks.assign(32, 2);
    const EdgeCostFunction scaled = [](const GraphEdge& e, const void* scale) {
        return TimeCost(e, nullptr) * *static_cast<const uint32_t*>(scale);
    };
    const uint32_t one = 1;
    const std::vector<ArcFlagMasks> want = ComputeExactFlags(in, {scaled, &one, 1});
    size_t pruned = 0;
    for (const ArcFlagMasks& m : want) pruned += Bits(m, false) != Bits(want[0], false) ? 1 : 0;
    ASSERT_GT(pruned, 0u);
    for (const uint32_t scale : {10000u, 1000000u}) {
        SCOPED_TRACE(scale);
        const std::vector<ArcFlagMasks> got = ComputeExactFlags(in, {scaled, &scale, 1});
        ASSERT_EQ(got.size(), want.size());
        for (size_t e = 0; e < want.size(); ++e) {
            for (const bool backward : {false, true})
                ASSERT_EQ(Bits(got[e], backward), Bits(want[e], backward)) << "edge " << e;
        }
    }
}

// A caller that no longer wants the flags gets no flags at all, never
// flags of the searches that happened to run.
TEST(GraphEncoderTest, StoppedExactFlagsThrowInsteadOfReturningSomeOfThem) {
    GraphInput in;
    in.classMasks = {0x2};
    in.nodes = {{0, 0, 1}, {100, 0, 1}, {200, 0, 2}, {300, 0, 2}};
    in.edges = {{0, 1, 100}, {1, 2, 100}, {2, 3, 100}};
    in.exactFlagSets = {{&DistanceCost, nullptr, 1}};
    std::stop_source stop;
    in.stop = stop.get_token();
    EXPECT_EQ(EncodeGraph(in).flagFiles.size(), 1u);
    stop.request_stop();
    EXPECT_THROW(ComputeExactFlags(in, in.exactFlagSets[0]), GraphEncodingStopped);
    EXPECT_THROW(EncodeGraph(in), GraphEncodingStopped);
}

TEST(GraphEncoderTest, ExactFlagsFollowTheWayRoundABannedTurn) {
    //   0 --e0-- 1 --e1-- 2 --e4-- 3      0, 1 and 4 in block 1, 2 and 3 in
    //            |  \                     block 2. Turning from e0 into e1
    //            e2  e3                    is banned: from 0 the way into
    //            v   ^                     block 2 goes round the one-way
    //            4 --'                     loop 1 -> 4 -> 1 first. 1 -> 2
    //                                      is one-way, so that nothing turns
    //                                      round on the loop to get back.
    GraphInput in;
    in.classMasks = {0x2};
    in.nodes = {{0, 0, 1}, {100, 0, 1}, {200, 0, 2}, {300, 0, 2}, {100, -100, 1}};
    in.edges = {{0, 1, 100}, {1, 2, 100}, {1, 4, 100}, {4, 1, 120}, {2, 3, 100}};
    in.edges[1].oneWay = in.edges[2].oneWay = in.edges[3].oneWay = true;
    in.restrictions = {{0, -1, 1}};
    constexpr uint64_t kBlock2 = 2;
    for (const bool bans : {true, false}) {
        SCOPED_TRACE(bans ? "bans kept" : "bans ignored");
        ExactFlagSet set{&DistanceCost, nullptr, 1};
        set.turnBans = bans;
        const std::vector<ArcFlagMasks> masks = ComputeExactFlags(in, set);
        EXPECT_EQ((Bits(masks[2], false) & kBlock2) != 0, bans) << "1 -> 4";
        // Whoever stands at 4 goes on by 4 -> 1, with or without the ban.
        EXPECT_NE(Bits(masks[3], false) & kBlock2, 0u) << "4 -> 1";
        EXPECT_NE(Bits(masks[1], false) & kBlock2, 0u) << "1 -> 2";
    }
}

TEST(GraphEncoderTest, BlocksBeyondWhatTheirNumbersTakeAreRefused) {
    // Element numbers have 16 bits: a block of 65536 edges (or nodes) would
    // wrap them and send edges to the wrong nodes, so it is refused.
    GraphInput path;
    path.gridCells = 1;
    for (int i = 0; i <= 65536; ++i) path.nodes.push_back({i, 0, 0});
    for (int i = 0; i < 65536; ++i) path.edges.push_back({i, i + 1, 10});
    try {
        EncodeGraph(path);
        ADD_FAILURE() << "a block of 65536 edges was encoded";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("65535"), std::string::npos) << e.what();
    }

    // Halving the largest block leaves one of a half beside two quarters of
    // this line; with room for a little over a third each, the blocks are
    // cut to their shares instead, and with room for less the graph is
    // refused.
    GraphInput line;
    for (int i = 0; i <= 3000; ++i) line.nodes.push_back({i, 0, 0});
    for (int i = 0; i < 3000; ++i) line.edges.push_back({i, i + 1, 10});
    line.bisectBlocks = 3;
    line.blockElements = 1200;
    const std::vector<int> blockOf = PartitionGraphNodes(line);
    std::map<int, int> edges;
    for (const GraphInputEdge& e : line.edges) ++edges[blockOf[static_cast<size_t>(e.from)]];
    ASSERT_EQ(edges.size(), 3u);
    for (const auto& [block, count] : edges) EXPECT_LE(count, 1200) << "block " << block;
    line.blockElements = 900;
    EXPECT_THROW(PartitionGraphNodes(line), std::invalid_argument);
}
