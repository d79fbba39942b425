// Overview shortcut expansion: a hierarchy block worked out by hand, the
// encoder's tables over more than one hierarchy block, and the search for
// the shortcuts that contain a detailed edge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "routing/GraphCodes.h"
#include "routing/GraphManager.h"
#include "routing/ShortcutExpander.h"
#include "support/TempDeviceRoot.h"
#include "tests/routing/GraphWorld.h"
#include "tools/GraphFileWriter.h"

namespace {

constexpr uint32_t kGraph1 = 1u << 22;

// Four entries of graph 1: count 0 (element 7 of block 2), count 1
// (element 9 of block 2), count 3 (block 2, list at 0: 1 2 3) and count 2
// (block 3, list at 3: 4 5).
std::vector<uint8_t> HandTable() {
    return {0x0c, 0,    0,    0, 0x04, 0, 0,    0, 0x1c, 0, 0,    0,  // entries at 12, 4 of them,
                                                                      // lists at 28
            0x07, 0,    0x02, 0, 0x09, 0, 0x42, 0, 0x00, 0, 0xc2, 0, 0x03,
            0,    0x83, 0,    1, 0,    2, 0,    3, 0,    4, 0,    5, 0};
}

uint32_t Id(uint32_t block, uint32_t element) { return kGraph1 | block << 16 | element; }

class HandTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        GraphFileOptions options;
        options.kind = GraphFileKind::kHierarchy;
        options.graphId = 1;
        ASSERT_TRUE(SaveGraphFile("\\d1.m", options, {{0, HandTable(), {}, {}}}));
        auto file = std::make_unique<GraphHierarchyFile>();
        ASSERT_EQ(file->Open("\\d1.m"), 0);
        graph_.AddHierarchyFile(std::move(file));
    }
    TempDeviceRoot root_;
    GraphManager graph_{nullptr, 0};
    ShortcutExpander expander_{graph_};
};

TEST_F(HandTableTest, ExpandsEachEntryReadingTheBlockOnce) {
    struct Case {
        uint32_t overview;
        std::vector<uint32_t> edges;
        int count;
    };
    const Case cases[] = {
        {kGraph1 | 1, {Id(2, 7)}, 0},  // count 0: EdgeAt(0) still names the element
        {kGraph1 | 2, {Id(2, 9)}, 1},
        {kGraph1 | 3, {Id(2, 1), Id(2, 2), Id(2, 3)}, 3},
        {kGraph1 | 4, {Id(3, 4), Id(3, 5)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overview & 0xFFFF);
        ASSERT_EQ(expander_.Expand(c.overview), 0);
        EXPECT_EQ(expander_.Count(), c.count);
        for (size_t i = 0; i < c.edges.size(); ++i)
            EXPECT_EQ(expander_.EdgeAt(static_cast<int>(i)), c.edges[i]);
    }
    EXPECT_EQ(expander_.BlockReads(), 1);
}

TEST_F(HandTableTest, Refusals) {
    EXPECT_EQ(expander_.Expand(kGraph1), kGraphBadElement);
    EXPECT_EQ(expander_.Expand(Id(2, 1)), kGraphBadElement);
    EXPECT_EQ(expander_.Expand(2u << 22 | 1), kExpandNoFile);
    EXPECT_EQ(expander_.Expand(kGraph1 | 5), kExpandNoEntry);  // past the block's entries
    EXPECT_EQ(expander_.Expand(kGraph1 | 600), kExpandNoEntry);
    EXPECT_EQ(expander_.Count(), 0);
    EXPECT_EQ(expander_.EdgeAt(0), 0u);
}

TEST_F(HandTableTest, FindsTheShortcutsContainingAnEdge) {
    // Without a graph the edge cannot be read, so only the first is reported.
    std::vector<uint32_t> found;
    EXPECT_EQ(expander_.FindShortcutsContaining(Id(2, 2), found), 1);
    EXPECT_EQ(found, std::vector<uint32_t>{kGraph1 | 3});
    EXPECT_EQ(expander_.FindShortcutsContaining(Id(3, 9), found), 0);
    EXPECT_EQ(expander_.FindShortcutsContaining(2u << 22 | 1, found), kExpandNoEntry);
}

TEST(ShortcutExpanderTest, EncodedShortcutsExpandToTheirChains) {
    // Rows of 30 nodes in 2x2 blocks; every horizontal edge is a shortcut
    // of its own, and so is every pair inside a block: over 512 entries.
    constexpr int kCols = 30;
    constexpr int kRows = 20;
    GraphInput in;
    in.gridCells = 2;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) in.nodes.push_back({col * 100, row * 100, 0});
    }
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col + 1 < kCols; ++col) {
            GraphInputEdge e{row * kCols + col, row * kCols + col + 1, 100, 50};
            e.oneWay = row == 0;
            in.edges.push_back(e);
        }
    }
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col + 1 < kCols; ++col) {
            const int e = row * (kCols - 1) + col;
            in.shortcuts.push_back({e});
            const bool sameBlock = (col < 15) == (col + 1 < 15);
            if (col + 2 < kCols && sameBlock) in.shortcuts.push_back({e, e + 1});
        }
    }
    ASSERT_GT(in.shortcuts.size(), 1024u);
    const EncodedGraph out = EncodeGraph(in);
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", out));
    GraphManager& graph = world.Load();
    ShortcutExpander expander(graph);
    for (size_t s = 0; s < in.shortcuts.size(); ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(expander.Expand(out.shortcutIds[s]), 0);
        ASSERT_EQ(expander.Count(), static_cast<int>(in.shortcuts[s].size()));
        for (size_t i = 0; i < in.shortcuts[s].size(); ++i) {
            EXPECT_EQ(expander.EdgeAt(static_cast<int>(i)),
                      out.edgeIds[static_cast<size_t>(in.shortcuts[s][i])]);
        }
    }
    EXPECT_EQ(expander.BlockReads(), 3);

    // A two-way edge inside a row is in its own shortcut and two pairs; a
    // one-way edge of row 0 reports only the first shortcut found.
    std::vector<uint32_t> found;
    const int twoWay = 1 * (kCols - 1) + 5;
    EXPECT_EQ(expander.FindShortcutsContaining(out.edgeIds[static_cast<size_t>(twoWay)], found), 3);
    const int oneWay = 5;
    EXPECT_EQ(expander.FindShortcutsContaining(out.edgeIds[static_cast<size_t>(oneWay)], found), 1);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(expander.Expand(found[0]), 0);
    bool contains = false;
    for (int i = 0; i < expander.Count(); ++i)
        contains |= expander.EdgeAt(i) == out.edgeIds[oneWay];
    EXPECT_TRUE(contains);
}

}  // namespace
