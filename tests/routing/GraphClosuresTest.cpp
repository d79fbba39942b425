// Edge closures: closed edges decode with class-mask word 0 while their
// entry is in force, across block loads, completions and evictions, and a
// reader on another thread never sees a half-written record.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "base/LowMemoryRegistry.h"
#include "routing/GraphCodes.h"
#include "routing/GraphManager.h"
#include "tests/routing/AsciiGraph.h"
#include "tests/routing/GraphWorld.h"

namespace {

// A---B---C    B-D exists in full detail only. Class code i has mask word
//     |        1 << i, except code 0, whose word 0 marks a closed edge.
//     D
AsciiGraph Map() {
    AsciiGraphOptions options;
    options.ways = {{"ab", "AB", false, 50, 3},
                    {"bc", "BC", false, 50, 4},
                    {"bd", "BD", false, 50, 5, 0, 0, false}};
    options.classMasks = {0};
    for (uint32_t i = 1; i < 32; ++i) options.classMasks.push_back(1u << i);
    return AsciiGraph(
        "A---B---C\n"
        "    |\n"
        "    D\n",
        options);
}

class GraphClosuresTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Add("1", map_.Encoded()));
        world_.Load();
    }
    GraphManager& Graph() { return world_.Manager(); }
    // The class-mask word the edge decodes with now.
    uint32_t Mask(char a, char b) {
        GraphEdge e;
        EXPECT_EQ(Graph().GetEdge(map_.Edge(a, b), e), 0);
        return e.classMask;
    }

    AsciiGraph map_ = Map();
    GraphWorld world_;
};

TEST_F(GraphClosuresTest, BlockingBeforeTheBlockLoadsTakesEffectOnLoad) {
    ASSERT_EQ(Graph().Cache().LoadedBlockCount(), 0);
    EXPECT_EQ(Graph().BlockEdge(map_.Edge('A', 'B'), 0), 0);
    EXPECT_EQ(Mask('A', 'B'), 0u);
    EXPECT_EQ(Mask('B', 'C'), 1u << 4);
    EXPECT_EQ(Graph().IsEdgeBlocked(map_.Edge('A', 'B')), 1);
    EXPECT_EQ(Graph().UnblockEdge(map_.Edge('A', 'B'), 0), 0);
    EXPECT_EQ(Mask('A', 'B'), 1u << 3);
    EXPECT_EQ(Graph().IsEdgeBlocked(map_.Edge('A', 'B')), 0);
}

TEST_F(GraphClosuresTest, BlockingTwiceThenUnblockingOnceOpensTheEdge) {
    const uint32_t ab = map_.Edge('A', 'B');
    EXPECT_EQ(Mask('A', 'B'), 1u << 3);
    EXPECT_EQ(Graph().BlockEdge(ab, 0), 0);
    EXPECT_EQ(Graph().BlockEdge(ab, 0), 0);
    EXPECT_EQ(Mask('A', 'B'), 0u);
    EXPECT_EQ(Graph().UnblockEdge(ab, 0), 0);
    EXPECT_EQ(Mask('A', 'B'), 1u << 3);
    EXPECT_EQ(Graph().UnblockEdge(ab, 0), kGraphBadElement);
    EXPECT_EQ(Graph().BlockEdge(ab, 2), kGraphBadArgument);
    EXPECT_EQ(Graph().UnblockAll(-1), kGraphBadArgument);
}

TEST_F(GraphClosuresTest, BlockadesCountOnlyWhileAvoided) {
    const uint32_t ab = map_.Edge('A', 'B');
    Graph().ApplyClosures({{ab, false}, {map_.Edge('B', 'C'), false}, {map_.Edge('B', 'C'), true}});
    EXPECT_EQ(Graph().IsEdgeBlocked(ab), 0);
    EXPECT_EQ(Mask('A', 'B'), 1u << 3);
    Graph().SetAvoidBlockades(true);
    EXPECT_EQ(Graph().IsEdgeBlocked(ab), 1);
    EXPECT_EQ(Mask('A', 'B'), 0u);
    EXPECT_EQ(Mask('B', 'C'), 1u << 4);  // its closure was taken back
    // A blocked entry for an edge closed as a blockade changes nothing.
    EXPECT_EQ(Graph().BlockEdge(ab, 0), 0);
    Graph().SetAvoidBlockades(false);
    EXPECT_EQ(Mask('A', 'B'), 1u << 3);
    EXPECT_EQ(Graph().IsEdgeBlocked(ab), 0);
}

TEST_F(GraphClosuresTest, SecondPartEdgeIsClosedWhenTheBlockIsCompleted) {
    ASSERT_EQ(Graph().ClearDetailBlocks(), 0);
    EXPECT_EQ(Mask('A', 'B'), 1u << 3);  // loads the first part
    EXPECT_EQ(Graph().BlockEdge(map_.Edge('B', 'D'), 0), 0);
    EXPECT_EQ(Graph().BlockEdge(map_.Edge('A', 'B'), 0), 0);
    ASSERT_EQ(Graph().SetDetailBlocks(nullptr, 0), 0);
    EXPECT_EQ(Mask('B', 'D'), 0u);
    // A-B was closed in the first part and carried into the full block: its
    // saved code is still its own.
    EXPECT_EQ(Mask('A', 'B'), 0u);
    EXPECT_EQ(Graph().UnblockAll(0), 0);
    EXPECT_EQ(Mask('A', 'B'), 1u << 3);
    EXPECT_EQ(Mask('B', 'D'), 1u << 5);
}

TEST_F(GraphClosuresTest, ClosuresSurviveTheBlockLeavingMemory) {
    EXPECT_EQ(Graph().BlockEdge(map_.Edge('B', 'C'), 0), 0);
    EXPECT_EQ(Mask('B', 'C'), 0u);
    Graph().Cache().UnloadAll();
    ASSERT_EQ(Graph().LoadGraphs(), 0);
    EXPECT_EQ(Mask('B', 'C'), 0u);  // re-applied on load, saved code intact
    EXPECT_EQ(Graph().UnblockEdge(map_.Edge('B', 'C'), 0), 0);
    EXPECT_EQ(Mask('B', 'C'), 1u << 4);
}

uint64_t Mask64(const uint32_t (&words)[2]) { return uint64_t{words[1]} << 32 | words[0]; }

// The search form of a node's edges (from the block's decoded copy once
// it was asked for) against the node's record and its edges read one by
// one, leading away from the node. The count, or -1 when the node does not
// read.
int ExpectSearchEdgesAsRecords(GraphManager& graph, uint32_t node) {
    GraphEdge edges[kGraphMaxNodeEdges];
    GraphNode searched;
    const int count = graph.GetSearchEdges(node, edges, 1, &searched);
    GraphNode record;
    if (graph.GetNode(node, record) != 0) {
        EXPECT_LT(count, 0);
        return -1;
    }
    EXPECT_EQ(count, record.edgeCount);
    EXPECT_EQ(searched.flags, record.flags);
    EXPECT_EQ(searched.x, record.x);
    EXPECT_EQ(searched.y, record.y);
    EXPECT_EQ(searched.detailBlock, record.detailBlock);
    for (int i = 0; i < count && i < record.edgeCount; ++i) {
        SCOPED_TRACE(i);
        GraphEdge e;
        EXPECT_EQ(graph.GetSearchEdge(record.edges[i], e), 0);
        e.id = record.edges[i];
        if (e.first != node) e.ReverseWithMasks();
        const GraphEdge& got = edges[i];
        EXPECT_EQ(searched.edges[i], e.id);
        EXPECT_EQ(got.id, e.id);
        EXPECT_EQ(got.flags, e.flags);
        EXPECT_EQ(got.classMask, e.classMask);
        EXPECT_EQ(got.first, e.first);
        EXPECT_EQ(got.second, e.second);
        EXPECT_EQ(got.length, e.length);
        EXPECT_EQ(got.speed, e.speed);
        EXPECT_EQ(got.kind, e.kind);
        EXPECT_EQ(Mask64(got.masks.forward), Mask64(e.masks.forward));
        EXPECT_EQ(Mask64(got.masks.backward), Mask64(e.masks.backward));
    }
    return count;
}

TEST_F(GraphClosuresTest, TheSearchFormFollowsClosuresAndDetailAfterItWasDecoded) {
    const uint32_t ab = map_.Edge('A', 'B');
    const uint32_t b = map_.Node('B');
    struct Step {
        const char* name;
        std::function<void()> change;
        int edgesOfB;
        uint32_t maskOfAB;
    };
    const Step steps[] = {
        {"as loaded", [] {}, 3, 1u << 3},
        {"A-B closed", [&] { Graph().BlockEdge(ab, 0); }, 3, 0},
        {"first parts only", [&] { Graph().ClearDetailBlocks(); }, 2, 0},
        {"A-B open again", [&] { Graph().UnblockEdge(ab, 0); }, 2, 1u << 3},
        {"full detail again", [&] { Graph().SetDetailBlocks(nullptr, 0); }, 3, 1u << 3},
        {"memory ran short",
         [&] {
             ASSERT_GT(Graph().DecodedMemory(), 0u);
             LowMemoryRegistry::Instance().Release(size_t{1} << 40, nullptr);
             EXPECT_EQ(Graph().DecodedMemory(), 0u);
         },
         3, 1u << 3},
        {"blockade avoided",
         [&] {
             Graph().ApplyClosures({{ab, false}});
             Graph().SetAvoidBlockades(true);
         },
         3, 0},
        {"blockade no longer avoided", [&] { Graph().SetAvoidBlockades(false); }, 3, 1u << 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (char c : std::string("ABCD")) {
            SCOPED_TRACE(c);
            ExpectSearchEdgesAsRecords(Graph(), map_.Node(c));
        }
        GraphEdge edges[kGraphMaxNodeEdges];
        const int count = Graph().GetSearchEdges(b, edges, 1);
        ASSERT_EQ(count, step.edgesOfB);
        const GraphEdge* toA =
            std::find_if(edges, edges + count, [ab](const GraphEdge& e) { return e.id == ab; });
        ASSERT_NE(toA, edges + count);
        EXPECT_EQ(toA->classMask, step.maskOfAB);
    }
}

// Closing and opening edges, as the leg builder does on every calculation,
// changes the decoded block in place: it is not decoded again.
TEST_F(GraphClosuresTest, ClosuresChangeTheDecodedBlockInPlace) {
    const uint32_t ab = map_.Edge('A', 'B'), bc = map_.Edge('B', 'C');
    const uint32_t b = map_.Node('B');
    GraphEdge edges[kGraphMaxNodeEdges];
    ASSERT_EQ(Graph().GetSearchEdges(b, edges, 1), 3);
    const uint64_t decoded = Graph().DecodedBlocks();
    EXPECT_GT(decoded, 0u);
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"A-B closed", [&] { Graph().BlockEdge(ab, 0); }},
        {"B-C closed too", [&] { Graph().BlockEdge(bc, 0); }},
        {"A-B open again", [&] { Graph().UnblockEdge(ab, 0); }},
        {"all open", [&] { Graph().UnblockAll(0); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (char c : std::string("ABCD")) {
            SCOPED_TRACE(c);
            ExpectSearchEdgesAsRecords(Graph(), map_.Node(c));
        }
    }
    EXPECT_EQ(Graph().DecodedBlocks(), decoded);
}

// A block's copy for the search is decoded as the search reaches its nodes:
// asking for one end of a long road decodes that end, not the block, and
// asking for the other end later decodes more of it, as the records say.
//
//   A-B-C-D-E-F-G-H-I-J-K-L-M-N-O-P   (one block)
TEST(GraphDecodingTest, ABlockIsDecodedAsItsNodesAreAskedFor) {
    const AsciiGraph map("A-B-C-D-E-F-G-H-I-J-K-L-M-N-O-P\n", AsciiGraphOptions{});
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", map.Encoded()));
    world.Load();
    GraphManager& graph = world.Manager();
    GraphEdge edges[kGraphMaxNodeEdges];
    ASSERT_EQ(graph.GetSearchEdges(map.Node('A'), edges, 1), 1);
    const size_t oneEnd = graph.DecodedMemory();
    ASSERT_GT(oneEnd, 0u);
    for (const char c : std::string("ABCDEFGHIJKLMNOP")) {
        SCOPED_TRACE(c);
        ExpectSearchEdgesAsRecords(graph, map.Node(c));
    }
    EXPECT_GT(graph.DecodedMemory(), oneEnd) << "the whole block was decoded at the first question";
    EXPECT_EQ(graph.DecodedBlocks(), 1u);
}

TEST(GraphClosuresEvictionTest, EvictedBlocksAreClosedAgainWhenReloaded) {
    // Nine blocks, so that releasing memory evicts some (four stay).
    GraphInput in;
    in.gridCells = 3;
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 9; ++col) in.nodes.push_back({col * 100, row * 100, 0});
    }
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col + 1 < 9; ++col) {
            in.edges.push_back({row * 9 + col, row * 9 + col + 1, 100, 50, 7});
        }
    }
    in.classMasks.assign(32, 0xFF);
    in.classMasks[0] = 0;
    const EncodedGraph out = EncodeGraph(in);
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", out));
    GraphManager& graph = world.Load();
    for (uint32_t id : out.edgeIds) ASSERT_EQ(graph.BlockEdge(id, 0), 0);
    GraphEdge e;
    for (uint32_t id : out.edgeIds) ASSERT_EQ(graph.GetEdge(id, e), 0);
    ASSERT_GT(graph.Cache().ReleaseMemory(1 << 30), 0u);
    ASSERT_LT(graph.Cache().LoadedBlockCount(), 9);
    for (uint32_t id : out.edgeIds) {
        ASSERT_EQ(graph.GetEdge(id, e), 0);
        EXPECT_EQ(e.classMask, 0u);
    }
    EXPECT_EQ(graph.UnblockAll(0), 0);
    for (uint32_t id : out.edgeIds) {
        ASSERT_EQ(graph.GetEdge(id, e), 0);
        EXPECT_EQ(e.classMask, 0xFFu);
    }
}

TEST_F(GraphClosuresTest, ReadersOnAnotherThreadSeeWholeRecords) {
    const uint32_t ab = map_.Edge('A', 'B');
    std::atomic<bool> done{false};
    std::thread closer([&] {
        for (int i = 0; i < 2000; ++i) {
            Graph().BlockEdge(ab, 0);
            Graph().UnblockEdge(ab, 0);
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads < 100) {
        GraphEdge e;
        ASSERT_EQ(Graph().GetEdge(ab, e), 0);
        ASSERT_TRUE(e.classMask == 0 || e.classMask == 1u << 3) << e.classMask;
        ASSERT_EQ(e.length, 400u);
        ++reads;
    }
    closer.join();
    EXPECT_EQ(Mask('A', 'B'), 1u << 3);
}

}  // namespace
