// The graph set of a written map set: which graph, hierarchy and flag files
// it takes from the area folders, and the flag merges on top of the cache.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "mapdata/MapFolderSet.h"
#include "routing/ArcFlags.h"
#include "routing/GraphCodes.h"
#include "routing/GraphManager.h"
#include "support/TempDeviceRoot.h"
#include "tests/routing/GraphFixtures.h"

namespace {

// A map set "\maps" whose area folders are taken in the order given.
class GraphSet {
public:
    explicit GraphSet(const std::vector<std::string>& areas) {
        // The folders must exist before Scan looks for them. SetFolders then puts them in the
        // order of the list, which decides the file that serves a graph id found in two folders.
        for (const std::string& a : areas) root_.MakeDir("\\maps\\" + a);
        folders_.Scan("\\maps");
        folders_.SetFolders(areas);
    }
    std::string Path(const std::string& area, const std::string& name) const {
        return "\\maps\\" + area + "\\" + name;
    }
    const MapFolderSet* Folders() const { return &folders_; }
    const TempDeviceRoot& Root() const { return root_; }

private:
    TempDeviceRoot root_;
    MapFolderSet folders_;
};

bool SaveHierarchy(const std::string& path, uint32_t graph) {
    GraphFileOptions options;
    options.kind = GraphFileKind::kHierarchy;
    options.graphId = graph;
    return SaveGraphFile(path, options, {{0, {1, 2, 3, 4}, {}, {}}});
}

// A flag block giving edge e (from 1) the four words words[e - 1]: edge e
// uses combination e - 1, whose indexes name its own four words.
std::vector<uint8_t> FlagBlock(const std::vector<std::array<uint32_t, 4>>& words) {
    const auto n = static_cast<uint32_t>(words.size());
    // Edge indexes take 2 bytes each, rounded up to a multiple of 4, a combination takes 8 and its
    // words 16. For three edges: indexes at 20, combinations at 20 + 8 = 28, words at 28 + 24 =
    // 52, 100 bytes in all.
    const uint32_t combinationsAt = 20 + (2 * n + 3) / 4 * 4;
    const uint32_t wordsAt = combinationsAt + 8 * n;
    std::vector<uint8_t> out;
    // The words at 0, 8 and 16 are the offsets of the three tables, counted from the block's
    // start; the two between stay 0.
    for (uint32_t v : {20u, 0u, combinationsAt, 0u, wordsAt}) AppendLe32(out, v);
    for (uint32_t e = 0; e < n; ++e) AppendLe16(out, static_cast<uint16_t>(e));
    out.resize(combinationsAt, 0);
    // Edge 2 has e = 1 and names words 4 to 7. In that order they are read as forward[0],
    // forward[1], backward[0] and backward[1] of the masks.
    for (uint32_t e = 0; e < n; ++e) {
        for (uint32_t k = 0; k < 4; ++k) AppendLe16(out, static_cast<uint16_t>(4 * e + k));
    }
    for (const auto& w : words) {
        for (uint32_t v : w) AppendLe32(out, v);
    }
    return out;
}

bool SaveFlags(const std::string& path, uint32_t graph, uint32_t block,
               const std::vector<std::array<uint32_t, 4>>& words) {
    GraphFileOptions options;
    options.kind = GraphFileKind::kFlags;
    options.graphId = graph;
    return SaveGraphFile(path, options, {{block, FlagBlock(words), {}, {}}});
}

}  // namespace

TEST(GraphManagerTest, EveryAreaFolderContributesItsGraphsAndTheirHierarchyFiles) {
    GraphSet set({"pol", "deu"});
    ASSERT_TRUE(
        SavePatternGraph(set.Path("pol", "d1.g"), 1, {{1, 100, 10}}, kGraphMethodStored, 0x70000));
    ASSERT_TRUE(SaveHierarchy(set.Path("pol", "d1.m"), 1));
    ASSERT_TRUE(SavePatternGraph(set.Path("pol", "d2.g"), 2, {{1, 100, 10}}));
    ASSERT_TRUE(SavePatternGraph(set.Path("deu", "d3.g"), 3, {{2, 100, 10}}));
    ASSERT_TRUE(SaveHierarchy(set.Path("deu", "d3.m"), 3));
    set.Root().WriteFile(set.Path("deu", "x3.g"), "not a graph file name");

    GraphManager manager(set.Folders(), 0);
    EXPECT_EQ(manager.Cache().Budget(), GraphBlockCache::kDefaultBudget);
    ASSERT_EQ(manager.LoadGraphs(), 0);
    // d2.g counts although it has no d2.m: a missing hierarchy file only leaves the graph without
    // an area file.
    EXPECT_EQ(manager.Cache().Graphs().size(), 3u);
    EXPECT_EQ(manager.GetFormatCode(), 0x70000u) << "the graph with the lowest id";
    // Only the graph bits of the key matter here: the file of graph 1 holds block 1 alone, yet a
    // key in block 5 finds the graph's area file.
    ASSERT_NE(manager.FindAreaFile(BlockKey(1, 5) | 9), nullptr);
    EXPECT_EQ(manager.FindAreaFile(BlockKey(1, 5))->GraphId(), 1u);
    EXPECT_EQ(manager.FindAreaFile(BlockKey(3, 0))->GraphId(), 3u);
    EXPECT_EQ(manager.FindAreaFile(BlockKey(2, 1)), nullptr) << "d2.m is missing";

    BlockView view = manager.Cache().GetBlock(BlockKey(3, 2));
    ASSERT_NE(view.Block(), nullptr);
    EXPECT_EQ(view.Variant(), 0);
    EXPECT_TRUE(HoldsPattern(view.Block(), 110, 3, 2));
    view = manager.Cache().GetBlock(BlockKey(1, 1));
    EXPECT_EQ(view.Variant(), 1) << "format code below 0x80000";
    view.Release();

    // No view holds a block any more when Unload drops the graphs; afterwards the manager answers
    // as if nothing had been loaded.
    EXPECT_EQ(manager.Unload(), 0);
    EXPECT_TRUE(manager.Cache().Graphs().empty());
    EXPECT_EQ(manager.Cache().LoadedBlockCount(), 0);
    EXPECT_EQ(manager.FindAreaFile(BlockKey(1, 5)), nullptr);
    EXPECT_EQ(manager.GetFormatCode(), 0u);
}

TEST(GraphManagerTest, TheFirstReadableFileOfAGraphIdServesItSkippingEuAndDamagedFiles) {
    // Each case lays out its map set and names, by format code, the graph
    // file that must serve graph id 4 (0: none, and LoadGraphs answers -107).
    struct File {
        std::string area;
        std::string name;
        uint32_t formatCode;  // 0: a damaged file
    };
    struct Case {
        const char* what;
        std::vector<std::string> areas;
        std::vector<File> files;
        uint32_t served;
    };
    const std::vector<Case> cases = {
        {"only eu", {"eu"}, {{"eu", "d1.g", 0x80001}}, 0},
        {"no folders", {}, {}, 0},
        {"the folder listed first wins",
         {"deu", "pol"},
         {{"pol", "d1.g", 0x80001}, {"deu", "d1.g", 0x80002}},
         0x80002},
        {"the name listed first wins",
         {"pol"},
         {{"pol", "d1.g", 0x80001}, {"pol", "d2.g", 0x80002}},
         0x80001},
        // Used to end the folder's scan, losing the valid graph behind it.
        {"a damaged file is skipped",
         {"pol"},
         {{"pol", "d1.g", 0}, {"pol", "d2.g", 0x80002}},
         0x80002},
        {"eu is skipped but not the others",
         {"eu", "pol"},
         {{"eu", "d1.g", 0x80001}, {"pol", "d2.g", 0x80002}},
         0x80002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphSet set(c.areas);
        for (const File& f : c.files) {
            if (f.formatCode == 0) {
                // The text starts like the magic but is shorter than the 64-byte header, so it
                // cannot be opened as a graph file.
                set.Root().WriteFile(set.Path(f.area, f.name), "GRAPH_DATA, but damaged");
            } else {
                // Each file carries graph id 4 whatever the digit in its name, so two files
                // compete for one id and the format code tells which one won.
                ASSERT_TRUE(
                    SavePatternGraph(set.Path(f.area, f.name), 4, {{0, 8, 0}}, 0, f.formatCode));
            }
        }
        GraphManager manager(set.Folders(), 1 << 20);
        EXPECT_EQ(manager.LoadGraphs(), c.served == 0 ? kGraphNoGraph : 0);
        EXPECT_EQ(manager.GetFormatCode(), c.served);
        EXPECT_EQ(manager.Cache().Graphs().size(), c.served == 0 ? 0u : 1u);
    }
}

TEST(GraphManagerTest, SelectingAFlagSetLoadsItsFilesFromEveryFolder) {
    GraphSet set({"eu", "pol"});
    ASSERT_TRUE(SavePatternGraph(set.Path("pol", "d1.g"), 1, {{1, 100, 0}}));
    ASSERT_TRUE(SavePatternGraph(set.Path("pol", "d2.g"), 2, {{1, 100, 0}}));
    // A damaged flag file does not fail SelectFlagSet, and the others in its folder are still
    // taken.
    set.Root().WriteFile(set.Path("pol", "d0.gf0"), "damaged");
    ASSERT_TRUE(SaveFlags(set.Path("pol", "d1.gf0"), 1, 1, {{1, 0, 0, 0}}));
    ASSERT_TRUE(SaveFlags(set.Path("pol", "d1.gf1"), 1, 1, {{2, 0, 0, 0}}));
    ASSERT_TRUE(SaveFlags(set.Path("eu", "d2.gf0"), 2, 1, {{3, 0, 0, 0}}));  // eu counts here
    GraphManager manager(set.Folders(), 1 << 20);
    ASSERT_EQ(manager.LoadGraphs(), 0);
    GraphBlockCache& cache = manager.Cache();
    // Fetches block 1 of the graph and returns forward[0] of its edge 1, or 0 when there are no
    // flags to read. The flag files above store 1, 2 and 3 there, so a 0 cannot come from one of
    // them.
    auto forwardLow = [&](uint32_t graph) {
        BlockView view = cache.GetBlock(BlockKey(graph, 1));
        ArcFlagMasks masks;
        if (view.Flags() == nullptr || !ReadEdgeFlags(view.Flags(), view.FlagBytes(), 1, masks)) {
            return 0u;
        }
        return masks.forward[0];
    };
    EXPECT_EQ(manager.CurrentFlagSet(), -1);
    EXPECT_EQ(forwardLow(1), 0u);

    ASSERT_EQ(manager.SelectFlagSet(0), 0);
    EXPECT_EQ(manager.CurrentFlagSet(), 0);
    EXPECT_EQ(forwardLow(1), 1u);
    EXPECT_EQ(forwardLow(2), 3u);
    ASSERT_EQ(manager.SelectFlagSet(0), 0);  // the current set: nothing happens
    // Selecting the set again neither empties the flag cache nor loads a block twice: the two
    // loads are those of the two forwardLow calls.
    EXPECT_EQ(cache.GetStatistics().flagBlocksCached, 2);
    EXPECT_EQ(cache.GetStatistics().flagLoads, 2);

    ASSERT_EQ(manager.SelectFlagSet(1), 0);
    // This block was fetched before with the flags of set 0, yet it must now show the word of set
    // 1.
    EXPECT_EQ(forwardLow(1), 2u);
    EXPECT_EQ(forwardLow(2), 0u) << "set 1 has no file for graph 2";
    ASSERT_EQ(manager.SelectFlagSet(7), 0);
    EXPECT_EQ(manager.CurrentFlagSet(), 7) << "also when no file was found";
    ASSERT_EQ(manager.SelectFlagSet(-1), 0);
    EXPECT_EQ(manager.CurrentFlagSet(), -1);
    EXPECT_EQ(forwardLow(1), 0u);
    EXPECT_EQ(cache.FlagPool().UsedBytes(), 0u);
}

TEST(GraphManagerTest, FlagMergesFollowTheMergeMapTenLevelsDeep) {
    GraphSet set({"pol"});
    ASSERT_TRUE(SavePatternGraph(set.Path("pol", "d1.g"), 1, {{1, 100, 0}}));
    ASSERT_TRUE(SaveFlags(set.Path("pol", "d1.gf0"), 1, 1,
                          {{0x1, 0x10, 0x100, 0x1000}, {0x2, 0x20, 0x200, 0x2000}, {4, 4, 4, 4}}));
    GraphManager manager(set.Folders(), 1 << 20);
    ASSERT_EQ(manager.LoadGraphs(), 0);
    ASSERT_EQ(manager.SelectFlagSet(0), 0);
    const uint32_t a = BlockKey(1, 1) | 1, b = BlockKey(1, 1) | 2;

    // a lists b and b lists a: a cycle, cut after ten levels.
    manager.AddFlagMerges({{a, {{b, kMergeForwardIntoForward}}},
                           {b, {{a, kMergeBackwardIntoBackward | kMergeForwardIntoBackward}}}});
    BlockView view;
    ArcFlagMasks masks;
    // b's own flags are not in the result from the start; 0x2 and 0x20 enter only through the
    // cycle, into backward: 0x200 | 0x2 = 0x202. The deeper levels add the same bits again, so
    // going round the cycle changes nothing more.
    EXPECT_EQ(manager.MergeFlags(view, b, masks, 0), 0);
    // b's list holds (a, 1): a's forward into forward; then a's list (b,
    // 12): b's backward and forward into backward.
    EXPECT_EQ(masks.forward[0], 0x1u);
    EXPECT_EQ(masks.forward[1], 0x10u);
    EXPECT_EQ(masks.backward[0], 0x202u);
    EXPECT_EQ(masks.backward[1], 0x2020u);
    EXPECT_EQ(view.Key(), BlockKey(1, 1));

    ArcFlagMasks untouched;
    // Starting at the depth limit, the call merges nothing and still returns 0, just as for an
    // edge without a list.
    EXPECT_EQ(manager.MergeFlags(view, b, untouched, GraphManager::kMaxMergeDepth), 0);
    EXPECT_EQ(untouched.forward[0], 0u);
    EXPECT_EQ(manager.MergeFlags(view, BlockKey(1, 1) | 3, untouched, 0), 0) << "no list";
    EXPECT_EQ(untouched.forward[0], 0u);

    // A listed edge in a graph that is not loaded.
    manager.AddFlagMerges({{BlockKey(9, 1) | 1, {{a, kMergeForwardIntoForward}}}});
    view.Release();
    ArcFlagMasks masks2;
    EXPECT_EQ(manager.MergeFlags(view, a, masks2, 0), kGraphNoBlock);
}

TEST(GraphManagerTest, EdgeFlagsAreReadOnlyInsideTheFlagBlock) {
    // Two edges make 72 bytes: indexes at 20, combinations at 24, words at 40. Edge 2 has its
    // words at 56 to 71, so one byte less already cuts backward[1].
    const std::vector<uint8_t> block = FlagBlock({{1, 2, 3, 4}, {5, 6, 7, 8}});
    ArcFlagMasks masks;
    ASSERT_TRUE(ReadEdgeFlags(block.data(), block.size(), 2, masks));
    EXPECT_EQ(masks.forward[0], 5u);
    EXPECT_EQ(masks.backward[1], 8u);
    // Edges count from 1; 0 would address the entry before the index table.
    EXPECT_FALSE(ReadEdgeFlags(block.data(), block.size(), 0, masks)) << "no edge 0";
    EXPECT_FALSE(ReadEdgeFlags(block.data(), block.size() - 1, 2, masks)) << "last word cut";
    EXPECT_FALSE(ReadEdgeFlags(block.data(), 19, 1, masks)) << "no room for the offsets";
    std::vector<uint8_t> far = block;
    // Byte 8 holds the offset of the combinations. It now lies almost 4 GB past the start, so it
    // has to be compared with the size before anything is read through it.
    StoreLe32(far.data() + 8, 0xFFFFFFF0u);
    EXPECT_FALSE(ReadEdgeFlags(far.data(), far.size(), 1, masks));
}
